// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QByteArray;
struct mpv_handle;

namespace kavelo {

// A core with the program's options, initialised; null if mpv will not
// start. The first local-file option it refused goes to refusedOption.
// libmpv needs the numeric locale "C": it is set for the whole process here.
// Throws EMCIDeviceError when libmpv cannot be loaded.
mpv_handle* newCore(QByteArray& refusedOption);

} // namespace kavelo
