// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "system/CodePage.h"

#include <QByteArray>

namespace kavelo {

// What splits a path: its separators (the first is the one a join inserts)
// and the code page whose second bytes are never separators.
struct PathSyntax {
    QByteArray separators;
    CodePage codePage;

    static PathSyntax posix() { return {"/", CodePage::singleByte()}; }
    static PathSyntax windows(CodePage codePage) { return {"\\:", codePage}; }
    // This platform's separators with the locale's code page.
    static const PathSyntax& native();
};

struct PathParts {
    QByteArray folder; // up to and including the last separator, or empty
    QByteArray name;
};

PathParts splitPath(const QByteArray& path, const PathSyntax& syntax = PathSyntax::native());
// Where the name begins: after the last separator, or at 0.
qsizetype fileNameStart(const QByteArray& path, const PathSyntax& syntax = PathSyntax::native());
// From the last dot to the end when that dot stands after the last separator; else empty.
QByteArray fileExtension(const QByteArray& path, const PathSyntax& syntax = PathSyntax::native());
// Folder and name with one separator between, none added when the folder already ends in one.
QByteArray joinPath(const QByteArray& folder, const QByteArray& name, const PathSyntax& syntax = PathSyntax::native());
// A path as Qt hands it over, "/" between its parts, in the platform's own form.
QByteArray nativePath(const QByteArray& qtPath, const PathSyntax& syntax = PathSyntax::native());

} // namespace kavelo
