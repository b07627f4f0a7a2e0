/*
 * Shows a new version as plain text and chooses between this notice and the download dialog.
 * showUpdateDialog() is the entry: with a download address and a system that can hand over it
 * opens the download dialog, otherwise the notice, whose constructor tests the same two conditions
 * to word its warning. Closing by button goes straight to done(), while other ways pass through
 * reject(), which a forced notice ignores.
 */
#include "screens/update/update_notice_dialog.h"

#include "config/app_version.h"
#include "providers/update_provider.h"
#include "screens/update/download_dialog.h"
#include "screens/update/update_styles.h"
#include "widgets/text_label.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Bound to the shared style record, not a copy of it.
const theme::UpdateNoticeDialogStyle &kSt = st::updateNoticeDialog;

}  // namespace

// The provider is only asked whether it can hand over, and is not kept. The value of forced picks
// the title, the label of the closing button and whether there is a second button.
UpdateNoticeDialog::UpdateNoticeDialog(QWidget *context, const UpdateProvider &updates, const UpdateInfo &info,
                                       bool forced)
    : AppDialog(context, forced ? QStringLiteral("需要更新") : QStringLiteral("发现新版本")), _forced(forced)
{
    setObjectName(QStringLiteral("UpdateNoticeDialog"));
    body()->addWidget(wordWrapped(textLabel(QStringLiteral("最新版本：v") + info.latest, kSt.version.latest, panel())));
    body()->addWidget(wordWrapped(textLabel(QStringLiteral("当前版本：v") + appVersion, kSt.version.current, panel())));
    const QString notes = info.notes.trimmed();
    if (!notes.isEmpty()) {
        body()->addSpacing(kSt.notesGap);
        body()->addWidget(wordWrapped(textLabel(QStringLiteral("更新内容："), kSt.version.notesHeading, panel())));
        body()->addWidget(wordWrapped(textLabel(notes, kSt.version.notes, panel())));
    }
    // Without an address, or where no installer can run, nothing is downloaded: say why.
    QString warning;
    // The missing address is tested first, so it is the reason given when both apply. With an
    // address and a possible hand-over the warning stays empty and its line is left out.
    if (!info.urlFor())
        warning = QStringLiteral("暂未配置下载地址，请联系管理员获取安装包。");
    else if (!updates.canHandOver())
        warning = DownloadDialog::manualInstallText();
    if (!warning.isEmpty()) {
        body()->addSpacing(kSt.warningGap);
        QLabel *warningLine = wordWrapped(textLabel(warning, kSt.warning, panel()));
        warningLine->setObjectName(QStringLiteral("noticeWarning"));
        body()->addWidget(warningLine);
    }

    if (!forced) {
        auto *later = new QPushButton(QStringLiteral("稍后"), panel());
        later->setObjectName(QStringLiteral("laterButton"));
        theme::setButtonVariant(later, theme::ButtonVariant::Text);
        connect(later, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
        actions()->addWidget(later);
    }
    auto *close = new QPushButton(forced ? QStringLiteral("关闭") : QStringLiteral("知道了"), panel());
    close->setObjectName(QStringLiteral("closeButton"));
    theme::setButtonVariant(close, theme::ButtonVariant::Filled);
    // Must not go through reject(), which does nothing in a forced notice and would leave the user
    // without a way out.
    connect(close, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    actions()->addWidget(close);
    setPrimaryAction(close);
}

void UpdateNoticeDialog::reject()
{
    // Escape and the backdrop close only a notice that is not forced.
    if (!_forced)
        AppDialog::reject();
}

// Keep this condition in step with the warning in the constructor above, or a notice could appear
// without its reason. info is a copy owned by the coroutine, so it can be moved on into the
// download dialog.
QCoro::Task<void> showUpdateDialog(QWidget *context, UpdateProvider &updates, UpdateInfo info, bool forced)
{
    if (info.urlFor() && updates.canHandOver()) {
        co_await showDownloadDialog(context, updates, std::move(info), forced);
        co_return;
    }
    auto *dialog = new UpdateNoticeDialog(context, updates, info, forced);
    co_await AppDialog::run(dialog);
}
