// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QByteArray;
struct mpv_handle;

namespace kavelo {

// The engine's video filter: frames the stream flags as interlaced (DVD and
// TV MPEG-2) are deinterlaced, one frame each, so the units and frame steps
// stay the file's; frames flagged progressive pass through untouched. mpv's
// own "deinterlace" treats every frame and doubles a progressive file's rate.
inline constexpr const char* deinterlacing = "bwdif=mode=send_frame:deint=interlaced";

// What the engine needs of the whole process: malloc's behaviour, an
// environment variable and the numeric locale. Done once, before the first
// core; the program does it at its start, before any thread of its own
// runs, since the environment and the locale are no thread's to change.
void prepareProcessForEngine();

// A core with the program's options, initialised; null if mpv will not
// start. The first local-file option it refused goes to refusedOption.
// Throws EMCIDeviceError when libmpv cannot be loaded.
mpv_handle* newCore(QByteArray& refusedOption);

} // namespace kavelo
