// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

class QObject;

namespace kavelo {

// The libmpv functions the media layer calls, looked up in the library once
// it is loaded: the program is not linked with it, so a start does not pay
// for the engine's ~240 libraries. Tests may put their own in place of some.
struct MpvFunctions {
    decltype(&mpv_create) create;
    decltype(&mpv_set_option_string) set_option_string;
    decltype(&mpv_initialize) initialize;
    decltype(&mpv_terminate_destroy) terminate_destroy;
    decltype(&mpv_error_string) error_string;
    decltype(&mpv_observe_property) observe_property;
    decltype(&mpv_set_wakeup_callback) set_wakeup_callback;
    decltype(&mpv_wait_event) wait_event;
    decltype(&mpv_command_async) command_async;
    decltype(&mpv_get_property_async) get_property_async;
    decltype(&mpv_set_property_async) set_property_async;
    decltype(&mpv_render_context_create) render_context_create;
    decltype(&mpv_render_context_set_update_callback) render_context_set_update_callback;
    decltype(&mpv_render_context_update) render_context_update;
    decltype(&mpv_render_context_render) render_context_render;
    decltype(&mpv_render_context_free) render_context_free;
};

// libmpv's functions. Waits for a load under way, or loads the library now;
// a failed load is not tried again. Throws EMCIDeviceError when it cannot be
// loaded.
MpvFunctions& libmpv();

// Loads libmpv on a thread of its own once window has been painted, so that
// the first open finds it ready. At most one load per process; the library
// stays loaded. The window owns the thread: its end waits for a load under way.
void loadLibmpvOnceShown(QObject& window);

// For tests, before the first load: the library file loaded instead of
// libmpv's. fileName must outlive the load.
void setLibmpvFileName(const char* fileName);

} // namespace kavelo
