// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/CodePage.h"

#include <langinfo.h>

namespace kavelo {

// Recognises Shift-JIS by the names the locale's codeset may carry, and upper-cases paths byte by
// byte.
CodePage CodePage::system()
{
    const QByteArray codeset = QByteArray(nl_langinfo(CODESET)).toUpper();
    return CodePage(codeset == "SHIFT_JIS" || codeset == "SJIS" || codeset == "CP932" || codeset == "WINDOWS-31J");
}

QByteArray CodePage::upperAscii(const QByteArray& text) const
{
    QByteArray upper = text;
    for (qsizetype i = 0; i < upper.size(); ++i) {
        if (isLeadByte(upper[i])) {
            // Steps over the second byte as well: in 0x83 0x61 the 0x61 is no letter "a".
            ++i;
            continue;
        }
        if (upper[i] >= 'a' && upper[i] <= 'z')
            upper[i] = char(upper[i] - 'a' + 'A');
    }
    return upper;
}

} // namespace kavelo
