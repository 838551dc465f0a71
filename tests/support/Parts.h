// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace kavelo {

// A window's part by its name in the window's .ui description: the windows
// keep their parts to themselves, so tests find them as Qt does.
template <class T = QAction>
T* part(const QObject& window, const QString& name)
{
    T* found = window.findChild<T*>(name);
    if (!found)
        qFatal("%s has no %s named %s", window.metaObject()->className(), T::staticMetaObject.className(),
               qPrintable(name));
    return found;
}

// Selects row i of the window's list named list, as a click on it does; a row
// that is not there leaves none selected.
inline void selectRow(const QObject& window, const QString& list, int i)
{
    const QListView* view = part<QListView>(window, list);
    view->selectionModel()->setCurrentIndex(view->model()->index(i, 0), QItemSelectionModel::ClearAndSelect);
}

} // namespace kavelo
