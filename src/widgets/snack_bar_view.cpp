/*
 * Shows one SnackBar as an optional icon and a wrapped message on a painted background. The
 * constructor settles the colour and the children, and placeIn() then sizes the view against the
 * bottom of the window it is given.
 */
#include "widgets/snack_bar_view.h"

#include "widgets/icon_view.h"
#include "widgets/shown_text.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

SnackBarView::SnackBarView(const SnackBar &bar, const theme::SnackBarStyle &st, QWidget *parent)
    : QWidget(parent), _st(st), _bar(bar)
{
    // Clicks pass through to what lies under the bar.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _background = bar.invisible ? palette::transparent.color()
                                : (bar.background.isValid() ? bar.background : st.infoBackground.color());
    auto *row = new QHBoxLayout(this);
    if (bar.invisible) {
        row->setContentsMargins(0, 0, 0, 0);
        // An invisible bar gets no icon or label.
        return;
    }
    row->setContentsMargins(st.padding);
    row->setSpacing(st.iconGap);
    if (!bar.icon.isNull())
        row->addWidget(new IconView(bar.icon, st.iconSize, st.text.color, this), 0, Qt::AlignVCenter);
    // The label gets the capped text, while message() returns the whole.
    _text = new QLabel(ui::shownText(bar.message), this);
    _text->setWordWrap(true);
    _text->setTextFormat(Qt::PlainText);
    _text->setFont(theme::font(st.text));
    theme::setTextColor(_text, st.text.color);
    row->addWidget(_text, 1);
}

QString SnackBarView::message() const
{
    return _bar.message;
}

void SnackBarView::placeIn(const QSize &window)
{
    if (_bar.invisible) {
        // Empty and below the bottom edge, so it covers nothing.
        setGeometry(0, window.height(), 0, 0);
        return;
    }
    const int margin = _bar.floating ? _st.margin : 0;
    int width = qMax(0, window.width() - 2 * margin);
    if (_bar.floating && _st.maxWidth > 0)
        width = qMin(width, _st.maxWidth);
    // Wrapped text grows taller as it narrows, so the width is settled first.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    // Window 400 by 600, margin 16 and height 48 give x 16, y 536 and width 368.
    setGeometry((window.width() - width) / 2, window.height() - margin - height, width, height);
}

void SnackBarView::paintEvent(QPaintEvent *)
{
    if (_bar.invisible)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_background);
    const int radius = _bar.floating ? _st.radius : 0;
    p.drawRoundedRect(rect(), radius, radius);
}
