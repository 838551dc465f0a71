// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <array>

namespace kavelo {

// The options of the list window's Opt1 menu, in menu order.
enum class Option {
    // At a movie's end the list moves on.
    Next1,
    // After the last entry comes the first.
    Rep1,
    // Closing the video window ends the movie.
    Snd1,
    // The video window stays hidden.
    Disp1,
};
constexpr std::size_t optionCount = 4;
// Each option's value, indexed by Option.
using OptionValues = std::array<bool, optionCount>;
// As a program with no settings has them.
constexpr OptionValues defaultOptions{true, true, true, false};

// The options as the program follows them; the menu's check marks mirror them.
class Options final : public QObject {
    Q_OBJECT

public:
    bool operator[](Option option) const { return m_values[index(option)]; }
    const OptionValues& values() const { return m_values; }
    void set(Option option, bool on);
    void setValues(const OptionValues& values);

signals:
    void changed(kavelo::Option option, bool on);

private:
    static std::size_t index(Option option) { return static_cast<std::size_t>(option); }

    OptionValues m_values = defaultOptions;
};

} // namespace kavelo
