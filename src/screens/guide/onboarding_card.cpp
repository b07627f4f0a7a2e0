/*
 * A whole card that acts as one button: an icon tile, a title over a subtitle, and a chevron. The
 * layout holds only the texts and keeps room at both sides; the background, tile, icon and chevron
 * are painted from the same style values, so the two have to stay in step. The texts wrap, so the
 * height follows the width, and the fonts follow the window's scale, checked again on resize, show
 * and change of parent.
 */
#include "screens/guide/onboarding_card.h"

#include "widgets/text_label.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

OnboardingCard::OnboardingCard(icons::Icon icon, const QString &title, const QString &subtitle, bool highlighted,
                               QWidget *parent, const theme::OnboardingCardStyle &st)
    : QAbstractButton(parent), _st(st), _icon(icon), _highlighted(highlighted)
{
    setObjectName(QStringLiteral("onboardingCard"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(title);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask heightForWidth(), and wrapped texts could be
    // cut off.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(_st.padding, _st.padding, _st.padding, _st.padding);
    row->setSpacing(0);
    // The tile and the chevron are painted; spacers keep their room.
    row->addSpacing(_st.tileSize + _st.iconGap);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(_st.titleGap);
    _title = textLabel(title, theme::font(_st.title), _st.title.color, this);
    _title->setWordWrap(true);
    // Presses go to the card, which is the button.
    _title->setAttribute(Qt::WA_TransparentForMouseEvents);
    _title->setObjectName(QStringLiteral("cardTitle"));
    _subtitle = textLabel(subtitle, theme::font(_st.subtitle), _st.subtitle.color, this);
    _subtitle->setWordWrap(true);
    _subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    _subtitle->setObjectName(QStringLiteral("cardSubtitle"));
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    auto *textColumn = new QWidget(this);
    textColumn->setAttribute(Qt::WA_TransparentForMouseEvents);
    textColumn->setLayout(texts);
    row->addWidget(textColumn, 1, Qt::AlignVCenter);
    row->addSpacing(_st.chevronSize);
    // The row is at least as high as the tile.
    setMinimumHeight(_st.tileSize + 2 * _st.padding);

    // Comes last because it sets the fonts of both labels.
    applyFontScale();
}

QString OnboardingCard::title() const
{
    return _title->text();
}

QString OnboardingCard::subtitle() const
{
    return _subtitle->text();
}

QSize OnboardingCard::sizeHint() const
{
    const QSize hint = QAbstractButton::sizeHint().expandedTo(layout()->sizeHint());
    // The height is the one the wrapped texts need at the hinted width, not the layout's own hint.
    return QSize(hint.width(), heightForWidth(hint.width()));
}

QSize OnboardingCard::minimumSizeHint() const
{
    return layout()->minimumSize();
}

int OnboardingCard::heightForWidth(int width) const
{
    // The tile sets the lower limit. With a padding of 16 that is 44 + 2 * 16 = 76: a layout
    // asking for 60 gets 76, one asking for 90 keeps 90.
    return qMax(layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->sizeHint().height(),
                _st.tileSize + 2 * _st.padding);
}

void OnboardingCard::applyFontScale()
{
    const double scale = ui::fontScale(this);
    // Also ends the circle: updateGeometry() can lead to another resize, which calls this again
    // with the same scale.
    if (scale == _fontScale)
        return;
    _fontScale = scale;
    _title->setFont(theme::font(_st.title, scale));
    _subtitle->setFont(theme::font(_st.subtitle, scale));
    updateGeometry();
}

void OnboardingCard::resizeEvent(QResizeEvent *event)
{
    // The window may have crossed a width step.
    applyFontScale();
    QAbstractButton::resizeEvent(event);
}

bool OnboardingCard::event(QEvent *event)
{
    // Hover and focus are not stored; these events only ask for a repaint, and paintEvent reads
    // the current state. Each event still goes on to the base class.
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        update();
        break;
    case QEvent::Show:
    case QEvent::ParentChange:
        // The card may now be in another window, with another font scale.
        applyFontScale();
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void OnboardingCard::keyPressEvent(QKeyEvent *event)
{
    // Space is the button's own; Enter taps the card too.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        event->accept();
        // Acts like a mouse click, signals included. A held key clicks once, since its repeats
        // skip this branch.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool OnboardingCard::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

// The outline shared by background, ink and border. It is inset by half the border's width because
// the pen is centred on it, which keeps the border inside the widget.
QPainterPath OnboardingCard::box() const
{
    const qreal half = _st.borderWidth / 2.0;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), _st.radius, _st.radius);
    return path;
}

void OnboardingCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The order matters: background, then ink, then the border on top so that the ink does not
    // cover it. One ink at most is drawn, with pressed before keyboard focus and focus before
    // hover, so the opacities do not add up.
    const QPainterPath shape = box();
    p.fillPath(shape, _st.background.color());

    // Ink over the whole card, clipped to its corners; keyboard focus shows as ink too.
    if (isDown())
        p.fillPath(shape, _st.ink.withOpacity(_st.pressedOpacity));
    else if (theme::hasKeyboardFocus(this))
        p.fillPath(shape, _st.ink.withOpacity(_st.focusOpacity));
    else if (underMouse())
        p.fillPath(shape, _st.ink.withOpacity(_st.hoverOpacity));

    const QColor border =
        _highlighted ? _st.highlightBorder.withOpacity(_st.highlightBorderOpacity) : _st.border.color();
    p.setPen(QPen(border, _st.borderWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);

    const qreal dpr = devicePixelRatioF();
    // Starts at the left padding, in the room the constructor's first spacing keeps, and is
    // centred in height: a card 100 high puts the tile at (100 - 44) / 2 = 28.
    const QRectF tile(_st.padding, (height() - _st.tileSize) / 2.0, _st.tileSize, _st.tileSize);
    p.setPen(Qt::NoPen);
    p.setBrush(_st.tile.withOpacity(_st.tileOpacity));
    p.drawRoundedRect(tile, _st.tileRadius, _st.tileRadius);
    p.drawPixmap(QPointF(tile.center().x() - _st.iconSize / 2.0, tile.center().y() - _st.iconSize / 2.0),
                 icons::tinted(icons::glyph(_icon), _st.icon, _st.iconSize, dpr));

    // Ends at the right padding: with a width of 300 and a padding of 16 it starts at 300 - 16 -
    // 22 = 262.
    const QPointF chevron(width() - _st.padding - _st.chevronSize, (height() - _st.chevronSize) / 2.0);
    p.drawPixmap(chevron, icons::tinted(icons::glyph(icons::Icon::ChevronRight), _st.chevron, _st.chevronSize, dpr));
}
