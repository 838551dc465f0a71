// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kavelo {

// Whether the machine has a GPU's device node (a DRM device or NVIDIA's
// driver). Without one, OpenGL can only be emulated on the CPU.
bool hasGpuDevice();

} // namespace kavelo
