// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MediaLog.h"

namespace kavelo {

Q_LOGGING_CATEGORY(lcMedia, "kavelo.media")

} // namespace kavelo
