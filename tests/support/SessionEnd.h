// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGuiApplication>
#include <QMetaMethod>
#include <QSessionManager>
#include <cstddef>

namespace kavelo {

// The session asks the program to save its data, as at its end. Outside a
// desktop session Qt makes no session manager; the handler never looks at it.
// False when the request could not be made.
inline bool askToSaveSession()
{
    alignas(QSessionManager) std::byte manager[sizeof(QSessionManager)]{};
    return QMetaMethod::fromSignal(&QGuiApplication::commitDataRequest)
        .invoke(qApp, Qt::DirectConnection, QGenericArgument("QSessionManager&", manager));
}

} // namespace kavelo
