// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Options.h"

namespace kavelo {

void Options::set(Option option, bool on)
{
    bool& value = m_values[index(option)];
    // A value already held emits nothing, so setValues signals only the options that differ.
    if (value == on)
        return;
    // Stored first, so slots read the new value.
    value = on;
    emit changed(option, on);
}

void Options::setValues(const OptionValues& values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        set(Option(i), values[i]);
}

} // namespace kavelo
