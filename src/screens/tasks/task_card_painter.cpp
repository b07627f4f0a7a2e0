/*
 * Measures, places and draws one task card. setScale() prepares the fonts and line heights;
 * height() adds them up for a card's shape, and layout() places the same parts inside a given
 * rectangle. paint() draws from that layout in the order card, stripe, text, pill and tick. The
 * height sums and the layout steps must stay in agreement, or lines would run out of their row.
 * Tinted icons are cached across paints.
 */
#include "screens/tasks/task_card_painter.h"

#include "widgets/shown_text.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// The height of one line of text as a label lays it out (a laid out line
// rounds its ascent and descent apart, so it can be a pixel over height()).
int lineHeight(const QFont &font)
{
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, 4096, 4096), Qt::TextSingleLine, QStringLiteral("字Ag"))
        .height();
}

}  // namespace

TaskCardPainter::TaskCardPainter(const theme::TaskCardStyle &st) : _st(st)
{
    // The start value of _scale must differ from 1.0, or the early return in setScale() would
    // leave the fonts and heights unset.
    setScale(1.0);
}

void TaskCardPainter::setScale(double scale)
{
    if (scale == _scale)
        return;
    _scale = scale;
    _title = theme::font(_st.title, scale);
    _titleDone = theme::font(_st.title.pixelSize, QFont::Normal, scale);
    _titleDone.setStrikeOut(true);
    _due = theme::font(_st.due, scale);
    _people = theme::font(_st.people, scale);
    _pill = theme::font(_st.pill, scale);
    // The done title's font is not measured: it has the same pixel size, and the title row keeps
    // its height when a task is completed.
    _titleHeight = lineHeight(_title);
    _dueHeight = lineHeight(_due);
    _peopleHeight = lineHeight(_people);
    _pillTextHeight = lineHeight(_pill);
}

// Returns the cached stamp for this icon, size and pixel ratio, tinting it on first use. Stamps
// are never dropped here, so a window moved to a screen with another ratio adds new ones beside
// the old. Use the reference before the next call, which may add to the cache.
const QPixmap &TaskCardPainter::icon(icons::Icon which, const QColor &color, int px, qreal devicePixelRatio) const
{
    for (const Stamp &stamp : _icons) {
        if (stamp.icon == which && stamp.px == px && stamp.devicePixelRatio == devicePixelRatio)
            return stamp.pixmap;
    }
    // Each icon has one colour in the style: the colour needs no place in the key.
    _icons.push_back({which, px, devicePixelRatio, icons::tinted(icons::glyph(which), color, px, devicePixelRatio)});
    return _icons.back().pixmap;
}

int TaskCardPainter::titleRowHeight(bool recurring) const
{
    // The repeat icon shares the title's row, so the taller of the two sets its height.
    return recurring ? qMax(_titleHeight, _st.smallIcon) : _titleHeight;
}

int TaskCardPainter::pillHeight() const
{
    return _pillTextHeight + _st.pillPadding.top() + _st.pillPadding.bottom();
}

// Adds the title row and, for each further line, a gap plus its height: a title of 20, a gap of 4
// and a due line of 16 give 40. layout() takes the same steps in the same order, so a change here
// needs its counterpart there.
int TaskCardPainter::linesHeight(const TaskCardShape &shape) const
{
    int h = titleRowHeight(shape.recurring);
    if (shape.dueLine)
        h += _st.lineGap + _dueHeight;
    if (shape.peopleLine)
        h += _st.lineGap + qMax(_st.smallIcon, _peopleHeight);
    if (shape.overduePill)
        h += _st.lineGap + pillHeight();
    return h;
}

int TaskCardPainter::height(const TaskCardShape &shape) const
{
    // A card with little text is still as tall as the stripe and the tick's press area: lines of
    // 40, a stripe of 36 and a tick target of 48 give 48. The elevation is added once, for the
    // shadow under the card.
    const int content = std::max({linesHeight(shape), _st.stripeHeight, _st.tickTarget});
    return _st.padding.top() + content + _st.padding.bottom() + _st.elevation;
}

TaskCardPainter::Layout TaskCardPainter::layout(const TaskCardData &data, const QRect &rect) const
{
    Layout l;
    // Elevation is taken off at the left, right and bottom but not at the top, matching the card
    // that paintCard() draws. In a row of exactly height() pixels, the inner height then equals
    // the content height.
    const QRect inner = rect.adjusted(_st.padding.left() + _st.elevation, _st.padding.top(),
                                      -(_st.padding.right() + _st.elevation), -(_st.padding.bottom() + _st.elevation));
    auto centred = [&](int x, int w, int h) { return QRect(x, inner.top() + (inner.height() - h) / 2, w, h); };
    l.stripe = centred(inner.left(), _st.stripeWidth, _st.stripeHeight);
    // QRect::right() is the last pixel inside, hence the + 1. With an inner area from 0 to 299 and
    // a target of 48, the tick starts at 252 and ends on 299.
    l.tick = centred(inner.right() + 1 - _st.tickTarget, _st.tickTarget, _st.tickTarget);
    const int left = l.stripe.right() + 1 + _st.gap;
    const int width = qMax(0, l.tick.left() - _st.gap - left);

    const int linesH = linesHeight(data.shape());
    // The text block is centred too: 40 pixels of lines in an inner height of 48 start 4 pixels
    // down.
    int y = inner.top() + (inner.height() - linesH) / 2;
    const int titleRow = titleRowHeight(data.recurring);
    int titleLeft = left;
    if (data.recurring) {
        l.repeatIcon = QRect(left, y + (titleRow - _st.smallIcon) / 2, _st.smallIcon, _st.smallIcon);
        titleLeft += _st.smallIcon + _st.iconGap;
    }
    // The icon moves the title's left edge but not its right one. With left 20, width 200, an icon
    // of 16 and a gap of 4, the title starts at 40 and is 180 wide, ending where the other lines
    // end.
    l.title = QRect(titleLeft, y, qMax(0, left + width - titleLeft), titleRow);
    y += titleRow;
    // Rectangles of absent lines stay empty, and the paint methods go by that instead of asking
    // the data again. These conditions must match the flags in data.shape(), from which the
    // block's height was taken.
    if (data.showsDueLine()) {
        y += _st.lineGap;
        l.due = QRect(left, y, width, _dueHeight);
        y += _dueHeight;
    }
    if (data.showsPeopleLine()) {
        y += _st.lineGap;
        const int rowH = qMax(_st.smallIcon, _peopleHeight);
        l.peopleIcon = QRect(left, y + (rowH - _st.smallIcon) / 2, _st.smallIcon, _st.smallIcon);
        const int textLeft = left + _st.smallIcon + _st.iconGap;
        l.people = QRect(textLeft, y, qMax(0, left + width - textLeft), rowH);
        y += rowH;
    }
    if (data.showsOverduePill()) {
        y += _st.lineGap;
        const int textW = QFontMetrics(_pill).size(Qt::TextSingleLine, data.overdueLabel).width();
        // The pill is as wide as its text plus padding, up to the column's width; beyond that
        // paintPill() elides the label.
        const int w = qMin(width, textW + _st.pillPadding.left() + _st.pillPadding.right());
        l.pill = QRect(left, y, w, pillHeight());
    }
    return l;
}

void TaskCardPainter::paint(QPainter &p, const QRect &rect, const TaskCardData &data, bool tickHovered,
                            qreal devicePixelRatio) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintCard(p, rect);
    const Layout l = layout(data, rect);
    // paintCard() has left the painter without a pen, so the stripe gets no outline.
    p.setBrush(data.completed ? _st.doneStripe.color() : data.priorityColor);
    p.drawRoundedRect(QRectF(l.stripe), _st.stripeWidth / 2.0, _st.stripeWidth / 2.0);

    if (!l.repeatIcon.isEmpty())
        p.drawPixmap(l.repeatIcon.topLeft(),
                     icon(icons::Icon::Repeat, _st.repeatIcon, _st.smallIcon, devicePixelRatio));
    // Text as a label draws it: a strike-out line snapped to the pixel grid.
    p.setRenderHint(QPainter::Antialiasing, false);
    paintLines(p, l, data, devicePixelRatio);
    // Switched on again for the rounded shapes of the pill and the tick.
    p.setRenderHint(QPainter::Antialiasing);
    if (!l.pill.isEmpty())
        paintPill(p, l.pill, data);
    paintTick(p, l.tick, data, tickHovered, devicePixelRatio);
    p.restore();
}

// The card itself at elevation 1: a soft shadow a pixel below and around it.
void TaskCardPainter::paintCard(QPainter &p, const QRect &rect) const
{
    const qreal e = _st.elevation;
    const QRectF card = QRectF(rect).adjusted(e, 0, -e, -e);
    p.setPen(Qt::NoPen);
    p.setBrush(_st.shadow.color());
    // Drawn before the card, which then covers all but a rim. With an elevation of 1 the card's
    // left edge is at 1 and the shadow's at 0.5, while at the bottom the shadow reaches 1.5 pixels
    // further.
    p.drawRoundedRect(card.translated(0, e).adjusted(-0.5, 0, 0.5, 0.5), _st.radius, _st.radius);
    p.setBrush(_st.surface.color());
    p.drawRoundedRect(card, _st.radius, _st.radius);
}

// The title, the due line and the people line.
void TaskCardPainter::paintLines(QPainter &p, const Layout &l, const TaskCardData &data, qreal devicePixelRatio) const
{
    const QFont &title = titleFont(data);
    p.setFont(title);
    p.setPen(data.completed ? _st.doneTitle.color() : _st.title.color.color());
    p.drawText(l.title, Qt::AlignLeft | Qt::AlignVCenter, ui::elided(QFontMetrics(title), data.title, l.title.width()));

    if (!l.due.isEmpty()) {
        p.setFont(_due);
        // A colour given with the data wins over the style's colour for the due line.
        p.setPen(data.dueColor.value_or(_st.due.color.color()));
        p.drawText(l.due, Qt::AlignLeft | Qt::AlignVCenter,
                   ui::elided(QFontMetrics(_due), data.dueText, l.due.width()));
    }
    // The icon's rectangle is set only when showsPeopleLine() is true. That must imply personNames
    // has a value, as it is dereferenced below.
    if (!l.peopleIcon.isEmpty()) {
        p.drawPixmap(l.peopleIcon.topLeft(),
                     icon(icons::Icon::People, _st.peopleIcon, _st.smallIcon, devicePixelRatio));
        p.setFont(_people);
        p.setPen(_st.people.color.color());
        p.drawText(l.people, Qt::AlignLeft | Qt::AlignVCenter,
                   ui::elided(QFontMetrics(_people), *data.personNames, l.people.width()));
    }
}

void TaskCardPainter::paintPill(QPainter &p, const QRect &pill, const TaskCardData &data) const
{
    p.setPen(Qt::NoPen);
    p.setBrush(_st.pill.color.withOpacity(_st.pillFillOpacity));
    // A radius over half the height is dropped, as style sheets drop it.
    if (2 * _st.pillRadius <= pill.height())
        p.drawRoundedRect(QRectF(pill), _st.pillRadius, _st.pillRadius);
    else
        p.drawRect(pill);
    p.setFont(_pill);
    p.setPen(_st.pill.color.color());
    // Taking the padding off gives back the measured text width, so the label is shortened only
    // where layout() had to cap the pill.
    p.drawText(pill.marginsRemoved(_st.pillPadding), Qt::AlignLeft | Qt::AlignVCenter,
               ui::elided(QFontMetrics(_pill), data.overdueLabel,
                          pill.width() - _st.pillPadding.left() - _st.pillPadding.right()));
}

// The tick box: green with a white check when done, else white with a grey border.
void TaskCardPainter::paintTick(QPainter &p, const QRect &tick, const TaskCardData &data, bool hovered,
                                qreal devicePixelRatio) const
{
    // The hover circle fills the whole press area and is drawn first, so the box lies on top of
    // it.
    if (hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(_st.tickHover.withOpacity(_st.tickHoverOpacity));
        p.drawEllipse(tick);
    }
    const QRectF box(tick.x() + (tick.width() - _st.tickBox) / 2.0, tick.y() + (tick.height() - _st.tickBox) / 2.0,
                     _st.tickBox, _st.tickBox);
    const QColor border = data.completed ? _st.tickDone.color() : _st.tickOpen.color();
    p.setPen(QPen(border, _st.tickBorder));
    p.setBrush(data.completed ? _st.tickDone.color() : _st.tickFill.color());
    // A pen straddles its path, so the path moves in by half the border to keep the outer edge on
    // the box: a border of 2 moves it by 1.
    const qreal inset = _st.tickBorder / 2;
    p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), _st.tickRadius, _st.tickRadius);
    if (data.completed) {
        // The check is 4 pixels smaller than the box and starts 2 pixels in, so it is centred: a
        // box of 20 holds a check of 16.
        const int px = _st.tickBox - 4;
        p.drawPixmap(QPointF(box.x() + 2, box.y() + 2), icon(icons::Icon::Check, _st.tickMark, px, devicePixelRatio));
    }
}
