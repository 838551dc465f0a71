// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/Gpu.h"

#include <QFileInfo>

namespace kavelo {

// Looks under /dev for the nodes that graphics drivers create.
bool hasGpuDevice()
{
    return QFileInfo::exists(QStringLiteral("/dev/dri")) || QFileInfo::exists(QStringLiteral("/dev/nvidiactl"));
}

} // namespace kavelo
