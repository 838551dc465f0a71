// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kavelo {

// How the picture reaches the window: libmpv's software renderer writing
// into the window's own image, or its OpenGL renderer.
enum class VideoOutput { Software, OpenGL };

// OpenGL on a real GPU; software where OpenGL is only emulated on the CPU
// (there the emulation, not decoding, would be the cost) or cannot be had
// at all. Decided once per process; needs the GUI application.
VideoOutput suitedVideoOutput();

} // namespace kavelo
