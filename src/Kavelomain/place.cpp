// SPDX-License-Identifier: GPL-3.0-or-later
#include "Kavelomain/TForm1.h"

#include "widgets/WindowPlace.h"

namespace kavelo {

QRect TForm1::savedFrame() const
{
    // A hidden window answers with the frame Hide1Click kept; with none kept, it is measured as it
    // stands.
    return isVisible() || !m_frameWhenHidden ? frameBounds(*this) : *m_frameWhenHidden;
}

void TForm1::restoreFrame(QPoint place, QSize size)
{
    placeFrame(*this, place, size);
}

} // namespace kavelo
