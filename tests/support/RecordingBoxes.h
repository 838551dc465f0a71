// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/ModalBoxes.h"

#include <QStringList>
#include <optional>

namespace kavelo {

// Answers every modal box at once and remembers what it was asked; installed
// for the life of the object.
class RecordingBoxes final : public ModalBoxes {
public:
    RecordingBoxes() : m_previous(setModalBoxes(this)) {}
    ~RecordingBoxes() override { setModalBoxes(m_previous); }

    QStringList errors;
    QStringList messages;
    int dialogsShown = 0;
    QByteArrayList lastChosenOffered;
    // What the open dialog answers, in turn; cancelled when none is left.
    QList<std::optional<QByteArray>> dialogAnswers;

    void error(const QString& text) override { errors << text; }
    void message(const QString& text) override { messages << text; }
    std::optional<QByteArray> openFile(QWidget*, const QString&, const QByteArray& lastChosen) override
    {
        ++dialogsShown;
        lastChosenOffered << lastChosen;
        if (dialogAnswers.isEmpty())
            return std::nullopt;
        return dialogAnswers.takeFirst();
    }

private:
    ModalBoxes* m_previous;
};

} // namespace kavelo
