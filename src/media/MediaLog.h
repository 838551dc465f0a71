// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

namespace kavelo {

// Where the engine's failures are written: "kavelo.media".
Q_DECLARE_LOGGING_CATEGORY(lcMedia)

} // namespace kavelo
