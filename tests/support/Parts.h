#pragma once

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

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
