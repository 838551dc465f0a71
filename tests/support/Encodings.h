// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <iconv.h>

namespace kavelo {

// bytes turned from one encoding into another by iconv, as an editor that
// writes the target encoding saves them; empty where iconv cannot.
inline QByteArray converted(const QByteArray& bytes, const char* from, const char* to)
{
    iconv_t converter = iconv_open(to, from);
    if (converter == iconv_t(-1))
        return {};
    QByteArray out(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = bytes.size();
    char* at = out.data();
    size_t outLeft = out.size();
    const bool done = iconv(converter, &in, &inLeft, &at, &outLeft) != size_t(-1) && iconv(converter, nullptr, nullptr, &at, &outLeft) != size_t(-1);
    iconv_close(converter);
    return done ? out.left(out.size() - qsizetype(outLeft)) : QByteArray();
}

// text in encoding.
inline QByteArray encoded(const QString& text, const char* encoding)
{
    return converted(text.toUtf8(), "UTF-8", encoding);
}

} // namespace kavelo
