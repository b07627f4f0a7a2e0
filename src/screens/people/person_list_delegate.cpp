/*
 * Paints the rows of a people list: group headings and person tiles, with or without a subtitle.
 * sizeHint and paintRow both ask the model for the row's kind and take fonts and heights from
 * metrics(), which are recomputed when the view's font scale changes. The heights given there and
 * the insets used in painting have to agree, or text and borders get clipped. Tinted icons are
 * cached per device pixel ratio.
 */
#include "screens/people/person_list_delegate.h"

#include "screens/people/person_avatar.h"
#include "screens/people/person_list_model.h"
#include "widgets/shown_text.h"
#include "widgets/swipe_list_view.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// Unscoped so that the values convert to the int that icon() takes and puts in its cache key.
enum IconKind { Chevron, Hub };

// One line's height as a label lays it out (it can stand a pixel above QFontMetrics::height()).
int lineHeight(const QFont &font)
{
    // The 4096 square is just room enough not to limit the measurement.
    return QFontMetrics(font).boundingRect(QRect(0, 0, 4096, 4096), Qt::TextSingleLine, QStringLiteral("X")).height();
}

}  // namespace

PersonListDelegate::PersonListDelegate(SwipeListView *view, const PersonListModel &model,
                                       const theme::PersonListStyle &st)
    : SwipeListDelegate(view), _model(model), _st(st)
{}

// Returns the cached fonts and heights while the view's font scale stays the same, so scrolling
// does not measure text for each row. The result refers to the cache itself, and a later call at
// another scale overwrites it. Without a view the scale is 1.
const PersonListDelegate::Metrics &PersonListDelegate::metrics() const
{
    const qreal scale = view() ? view()->fontScale() : 1.0;
    if (_metrics.scale == scale)
        return _metrics;
    Metrics m;
    m.scale = scale;
    const theme::PersonSectionStyle &sec = _st.section;
    const theme::PersonTileStyle &tile = _st.tile;
    m.sectionLabel = theme::font(sec.label, scale);
    m.sectionLabel.setLetterSpacing(QFont::AbsoluteSpacing, sec.labelLetterSpacing);
    m.sectionCount = theme::font(sec.count, scale);
    m.name = theme::font(tile.name, scale);
    m.subtitle = theme::font(tile.subtitle, scale);
    m.count = theme::font(tile.count, scale);
    m.avatarLetter = theme::font(tile.avatarLetter, QFont::DemiBold, scale);
    m.sectionLabelHeight = lineHeight(m.sectionLabel);
    m.sectionCountHeight = lineHeight(m.sectionCount);
    m.nameHeight = lineHeight(m.name);
    m.subtitleHeight = lineHeight(m.subtitle);
    m.countHeight = lineHeight(m.count);
    // The tallest of bar, label and count sets the height: with padding 8 and 8, bar 16, label 18
    // and count 15 it is 16 + 18 = 34.
    m.sectionHeight = sec.padding.top() + sec.padding.bottom()
        + std::max({sec.bar.height(), m.sectionLabelHeight, m.sectionCountHeight});
    // The extra pixel is for the border line, which _paintTile takes off again when it works out
    // the content area.
    const int padding = tile.padding.top() + tile.padding.bottom() + 1;  // and the bottom border
    m.tileHeight = padding + std::max({tile.avatar, m.nameHeight, m.countHeight, tile.chevron});
    // Here the name, gap and subtitle count as one block. With padding 10 and 10, avatar 40, name
    // 20, gap 2 and subtitle 16, the text needs 38, so the avatar still decides and the tile is 21
    // + 40 = 61 high.
    m.tileWithSubtitleHeight =
        padding + std::max({tile.avatar, m.nameHeight + tile.lineGap + m.subtitleHeight, m.countHeight, tile.chevron});
    _metrics = m;
    return _metrics;
}

// Heights depend on the row's kind and font scale, not on the length of its text, which is elided
// when painted.
QSize PersonListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Metrics &m = metrics();
    // An option without a rectangle still gets a width of 1, so the size is not empty for that
    // reason alone.
    const int width = option.rect.width() > 0 ? option.rect.width() : 1;
    // An index past the model's end gets no height instead of reaching rowAt with a bad row.
    if (!index.isValid() || index.row() >= _model.rowCount())
        return {width, 0};
    const PersonListRow &row = _model.rowAt(index.row());
    if (row.kind == PersonListRow::Kind::Section)
        return {width, m.sectionHeight};
    return {width, row.hasSubtitle ? m.tileWithSubtitleHeight : m.tileHeight};
}

// Tints an icon on first use and keeps it under a key such as "0@2", the chevron at a pixel ratio
// of 2. Windows on screens with different ratios each get a sharp picture. The font scale is not
// in the key because it does not change the icons' size.
const QPixmap &PersonListDelegate::icon(int which, qreal dpr) const
{
    const QString key = QStringLiteral("%1@%2").arg(which).arg(dpr);
    auto it = _icons.find(key);
    if (it == _icons.end()) {
        const theme::PersonTileStyle &tile = _st.tile;
        const QPixmap pm = which == Chevron
            ? icons::tinted(icons::glyph(icons::Icon::ChevronRight), tile.chevronColor, tile.chevron, dpr)
            : icons::tinted(icons::glyph(icons::Icon::Hub), tile.hubColor, tile.hubIcon, dpr);
        it = _icons.insert(key, pm);
    }
    return *it;
}

void PersonListDelegate::paintRow(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index,
                                  bool hovered) const
{
    if (!index.isValid() || index.row() >= _model.rowCount())
        return;
    const PersonListRow &row = _model.rowAt(index.row());
    // Headings do not react to the pointer, so hovered goes to tiles only.
    if (row.kind == PersonListRow::Kind::Section)
        _paintSection(p, row, option.rect);
    else
        _paintTile(p, row, option.rect, hovered);
}

// A group's colour bar, its label and count, and a rule to the end.
void PersonListDelegate::_paintSection(QPainter *p, const PersonListRow &row, const QRect &r) const
{
    const Metrics &m = metrics();
    const theme::PersonSectionStyle &sec = _st.section;
    const QRect c = r.marginsRemoved(sec.padding);
    p->fillRect(QRect(c.left(), c.top() + (c.height() - sec.bar.height()) / 2, sec.bar.width(), sec.bar.height()),
                QColor::fromRgba(row.color));
    int x = c.left() + sec.bar.width() + sec.barGap;
    const QFontMetrics labelFm(m.sectionLabel);
    // QRect::right() is left + width - 1, hence the + 1. A content area from 16 with width 300
    // ends at right() 315, and with x at 28 the label may take 316 - 28 = 288. A longer label is
    // elided, and max keeps the width from going negative in a narrow list.
    const int labelWidth = std::min(labelFm.horizontalAdvance(row.label), std::max(0, c.right() + 1 - x));
    p->setFont(m.sectionLabel);
    p->setPen(sec.label.color.color());
    p->drawText(QRect(x, c.top(), labelWidth, c.height()), Qt::AlignLeft | Qt::AlignVCenter,
                ui::elided(labelFm, row.label, labelWidth));
    x += labelWidth + sec.countGap;
    const QString count = QString::number(row.count);
    const int countWidth = QFontMetrics(m.sectionCount).horizontalAdvance(count);
    p->setFont(m.sectionCount);
    p->setPen(sec.count.color.color());
    p->drawText(QRect(x, c.top(), countWidth, c.height()), Qt::AlignLeft | Qt::AlignVCenter, count);
    x += countWidth + sec.ruleGap;
    // The rule fills what the label and count leave over and is dropped when nothing is left.
    if (x <= c.right())
        p->fillRect(QRect(x, c.top() + (c.height() - theme::metrics::hairline) / 2, c.right() + 1 - x,
                          theme::metrics::hairline),
                    sec.rule.color());
}

// A person: the avatar, the name over the company and title, the relation
// count and the chevron.
void PersonListDelegate::_paintTile(QPainter *p, const PersonListRow &row, const QRect &r, bool hovered) const
{
    const Metrics &m = metrics();
    const theme::PersonTileStyle &tile = _st.tile;
    // Painted from the bottom up: background, then the translucent hover tint, then the border, so
    // that the tint does not colour the line.
    p->fillRect(r, tile.background.color());
    if (hovered)
        p->fillRect(r, _st.list.hover.withOpacity(_st.list.hoverOpacity));
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), theme::metrics::hairline), tile.border.color());
    // Takes off the padding and the border line, the same amounts metrics() added to the height,
    // so the content is centred above the line.
    const QRect c = r.adjusted(tile.padding.left(), tile.padding.top(), -tile.padding.right(),
                               -(tile.padding.bottom() + theme::metrics::hairline));
    const int cy = c.top() + c.height() / 2;
    PersonAvatar::paint(*p, QRectF(c.left(), c.top() + (c.height() - tile.avatar) / 2, tile.avatar, tile.avatar),
                        row.initials(), QColor::fromRgba(row.avatarColor()), m.avatarLetter);
    const int x = c.left() + tile.avatar + tile.avatarGap;

    const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    // right is the free space's right edge and moves left as items are placed. From 360, a chevron
    // of 20 gives 340; a gap of 4 and a count 16 wide give 320; a gap of 4 and a hub icon of 16
    // give 300.
    int right = c.right() + 1 - tile.chevron;
    p->drawPixmap(right, cy - tile.chevron / 2, icon(Chevron, dpr));
    // With no relations both count and hub icon are left out, and the name gets their space.
    if (row.relationCount() > 0) {
        right -= tile.countGap;
        const QString count = QString::number(row.relationCount());
        const int countWidth = QFontMetrics(m.count).horizontalAdvance(count);
        right -= countWidth;
        p->setFont(m.count);
        p->setPen(tile.count.color.color());
        p->drawText(QRect(right, c.top(), countWidth, c.height()), Qt::AlignLeft | Qt::AlignVCenter, count);
        right -= tile.hubGap + tile.hubIcon;
        p->drawPixmap(right, cy - tile.hubIcon / 2, icon(Hub, dpr));
    }

    // Whatever lies between the avatar and the leftmost item on the right goes to the text; with x
    // at 60 and right at 300 that is 240. In a very narrow row it is held at zero.
    const int width = std::max(0, right - x);
    const QFontMetrics nameFm(m.name);
    const QString name = row.name();
    p->setFont(m.name);
    p->setPen(tile.name.color.color());
    if (!row.hasSubtitle) {
        p->drawText(QRect(x, c.top(), width, c.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    ui::elided(nameFm, name, width));
        return;
    }
    // Name and subtitle are centred as one block: in a content height of 40, a block of 20 + 2 +
    // 16 = 38 starts 1 pixel down. The line heights are the ones metrics() used for the tile's
    // height.
    const int block = m.nameHeight + tile.lineGap + m.subtitleHeight;
    const int top = c.top() + (c.height() - block) / 2;
    p->drawText(QRect(x, top, width, m.nameHeight), Qt::AlignLeft | Qt::AlignVCenter, ui::elided(nameFm, name, width));
    p->setFont(m.subtitle);
    p->setPen(tile.subtitle.color.color());
    p->drawText(QRect(x, top + m.nameHeight + tile.lineGap, width, m.subtitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                ui::elided(QFontMetrics(m.subtitle), row.subtitle(), width));
}
