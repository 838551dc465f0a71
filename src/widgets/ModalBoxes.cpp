// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ModalBoxes.h"

#include "system/PathRules.h"

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QMessageBox>

namespace kavelo {

namespace {

// The program's title is empty, and so is every box's caption; Qt puts the
// executable's name in place of an empty one, but not of a blank.
const QString emptyCaption = QStringLiteral(" ");

// The open dialog's sizes and dates as Japanese writes them: Qt writes them
// as the system's locale has them, and the rest of the dialog speaks
// Japanese whatever the locale.
class JapaneseNumbers final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        enum { sizeColumn = 1, dateColumn = 3 };
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files)
            return QIdentityProxyModel::data(index, role);
        static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        const QModelIndex file = mapToSource(index);
        if (index.column() == sizeColumn && !files->isDir(file))
            return japanese.formattedDataSize(files->size(file));
        if (index.column() == dateColumn)
            return japanese.toString(files->lastModified(file), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

class RealBoxes final : public ModalBoxes {
public:
    void error(const QString& text) override
    {
        QMessageBox box(QMessageBox::Critical, emptyCaption, text, QMessageBox::Ok);
        // What the icon shows, for a screen reader: the caption stays empty.
        box.setAccessibleDescription(QStringLiteral("エラー"));
        box.exec();
    }

    void message(const QString& text) override
    {
        QMessageBox box(QMessageBox::NoIcon, emptyCaption, text, QMessageBox::Ok);
        box.setAccessibleDescription(QStringLiteral("お知らせ"));
        box.exec();
    }

    std::optional<QByteArray> openFile(QWidget* parent, const QString& filter, const QByteArray& lastChosen) override
    {
        QFileDialog dialog(parent, QString(), QString(), filter);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setProxyModel(new JapaneseNumbers(&dialog));
        if (!lastChosen.isEmpty())
            dialog.selectFile(QFile::decodeName(lastChosen));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return nativePath(QFile::encodeName(dialog.selectedFiles().constFirst()));
    }
};

ModalBoxes* overrideBoxes = nullptr;

} // namespace

ModalBoxes& modalBoxes()
{
    static RealBoxes real;
    return overrideBoxes ? *overrideBoxes : real;
}

ModalBoxes* setModalBoxes(ModalBoxes* boxes)
{
    return std::exchange(overrideBoxes, boxes);
}

QString errorBoxText(const QString& message)
{
    // Any character above "." (every non-ASCII one included) gets a full stop.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void showErrorBox(const QString& message)
{
    modalBoxes().error(errorBoxText(message));
}

} // namespace kavelo
