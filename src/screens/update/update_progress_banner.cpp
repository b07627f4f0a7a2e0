/*
 * Draws a floating card that mirrors the provider's active download while no download dialog is
 * up. The provider holds the state: its two signals lead to refresh(), which reads the progress
 * afresh and sets icon, text, bar and buttons. The buttons act on the provider too, so closing the
 * card means clearing the active download there. cardRect() is the one source of the card's
 * position for layout, mask and painting. Only _installing is kept here, to stop a second
 * hand-over.
 */
#include "screens/update/update_progress_banner.h"

#include "providers/update_provider.h"
#include "utils/detached_task.h"
#include "widgets/app_toast.h"
#include "widgets/icon_view.h"
#include "widgets/linear_progress.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// Keeps updates and st by reference, so both must outlive the banner. _makeRow() has to run before
// the connections, as it creates the two buttons they use. The closing refresh() picks up a
// download that was already active when the banner was made.
UpdateProgressBanner::UpdateProgressBanner(UpdateProvider &updates, QWidget *parent, const theme::UpdateBannerStyle &st)
    : QWidget(parent), _st(st), _updates(updates)
{
    setObjectName(QStringLiteral("UpdateProgressBanner"));
    _card = new QWidget(this);
    auto *column = new QVBoxLayout(_card);
    const int pad = st.card.padding;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(st.progressGap);
    column->addLayout(_makeRow());
    _bar = new LinearProgress(_card, st.progress);
    column->addWidget(_bar);

    // Explicitly hidden, so that it does not appear with its parent.
    hide();
    // Does not hide the card itself; that is left to refresh(), once the provider's signal
    // arrives.
    connect(_close, &QPushButton::clicked, this, [this] { _updates.clearActive(); });
    connect(_install, &QPushButton::clicked, this, &UpdateProgressBanner::install);
    connect(&_updates, &UpdateProvider::activeProgressChanged, this, &UpdateProgressBanner::refresh);
    connect(&_updates, &UpdateProvider::dialogVisibleChanged, this, &UpdateProgressBanner::refresh);
    refresh();
}

// The state's icon, the message, 安装 and the close control.
QHBoxLayout *UpdateProgressBanner::_makeRow()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(_st.gap);
    _icon = new IconView(icons::glyph(icons::Icon::Refresh), _st.iconSize, _st.accent.color(), _card);
    row->addWidget(_icon, 0, Qt::AlignVCenter);
    _message = new QLabel(_card);
    _message->setObjectName(QStringLiteral("bannerMessage"));
    _message->setTextFormat(Qt::PlainText);
    _message->setFont(theme::font(_st.message));
    theme::setTextColor(_message, _st.message.color.color());
    row->addWidget(_message, 1, Qt::AlignVCenter);
    _install = new QPushButton(QStringLiteral("安装"), _card);
    _install->setObjectName(QStringLiteral("bannerInstall"));
    theme::setButtonVariant(_install, theme::ButtonVariant::Text);
    _install->setFont(theme::font(_st.buttonTextSize, QFont::Medium));
    _install->setMinimumHeight(0);
    row->addWidget(_install, 0, Qt::AlignVCenter);
    _close = new QPushButton(_card);
    _close->setObjectName(QStringLiteral("bannerClose"));
    _close->setIcon(icons::icon(icons::Icon::Close, _st.closeColor.color()));
    _close->setIconSize(QSize(_st.closeSize, _st.closeSize));
    theme::setButtonVariant(_close, theme::ButtonVariant::Icon);
    _close->setToolTip(QStringLiteral("关闭"));
    _close->setCursor(Qt::PointingHandCursor);
    row->addWidget(_close, 0, Qt::AlignVCenter);
    return row;
}

// Returns the label's text, which keeps its last wording while the banner is hidden.
QString UpdateProgressBanner::message() const
{
    return _message->text();
}

// Nothing is drawn from older values, so it can be called at any time and repeatedly. The card is
// placed at the end because its height comes from the layout, which skips hidden widgets: the
// texts and visibility must be settled first. updateGeometry() then tells a parent layout that the
// size hint has changed.
void UpdateProgressBanner::refresh()
{
    const std::optional<DownloadProgress> &progress = _updates.activeProgress();
    const bool shown = progress && !_updates.dialogVisible();
    if (!shown) {
        // Tests isHidden() and not isVisible(), since a banner that was shown inside a hidden
        // window is not visible yet still has to be hidden.
        if (!isHidden())
            hide();
        return;
    }
    // Without a known version the text simply leaves it out; with 1.2.0 the inserted part is "
    // v1.2.0".
    const std::optional<QString> &active = _updates.activeVersion();
    const QString version = active ? QStringLiteral(" v") + *active : QString();
    switch (progress->status) {
    case DownloadStatus::downloading:
        _icon->setIcon(icons::glyph(icons::Icon::Refresh));
        _icon->setColor(_st.accent.color());
        _message->setText(QStringLiteral("正在下载新版本") + version + QStringLiteral(" · ")
                          + QString::number(progress->percent) + QLatin1Char('%'));
        // A percentage means something only against a known total. When the total is absent or
        // below 1 the bar gets no value; otherwise 42 becomes 0.42.
        _bar->setValue(progress->totalBytes && *progress->totalBytes >= 1
                           ? std::optional<double>(progress->percent / 100.0)
                           : std::nullopt);
        break;
    case DownloadStatus::completed:
        _icon->setIcon(icons::glyph(icons::Icon::CheckCircle));
        _icon->setColor(_st.done.color());
        _message->setText(QStringLiteral("新版本") + version + QStringLiteral("已就绪，点击安装"));
        break;
    case DownloadStatus::failed:
        _icon->setIcon(icons::glyph(icons::Icon::ErrorOutline));
        _icon->setColor(_st.failed.color());
        _message->setText(QStringLiteral("更新包下载失败"));
        break;
    }
    _bar->setVisible(progress->status == DownloadStatus::downloading);
    _install->setVisible(progress->status == DownloadStatus::completed);
    // A running download cannot be dismissed from the card, only one that has ended.
    _close->setVisible(progress->status != DownloadStatus::downloading);
    show();
    raise();
    _card->setGeometry(cardRect());
    updateGeometry();
}

// Hands over to the installer without opening a dialog. The flag is cleared when the start fails
// or throws, so the button works again, and stays set after a successful start.
void UpdateProgressBanner::install()
{
    if (_installing)
        return;
    _installing = true;
    QPointer<UpdateProgressBanner> self(this);
    // The coroutine uses its own pointer to the provider, so that the call does not depend on the
    // banner still existing. Members of the banner are touched only after self has been checked.
    UpdateProvider *updates = &_updates;
    startDetached(
        [self, updates]() -> QCoro::Task<void> {
            bool started = false;
            try {
                started = co_await updates->installAndRestart();
            } catch (...) {
                if (self)
                    self->_installing = false;
                throw;  // reaches the error log
            }
            if (!self)
                co_return;
            if (!started) {
                self->_installing = false;
                showSnackBar(self, QStringLiteral("安装未完成，请重试"));
            }
        },
        QStringLiteral("UpdateProgressBanner install"));
}

// Centres the card and keeps the side margin on both sides. With a maximum of 380 and a side of
// 12, a width of 400 gives min(380, 376) = 376 at x = 12, and a width of 1000 gives 380 at x =
// 310. The lower limit of 0 covers a banner narrower than its two margins.
QRect UpdateProgressBanner::cardRect() const
{
    const int w = std::max(0, std::min(_st.maxWidth, width() - 2 * _st.side));
    const int h = _card->layout()->sizeHint().height();
    return {(width() - w) / 2, _st.top, w, h};
}

// Asks for no width of its own, only for the height of top gap, card and shadow.
QSize UpdateProgressBanner::sizeHint() const
{
    if (isHidden())
        return {0, 0};
    return {0, _st.top + _card->layout()->sizeHint().height() + _st.shadowDepth};
}

void UpdateProgressBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The mask also clips painting, so it is widened by the shadow's depth at the left, right and
    // bottom.
    _card->setGeometry(cardRect());
    // Only the card takes clicks; the page stays usable beside it.
    setMask(QRegion(cardRect().adjusted(-_st.shadowDepth, 0, _st.shadowDepth, _st.shadowDepth)));
}

void UpdateProgressBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the outline on pixel centres, where a line one pixel wide stays
    // sharp.
    const QRectF card = QRectF(cardRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal r = _st.card.radius;
    // A soft drop shadow in a few widening rings below the card.
    for (int i = _st.shadowDepth; i > 0; --i) {
        // Goes from the widest ring to the narrowest, so the overlap darkens towards the card.
        // With a depth of 4 the first ring has a fifth of the shadow's alpha and reaches 2 pixels
        // out at the sides and 4 below; the last has half the alpha and reaches 1 below.
        QColor shade = _st.shadow.color();
        shade.setAlphaF(shade.alphaF() / (i + 1));
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(card.adjusted(-i / 2.0, i / 2.0, i / 2.0, i), r + i / 2.0, r + i / 2.0);
    }
    p.setBrush(_st.card.background.color());
    p.setPen(QPen(_st.card.border.color(), _st.card.borderWidth));
    p.drawRoundedRect(card, r, r);
}
