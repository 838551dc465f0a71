// SPDX-License-Identifier: GPL-3.0-or-later
#include "CodePage.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <langinfo.h>

namespace kavelo {

#endif

CodePage CodePage::system()
{
#ifdef Q_OS_WIN
    return CodePage(GetACP() == 932);
#else
    const QByteArray codeset = QByteArray(nl_langinfo(CODESET)).toUpper();
    return CodePage(codeset == "SHIFT_JIS" || codeset == "SJIS" || codeset == "CP932" || codeset == "WINDOWS-31J");
#endif
}

QByteArray CodePage::upperAscii(const QByteArray& text) const
{
    QByteArray upper = text;
    for (qsizetype i = 0; i < upper.size(); ++i) {
        if (isLeadByte(upper[i])) {
            ++i;
            continue;
        }
        if (upper[i] >= 'a' && upper[i] <= 'z')
            upper[i] = char(upper[i] - 'a' + 'A');
    }
    return upper;
}

} // namespace kavelo
