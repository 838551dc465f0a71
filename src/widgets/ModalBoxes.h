// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QWidget;

namespace kavelo {

// Every modal box of the program goes through this seam, so tests can
// answer it without a person.
class ModalBoxes {
public:
    virtual ~ModalBoxes() = default;
    // Error icon, one OK, empty caption; the text is already final.
    virtual void error(const QString& text) = 0;
    // Plain message, one OK, empty caption.
    virtual void message(const QString& text) = 0;
    // The open dialog: the chosen path in the locale's 8-bit encoding, or nothing when cancelled.
    virtual std::optional<QByteArray> openFile(QWidget* parent, const QString& filter, const QByteArray& lastChosen) = 0;
};

// The boxes in use; the real ones unless a test has put others in place.
ModalBoxes& modalBoxes();
// Replaces the boxes in use (nullptr restores the real ones); returns the previous override.
ModalBoxes* setModalBoxes(ModalBoxes* boxes);

// The error box's text: a full stop is added after a last character above ".".
QString errorBoxText(const QString& message);
void showErrorBox(const QString& message);

} // namespace kavelo
