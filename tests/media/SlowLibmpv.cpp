// SPDX-License-Identifier: GPL-3.0-or-later
// A libmpv that takes half a second to load, long enough for the program to
// be closed meanwhile. Built with KAVELO_COMPLETE it has every function the
// program looks up (none is called: nothing is opened); without, it is a
// library the program refuses.
#include <chrono>
#include <thread>

namespace {
[[gnu::constructor]] void loadSlowly()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}
}

#ifdef KAVELO_COMPLETE
#define FUNCTION(name) \
    extern "C" void name() {}
FUNCTION(mpv_create)
FUNCTION(mpv_set_option_string)
FUNCTION(mpv_initialize)
FUNCTION(mpv_terminate_destroy)
FUNCTION(mpv_error_string)
FUNCTION(mpv_observe_property)
FUNCTION(mpv_set_wakeup_callback)
FUNCTION(mpv_wait_event)
FUNCTION(mpv_command_async)
FUNCTION(mpv_get_property_async)
FUNCTION(mpv_set_property_async)
FUNCTION(mpv_render_context_create)
FUNCTION(mpv_render_context_set_update_callback)
FUNCTION(mpv_render_context_update)
FUNCTION(mpv_render_context_render)
FUNCTION(mpv_render_context_free)
#endif
