// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MpvLibrary.h"

#include "media/MediaLog.h"
#include "system/Errors.h"

#include <QEvent>
#include <QObject>
#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <thread>

namespace kavelo {

namespace {
// Debian 12's libmpv, unless a test names another; read by the loading thread.
std::atomic<const char*> fileName = "libmpv.so.2";
std::once_flag loadOnce;
MpvFunctions functions;
bool loaded = false;

template <class Function>
bool resolve(void* library, Function& function, const char* name)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!function)
        qCWarning(lcMedia, "%s: no %s", fileName.load(), name);
    return function != nullptr;
}

void load()
{
    // Every symbol bound now, off the GUI thread, rather than at the first call of each.
    void* library = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        qCWarning(lcMedia, "%s", ::dlerror());
        return;
    }
    MpvFunctions& f = functions;
    loaded = resolve(library, f.create, "mpv_create") && resolve(library, f.set_option_string, "mpv_set_option_string")
        && resolve(library, f.initialize, "mpv_initialize")
        && resolve(library, f.terminate_destroy, "mpv_terminate_destroy")
        && resolve(library, f.error_string, "mpv_error_string")
        && resolve(library, f.observe_property, "mpv_observe_property")
        && resolve(library, f.set_wakeup_callback, "mpv_set_wakeup_callback")
        && resolve(library, f.wait_event, "mpv_wait_event") && resolve(library, f.command_async, "mpv_command_async")
        && resolve(library, f.get_property_async, "mpv_get_property_async")
        && resolve(library, f.set_property_async, "mpv_set_property_async")
        && resolve(library, f.render_context_create, "mpv_render_context_create")
        && resolve(library, f.render_context_set_update_callback, "mpv_render_context_set_update_callback")
        && resolve(library, f.render_context_update, "mpv_render_context_update")
        && resolve(library, f.render_context_render, "mpv_render_context_render")
        && resolve(library, f.render_context_free, "mpv_render_context_free");
}

// Starts the load once its window has been painted and flushed: the window
// reaches the screen before the load competes with it for the machine. The
// load belongs to the window: the window's end waits for a load under way,
// so that nothing of it runs, or logs, once the program is ending.
class LoadAfterPaint final : public QObject {
public:
    explicit LoadAfterPaint(QObject& window) : QObject(&window) { window.installEventFilter(this); }

    bool eventFilter(QObject* window, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            window->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this, [this] { m_loading = std::jthread([] { std::call_once(loadOnce, load); }); },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::jthread m_loading; // joined when it goes
};
}

MpvFunctions& libmpv()
{
    std::call_once(loadOnce, load);
    if (!loaded)
        throw EMCIDeviceError(QStringLiteral("再生ｴﾝｼﾞﾝ %1 を読み込めないため開けません").arg(QString::fromLocal8Bit(fileName.load())));
    return functions;
}

void loadLibmpvOnceShown(QObject& window)
{
    new LoadAfterPaint(window);
}

void setLibmpvFileName(const char* name)
{
    fileName = name;
}

} // namespace kavelo
