// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Core.h"

namespace kavelo {

Core::Core(std::unique_ptr<MediaBackend> backend)
    : MPlay1(std::move(backend)), m_playback(MPlay1, PathList, m_options)
{
}

void Core::close()
{
    if (MPlay1.DeviceID() != 0)
        MPlay1.Close();
    m_adder.stop();
    // Set last: if Close throws, this stays false and Program::closeSequence keeps the list window
    // open.
    m_closed = true;
}

} // namespace kavelo
