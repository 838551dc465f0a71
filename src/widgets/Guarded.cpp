// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/Guarded.h"

#include "widgets/ModalBoxes.h"

namespace kavelo {

void showFailure(const std::exception& failure) noexcept
{
    try {
        const auto* known = dynamic_cast<const Exception*>(&failure);
        showErrorBox(known ? known->message() : QString::fromLocal8Bit(failure.what()));
    } catch (...) {
        // Nothing sensible is left to report with.
    }
}

} // namespace kavelo
