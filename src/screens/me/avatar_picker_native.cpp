/*
 * Lets the user choose a picture with Qt's file dialog and hands back the file's raw bytes. The
 * wait is a coroutine suspended until the dialog finishes, so the event loop keeps running.
 * Cancelling, losing the page and an unreadable file all end in an empty result.
 */
#include "screens/me/avatar_picker_native.h"

#include "utils/signal_or_destroyed.h"

#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

namespace {

class FileDialogAvatarPicker : public AvatarPicker {
public:
    QCoro::Task<std::optional<QByteArray>> pick(QWidget *context) override
    {
        // A child of the page: when the page goes, the dialog goes and the wait ends.
        QPointer<QFileDialog> dialog = new QFileDialog(context, QStringLiteral("选择图片"));
        // The dialog must outlive its closing, since its result and selection are read afterwards.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setNameFilters({QStringLiteral("图片 (*.jpg *.jpeg *.png *.webp)"), QStringLiteral("所有文件 (*)")});
        const QStringList pictures = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
        if (!pictures.isEmpty())
            dialog->setDirectory(pictures.first());
        dialog->setWindowModality(Qt::WindowModal);
        dialog->open();
        co_await SignalOrDestroyed(dialog.data(), &QFileDialog::finished);
        // Null when the context was destroyed during the wait and took the dialog with it.
        if (!dialog)
            co_return std::nullopt;
        const bool accepted = dialog->result() == QDialog::Accepted;
        const QStringList files = dialog->selectedFiles();
        // Result and file list are already copied, so the paths below can return without the
        // dialog.
        dialog->deleteLater();
        if (!accepted || files.isEmpty())
            co_return std::nullopt;
        QFile file(files.first());
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning().noquote() << "AvatarPicker: cannot read the chosen file:" << file.errorString();
            co_return std::nullopt;
        }
        co_return file.readAll();
    }
};

}  // namespace

std::unique_ptr<AvatarPicker> AvatarPicker::fileDialog()
{
    return std::make_unique<FileDialogAvatarPicker>();
}
