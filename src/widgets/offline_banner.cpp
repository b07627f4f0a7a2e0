/*
 * Lays out an icon, a message and a refresh button in one row over a filled background, and passes
 * the button's click on as refreshRequested. The fonts depend on the font scale, which
 * applyFontScale reads at construction and again on each resize, setting them when it has changed.
 */
#include "widgets/offline_banner.h"

#include "widgets/icon_view.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

OfflineBanner::OfflineBanner(const QString &message, QWidget *parent) : QWidget(parent), _st(st::offlineBanner)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(_st.padding, _st.padding, _st.padding, _st.padding);
    row->setSpacing(0);
    row->addWidget(new IconView(icons::glyph(icons::Icon::CloudOff), _st.iconSize, _st.iconColor, this), 0,
                   Qt::AlignVCenter);
    row->addSpacing(_st.gap);
    _message = new QLabel(message, this);
    _message->setTextFormat(Qt::PlainText);
    theme::setTextColor(_message, _st.textColor);
    // The stretch of 1 gives the message the spare width, which keeps the button at the right
    // edge.
    row->addWidget(_message, 1, Qt::AlignVCenter);
    _refresh = new QPushButton(QStringLiteral("刷新"), this);
    theme::setButtonVariant(_refresh, theme::ButtonVariant::Text);
    _refresh->setMinimumHeight(0);
    theme::setRole(_refresh, theme::Role::BannerButton);
    row->addWidget(_refresh, 0, Qt::AlignVCenter);
    connect(_refresh, &QPushButton::clicked, this, &OfflineBanner::refreshRequested);
    applyFontScale();
}

QString OfflineBanner::message() const
{
    return _message->text();
}

void OfflineBanner::applyFontScale()
{
    const double scale = ui::fontScale(this);
    // _appliedScale starts at 0, so the first call sets the fonts for any scale other than 0;
    // later calls with the same scale skip the work.
    if (scale == _appliedScale)
        return;
    _appliedScale = scale;
    _message->setFont(theme::font(_st.textSize, QFont::Normal, scale));
    _refresh->setFont(theme::font(_st.textSize, QFont::Medium, scale));
}

void OfflineBanner::resizeEvent(QResizeEvent *event)
{
    applyFontScale();
    QWidget::resizeEvent(event);
}

void OfflineBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), _st.background.color());
}
