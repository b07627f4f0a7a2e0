/*
 * Runs one update in a dialog, from finding or fetching the installer to handing over to it. The
 * constructor builds the widgets and detaches init(), which shows an installer already on disk or
 * goes on to startDownload(); follow() then passes the provider's published values through
 * showProgress() into _progress. What is drawn depends on _progress, _installing and
 * _handOverFailed, so a change to them has to be followed by refresh(). After a wait the
 * coroutines check a QPointer and _closed, because the dialog may have gone meanwhile. The
 * provider is told while the dialog is up, and done() or the destructor takes that back.
 */
#include "screens/update/download_dialog.h"

#include "config/app_version.h"
#include "providers/update_provider.h"
#include "utils/detached_task.h"
#include "widgets/app_toast.h"
#include "widgets/icon_view.h"
#include "widgets/linear_progress.h"
#include "widgets/progress_spinner.h"
#include "widgets/text_label.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/toast_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace {

// A value that is older than the one shown (queued before the dialog followed
// the download) never replaces it.
bool supersedes(const std::optional<DownloadProgress> &shown, const DownloadProgress &incoming)
{
    // A new id means another attempt, so its first value is taken even over an ended one; byte
    // counts of different downloads are not compared.
    if (!shown || shown->id != incoming.id)
        return true;
    // Completed and failed are final for an id: a running value that arrives late cannot bring the
    // progress back.
    if (shown->status != DownloadStatus::downloading)
        return false;
    // An end state is taken whatever its byte count. Between two running values the bytes may not
    // go back: with 5000 shown, 4000 is dropped, while another 5000 is accepted.
    return incoming.status != DownloadStatus::downloading || incoming.receivedBytes >= shown->receivedBytes;
}

}  // namespace

// Keeps st and updates by reference, so both must outlive the dialog; the address, version and
// size are copied from info. refresh() has to come after the three builders, as it touches widgets
// from each of them, and init() is started last so that its first value finds a complete dialog.
DownloadDialog::DownloadDialog(QWidget *context, UpdateProvider &updates, const UpdateInfo &info, bool forced,
                               const theme::DownloadDialogStyle &st)
    : AppDialog(context, QStringLiteral("正在更新")),
      _st(st),
      _updates(updates),
      _url(info.urlFor().value_or(QString())),
      _latest(info.latest),
      _size(info.sizeFor()),
      _forced(forced)
{
    setObjectName(QStringLiteral("DownloadDialog"));
    // It stays open over its window, so its messages show inside it.
    ToastHost::keepBarsIn(this);
    // The title row carries the state's icon and, when not forced, a close control.
    if (auto *heading = findChild<QLabel *>(QStringLiteral("dialogTitle")))
        heading->hide();
    body()->addLayout(_makeTitleRow(forced));
    body()->addSpacing(st.notesGap);
    _buildInfo(info.notes.trimmed());
    _buildActions(forced);
    refresh();

    // UpdateProgressBanner stays hidden while this is set.
    _updates.setDialogVisible(true);
    QPointer<DownloadDialog> self(this);
    startDetached(
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->init();
        },
        QStringLiteral("DownloadDialog init"));
}

// The state's icon, the title and, when not forced, a close control.
QHBoxLayout *DownloadDialog::_makeTitleRow(bool forced)
{
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(_st.iconGap);
    _icon = new IconView(icons::glyph(icons::Icon::Refresh), _st.iconSize, _st.accent.color(), panel());
    titleRow->addWidget(_icon, 0, Qt::AlignVCenter);
    _title = wordWrapped(textLabel(QStringLiteral("正在更新"), _st.title, panel()));
    _title->setObjectName(QStringLiteral("downloadTitle"));
    titleRow->addWidget(_title, 1, Qt::AlignVCenter);
    // In a forced dialog _close stays null, which _refreshButtons() tests for. The click goes
    // through closeDialog() and not straight to done(), so that canClose() is asked first.
    if (!forced) {
        _close = new QPushButton(panel());
        _close->setObjectName(QStringLiteral("closeControl"));
        _close->setIcon(icons::icon(icons::Icon::Close, _st.closeColor.color()));
        _close->setIconSize(QSize(_st.closeSize, _st.closeSize));
        theme::setButtonVariant(_close, theme::ButtonVariant::Icon);
        _close->setToolTip(QStringLiteral("关闭"));
        _close->setCursor(Qt::PointingHandCursor);
        connect(_close, &QPushButton::clicked, this, &DownloadDialog::closeDialog);
        titleRow->addWidget(_close, 0, Qt::AlignVCenter);
    }
    return titleRow;
}

// The versions, the release notes, the progress bar and the status line.
void DownloadDialog::_buildInfo(const QString &notes)
{
    body()->addWidget(wordWrapped(textLabel(QStringLiteral("最新版本：v") + _latest, _st.version.latest, panel())));
    body()->addWidget(wordWrapped(textLabel(QStringLiteral("当前版本：v") + appVersion, _st.version.current, panel())));
    // The constructor has trimmed the notes, so notes made of blanks alone leave out the heading
    // too.
    if (!notes.isEmpty()) {
        body()->addSpacing(_st.notesGap);
        body()->addWidget(wordWrapped(textLabel(QStringLiteral("更新内容："), _st.version.notesHeading, panel())));
        body()->addWidget(wordWrapped(textLabel(notes, _st.version.notes, panel())));
    }
    body()->addSpacing(_st.progressGap);
    _bar = new LinearProgress(panel(), _st.progress);
    _bar->setObjectName(QStringLiteral("downloadBar"));
    body()->addWidget(_bar);
    body()->addSpacing(_st.statusGap);
    _status = new QLabel(panel());
    _status->setObjectName(QStringLiteral("downloadStatus"));
    _status->setTextFormat(Qt::PlainText);
    _status->setWordWrap(true);
    _status->setFont(theme::font(_st.statusSize));
    body()->addWidget(_status);
}

// Creates the buttons up front; which of them shows is decided later by _refreshButtons(). The
// install click goes through a QPointer because the detached coroutine can outlive the dialog.
void DownloadDialog::_buildActions(bool forced)
{
    _retry = addAction(QStringLiteral("重试"), theme::ButtonVariant::Filled);
    _retry->setObjectName(QStringLiteral("retryButton"));
    connect(_retry, &QPushButton::clicked, this, &DownloadDialog::retry);
    _install = addAction(QStringLiteral("立即重启并安装"), theme::ButtonVariant::Filled);
    _install->setObjectName(QStringLiteral("installButton"));
    // A child of the install button but in no layout, so _refreshButtons() has to place it by
    // hand.
    _spinner = new ProgressSpinner(_st.spinnerSize, _st.spinnerStroke, _st.spinnerColor.color(), _install);
    _spinner->hide();
    QPointer<DownloadDialog> self(this);
    connect(_install, &QPushButton::clicked, this, [self] {
        if (self)
            startDetached(
                [self]() -> QCoro::Task<void> {
                    if (self)
                        co_await self->installAndRestart();
                },
                QStringLiteral("DownloadDialog install"));
    });
    // The forced set has one way out, shown only after a failed hand-over. The other set offers
    // the same closing under two labels, one for a running download and one for the other states.
    // Pointers of the set that is not built stay null.
    if (forced) {
        _dismiss = addAction(QStringLiteral("关闭"), theme::ButtonVariant::Text);
        _dismiss->setObjectName(QStringLiteral("dismissButton"));
        connect(_dismiss, &QPushButton::clicked, this, &DownloadDialog::closeDialog);
    } else {
        _background = addAction(QStringLiteral("后台下载"), theme::ButtonVariant::Text);
        _background->setObjectName(QStringLiteral("backgroundButton"));
        connect(_background, &QPushButton::clicked, this, &DownloadDialog::closeDialog);
        _later = addAction(QStringLiteral("稍后"), theme::ButtonVariant::Text);
        _later->setObjectName(QStringLiteral("laterButton"));
        connect(_later, &QPushButton::clicked, this, &DownloadDialog::closeDialog);
    }
}

// Calls the provider when the dialog was still open, so the provider has to be alive at this
// point.
DownloadDialog::~DownloadDialog()
{
    // Destroyed with its window without closing: the same clean-up.
    if (!_closed) {
        QObject::disconnect(_subscription);
        _updates.setDialogVisible(false);
    }
}

// Units step by 1024, and KB and MB keep one decimal: 1024 gives "1.0 KB", 1048576 gives "1.0 MB"
// and 2621440 gives "2.5 MB".
QString DownloadDialog::formatSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes >= 1048576)
        return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

// UpdateNoticeDialog uses it as well, which keeps the wording the same in both prompts.
QString DownloadDialog::manualInstallText()
{
    return QStringLiteral("此系统无法自动安装，请另行安装新版本。");
}

// Looks for an installer kept for this version before a download is started. After the wait the
// dialog may be gone, so members are reached through self, and a dialog closed meanwhile starts
// nothing.
QCoro::Task<void> DownloadDialog::init()
{
    QPointer<DownloadDialog> self(this);
    const QString version = _latest;
    const std::optional<PendingUpdate> pending = co_await _updates.pendingUpdateFor(version);
    if (!self || self->_closed)
        co_return;
    // The id is made up here and follow() is not called, so no published value can replace this
    // one. The byte count of 0 is never seen, as the completed state shows no size.
    if (pending) {
        // Ready on disk: nothing is downloaded and nothing is published.
        self->showProgress(
            DownloadProgress{QStringLiteral("pending:") + version, DownloadStatus::completed, 100, 0, std::nullopt});
        co_return;
    }
    co_await self->startDownload();
}

// Asks the provider for a download and follows the id it returns. A standard exception and an
// empty id end the same way: a failed value, which brings up the retry button.
QCoro::Task<void> DownloadDialog::startDownload()
{
    QPointer<DownloadDialog> self(this);
    // Copies in the coroutine's own frame, still valid if the dialog is destroyed during the wait.
    const QString url = _url;
    const QString version = _latest;
    const std::optional<qint64> size = _size;
    QString id;
    try {
        id = co_await _updates.startDownload(url, version, size);
    } catch (const std::exception &e) {
        qWarning().noquote() << "DownloadDialog: download did not start:" << QString::fromUtf8(e.what());
    }
    if (!self || self->_closed)
        co_return;
    if (id.isEmpty()) {
        // Never stuck before the first value: a forced dialog could not leave it.
        self->showProgress(DownloadProgress{QString(), DownloadStatus::failed, 0, 0, size});
        co_return;
    }
    self->follow(id);
}

// Connects before reading the stored value, so that a download which ended before the connection
// was made is still noticed. A value that comes both ways does no harm, since showProgress()
// filters it.
void DownloadDialog::follow(const QString &id)
{
    // Disconnecting a handle that was never connected does nothing, so the first call needs no
    // test.
    QObject::disconnect(_subscription);
    _subscription =
        connect(&_updates, &UpdateProvider::progressPublished, this, [this, id](const DownloadProgress &progress) {
            if (progress.id == id && !_closed)
                showProgress(progress);
        });
    if (const std::optional<DownloadProgress> stored = _updates.progress(id))
        showProgress(*stored);
}

// Drops the failed value first, so the next attempt starts from an empty state. Otherwise a second
// download that did not start would carry the same empty id and be turned away by supersedes().
// The refresh also hides the retry button while the new attempt begins.
void DownloadDialog::retry()
{
    QObject::disconnect(_subscription);
    _updates.forgetProgress();
    _progress.reset();
    refresh();
    QPointer<DownloadDialog> self(this);
    startDetached(
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->startDownload();
        },
        QStringLiteral("DownloadDialog retry"));
}

// _installing blocks a second run and, through canClose(), closing. On success it stays set, as
// the application is about to quit. On failure it is cleared and _handOverFailed is set before
// refresh(), which unlocks even a forced dialog.
QCoro::Task<void> DownloadDialog::installAndRestart()
{
    if (_installing)
        co_return;
    QPointer<DownloadDialog> self(this);
    _installing = true;
    refresh();
    QString error;
    bool started = false;
    try {
        started = co_await _updates.installAndRestart();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        // An exception without text still needs one, or the message below would be the one for a
        // start that merely returned false.
        if (error.isEmpty())
            error = QStringLiteral("未知错误");
    }
    if (!self || self->_closed)
        co_return;
    if (started && error.isEmpty())
        co_return;  // the application is quitting
    self->_installing = false;
    self->_handOverFailed = true;
    self->refresh();
    showSnackBar(self, error.isEmpty() ? QStringLiteral("安装未完成，请重试") : QStringLiteral("安装失败：") + error);
}

// Values from the signal, the stored one and those made in this class all pass through here, so
// the check against older values covers them alike.
void DownloadDialog::showProgress(const DownloadProgress &progress)
{
    if (!supersedes(_progress, progress))
        return;
    _progress = progress;
    refresh();
}

// Calls done() and not reject(): reject() is overridden to come here, so the two would call each
// other without end.
void DownloadDialog::closeDialog()
{
    if (canClose())
        done(QDialog::Rejected);
}

void DownloadDialog::reject()
{
    // Escape and the back action; a tap on the scrim never reaches here.
    closeDialog();
}

// Presses beside the panel are dropped before the base class sees them.
void DownloadDialog::mousePressEvent(QMouseEvent *event)
{
    if (panel()->geometry().contains(event->position().toPoint()))
        AppDialog::mousePressEvent(event);
}

// The clean-up runs once even if done() is called again. A download still running is left active,
// so the banner can take it over.
void DownloadDialog::done(int result)
{
    if (!_closed) {
        _closed = true;
        QObject::disconnect(_subscription);
        _updates.setDialogVisible(false);
        // No banner follows a download that has ended.
        if (_progress && _progress->status != DownloadStatus::downloading)
            _updates.clearActive();
    }
    AppDialog::done(result);
}

// At most one of the three flags is true; before the first value none is, and the bar and status
// line stay hidden. The percentage becomes a fraction, so 42 gives 0.42, while a completed
// download is drawn full whatever percentage it carries.
void DownloadDialog::refresh()
{
    const bool completed = _progress && _progress->status == DownloadStatus::completed;
    const bool failed = _progress && _progress->status == DownloadStatus::failed;
    const bool downloading = _progress && _progress->status == DownloadStatus::downloading;

    _refreshTitle(completed, failed);

    _bar->setVisible(_progress.has_value());
    if (completed)
        _bar->setValue(1.0);
    else if (failed)
        _bar->setValue(std::nullopt);
    else if (downloading)
        _bar->setValue(_progress->percent / 100.0);

    _refreshStatus(completed, failed, downloading);
    _refreshButtons(completed, failed, downloading);
}

// The last branch serves both a running download and the time before the first value.
void DownloadDialog::_refreshTitle(bool completed, bool failed)
{
    if (completed) {
        _title->setText(QStringLiteral("下载完成"));
        _icon->setIcon(icons::glyph(icons::Icon::FileDownload));
        _icon->setColor(_st.done.color());
    } else if (failed) {
        _title->setText(QStringLiteral("下载失败"));
        _icon->setIcon(icons::glyph(icons::Icon::ErrorOutline));
        _icon->setColor(_st.failed.color());
    } else {
        _title->setText(QStringLiteral("正在更新"));
        _icon->setIcon(icons::glyph(icons::Icon::Refresh));
        _icon->setColor(_st.accent.color());
    }
}

// A failed hand-over changes the wording only: _progress stays completed, so the user can try
// again, and during that try the starting text returns.
void DownloadDialog::_refreshStatus(bool completed, bool failed, bool downloading)
{
    _status->setVisible(_progress.has_value());
    if (completed && _handOverFailed && !_installing) {
        _status->setText(manualInstallText());
        theme::setTextColor(_status, _st.failed.color());
    } else if (completed) {
        _status->setText(_installing ? QStringLiteral("正在启动安装程序…")
                                     : QStringLiteral("新版本已就绪，点击下方按钮完成安装"));
        theme::setTextColor(_status, _st.done.color());
    } else if (failed) {
        _status->setText(QStringLiteral("下载失败，请检查网络后重试"));
        theme::setTextColor(_status, _st.failed.color());
    } else if (downloading) {
        // 42 percent and 5767168 bytes give "42%  5.5 MB".
        _status->setText(QStringLiteral("%1%  %2").arg(_progress->percent).arg(formatSize(_progress->receivedBytes)));
        theme::setTextColor(_status, _st.statusColor.color());
    }
}

void DownloadDialog::_refreshButtons(bool completed, bool failed, bool downloading)
{
    _retry->setVisible(failed);
    _install->setVisible(completed);
    _install->setText(_installing ? QString() : QStringLiteral("立即重启并安装"));
    _install->setEnabled(!_installing);
    _spinner->setVisible(_installing);
    // Centres the spinner: 16 wide in a button of 120, it goes to x = (120 - 16) / 2 = 52.
    if (_installing)
        _spinner->move((_install->width() - _spinner->width()) / 2, (_install->height() - _spinner->height()) / 2);
    if (_background)
        _background->setVisible(downloading);
    // The opposite of _background, so one of the two is offered in each state; before the first
    // value it is this one.
    if (_later) {
        _later->setVisible(!downloading);
        _later->setEnabled(!_installing);
    }
    // Appears under the same condition that lets canClose() release a forced dialog.
    if (_dismiss) {
        _dismiss->setVisible(completed && _handOverFailed);
        _dismiss->setEnabled(!_installing);
    }
    if (_close)
        _close->setEnabled(!_installing);
}

// Takes info by value because a coroutine may run on after its caller's argument is gone.
QCoro::Task<void> showDownloadDialog(QWidget *context, UpdateProvider &updates, UpdateInfo info, bool forced)
{
    auto *dialog = new DownloadDialog(context, updates, info, forced);
    co_await AppDialog::run(dialog);
}
