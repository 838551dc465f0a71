// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/PathRules.h"

#include <algorithm>

namespace kavelo {

namespace {

// Index of the last byte found in stops that is not the second byte of a
// double-byte character, or -1. Lead bytes are only known from the left.
qsizetype lastOf(const QByteArray& path, QByteArrayView stops, const CodePage& codePage)
{
    // Where every byte stands for itself, the last one is the first from the end.
    if (!codePage.hasLeadBytes()) {
        for (qsizetype i = path.size(); i-- > 0;)
            if (std::find(stops.begin(), stops.end(), path[i]) != stops.end())
                return i;
        return -1;
    }
    qsizetype found = -1;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (codePage.isLeadByte(path[i]))
            ++i;
        else if (std::find(stops.begin(), stops.end(), path[i]) != stops.end())
            found = i;
    }
    return found;
}

} // namespace

const PathSyntax& PathSyntax::native()
{
    static const PathSyntax syntax{"/", CodePage::system()};
    return syntax;
}

qsizetype fileNameStart(const QByteArray& path, const PathSyntax& syntax)
{
    return lastOf(path, syntax.separators, syntax.codePage) + 1;
}

PathParts splitPath(const QByteArray& path, const PathSyntax& syntax)
{
    const qsizetype start = fileNameStart(path, syntax);
    return {path.left(start), path.mid(start)};
}

QByteArray fileExtension(const QByteArray& path, const PathSyntax& syntax)
{
    const qsizetype dot = lastOf(path, ".", syntax.codePage);
    if (dot < 0 || dot < fileNameStart(path, syntax))
        return {};
    return path.mid(dot);
}

QByteArray joinPath(const QByteArray& folder, const QByteArray& name, const PathSyntax& syntax)
{
    const char separator = syntax.separators.front();
    const qsizetype last = lastOf(folder, QByteArray(1, separator), syntax.codePage);
    if (!folder.isEmpty() && last == folder.size() - 1)
        return folder + name;
    return folder + separator + name;
}

QByteArray nativePath(const QByteArray& qtPath, const PathSyntax& syntax)
{
    // "/" is never the second byte of a double-byte character, so a plain replace is safe.
    QByteArray path = qtPath;
    return path.replace('/', syntax.separators.front());
}

} // namespace kavelo
