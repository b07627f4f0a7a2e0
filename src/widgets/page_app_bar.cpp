/*
 * Lays out a fixed-height bar with a back button and a title that takes the remaining width, and
 * paints its own background and bottom divider. A click on the button is passed on as
 * backRequested. The style is kept by reference, so it must outlive the bar.
 */
#include "widgets/page_app_bar.h"

#include "widgets/shown_text.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

PageAppBar::PageAppBar(const QString &title, QWidget *parent, const theme::PageAppBarStyle &st)
    : QWidget(parent), _st(st)
{
    setObjectName(QStringLiteral("pageAppBar"));
    setFixedHeight(_st.height);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(_st.padding);
    row->setSpacing(_st.gap);

    _back = new QToolButton(this);
    _back->setObjectName(QStringLiteral("backButton"));
    _back->setToolTip(QStringLiteral("返回"));
    _back->setIcon(icons::icon(icons::Icon::ArrowBack, _st.foreground));
    _back->setIconSize(QSize(_st.iconSize, _st.iconSize));
    _back->setCursor(Qt::PointingHandCursor);
    theme::setButtonVariant(_back, theme::ButtonVariant::Icon);
    connect(_back, &QToolButton::clicked, this, &PageAppBar::backRequested);
    row->addWidget(_back);

    _title = new QLabel(ui::shownText(title), this);
    _title->setObjectName(QStringLiteral("pageTitle"));
    // Markup in a title is shown as typed instead of being rendered.
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(theme::font(_st.title));
    theme::setTextColor(_title, _st.foreground);
    row->addWidget(_title, 1);
}

QString PageAppBar::title() const
{
    // Returns what the label holds, so the text after ui::shownText and not the string as passed
    // in.
    return _title->text();
}

void PageAppBar::setTitle(const QString &title)
{
    _title->setText(ui::shownText(title));
}

void PageAppBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), _st.background.color());
    // A fully transparent divider colour leaves the line out.
    if (qAlpha(_st.divider.argb) != 0)
        p.fillRect(QRect(0, height() - _st.dividerWidth, width(), _st.dividerWidth), _st.divider.color());
}
