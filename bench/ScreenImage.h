// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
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
