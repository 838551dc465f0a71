// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace kavelo {

// The 8-bit encoding of paths, as far as the path rules need it: which bytes
// open a double-byte character, whose second byte may then look like ASCII.
class CodePage {
public:
    // Every byte counts on its own: single-byte code pages, and UTF-8, where
    // no byte of a multi-byte character falls in the ASCII range.
    static CodePage singleByte() { return CodePage(false); }
    // Shift-JIS, code page 932.
    static CodePage shiftJis() { return CodePage(true); }
    // The code page of this system's locale.
    static CodePage system();

    bool hasLeadBytes() const { return m_shiftJis; }
    bool isLeadByte(char byte) const
    {
        const auto b = static_cast<unsigned char>(byte);
        return m_shiftJis && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC));
    }

    // Upper-cases ASCII letters only; second bytes of double-byte characters stay.
    QByteArray upperAscii(const QByteArray& text) const;

private:
    explicit CodePage(bool shiftJis) : m_shiftJis(shiftJis) {}
    bool m_shiftJis;
};

} // namespace kavelo
