// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <poll.h>
#include <vector>

// The screen's pixels in a rectangle of root, as rows of BGRX; none where the server refuses.
inline std::vector<uint8_t> screenImage(xcb_connection_t* c, xcb_window_t root, int x, int y, int w, int h)
{
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, y, w, h, ~0u), nullptr);
    std::vector<uint8_t> bytes;
    if (reply) {
        const uint8_t* data = xcb_get_image_data(reply);
        bytes.assign(data, data + xcb_get_image_data_length(reply));
    }
    free(reply);
    return bytes;
}

// The next top-level window mapped, as a connection watching the root's
// substructure sees it; 0 once the deadline has passed.
inline xcb_window_t nextMappedWindow(xcb_connection_t* c, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            xcb_window_t mapped = 0;
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (!map->override_redirect)
                    mapped = map->window;
            }
            free(event);
            if (mapped)
                return mapped;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return 0;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&fd, 1, 10);
    }
}
