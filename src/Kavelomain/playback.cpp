// SPDX-License-Identifier: GPL-3.0-or-later
#include "Kavelomain/TForm1.h"

#include "core/PlaybackController.h"

namespace kavelo {

void TForm1::ListBox1DblClick()
{
    // With nothing selected this passes -1, and start returns before touching the current movie.
    m_playback.start(selectedIndex());
}

void TForm1::Timer1Timer()
{
    m_playback.poll();
}

} // namespace kavelo
