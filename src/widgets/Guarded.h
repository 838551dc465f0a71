// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "system/Errors.h"

#include <exception>

namespace kavelo {

// The one place where events enter our code: a failure is shown in the
// error box and the event loop goes on. Exceptions never reach Qt frames.
// Returns false when the handler failed.
template <class Handler>
bool guarded(Handler&& handler) noexcept;

void showFailure(const std::exception& failure) noexcept;

template <class Handler>
bool guarded(Handler&& handler) noexcept
{
    try {
        handler();
        return true;
    } catch (const std::exception& failure) {
        showFailure(failure);
    } catch (...) {
        showFailure(Exception(QString()));
    }
    return false;
}

} // namespace kavelo
