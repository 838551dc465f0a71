// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qt>

namespace kavelo {

// The handlers speak Windows virtual-key codes and shift-state bits; this is
// the one place Qt's keys are mapped to them.
enum VirtualKey {
    VK_RETURN = 13,
    VK_SPACE = 32,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_DELETE = 46,
};

enum ShiftBit { ssShift = 1, ssAlt = 2, ssCtrl = 4 };

// The code of a key the program acts on; 0 for any other.
int virtualKey(int qtKey);
int shiftState(Qt::KeyboardModifiers modifiers);

} // namespace kavelo
