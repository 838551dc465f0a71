// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/VirtualKeys.h"

namespace kavelo {

int virtualKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return:
    // Key_Enter is the keypad's key; both give 13, so handlers need not tell them apart.
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        return 0;
    }
}

int shiftState(Qt::KeyboardModifiers modifiers)
{
    // The bits add up: Shift with Ctrl gives 1 | 4 = 5. Other modifiers, such as Meta or the
    // keypad flag, are dropped.
    return (modifiers & Qt::ShiftModifier ? ssShift : 0) | (modifiers & Qt::AltModifier ? ssAlt : 0)
        | (modifiers & Qt::ControlModifier ? ssCtrl : 0);
}

} // namespace kavelo
