/*
 * Builds a bottom sheet of self-painted option rows and hands back the value of the row that was
 * clicked. The constructor makes one row per option and ties its click to finish() with that
 * option's value; pick() waits in a coroutine for this result. When shown, the sheet scrolls its
 * selected row into view. Rows keep a reference to the style, so a style passed in must outlive
 * them.
 */
#include "widgets/option_sheet.h"

#include "widgets/shown_text.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QEnterEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

OptionRow::OptionRow(const TypeOption &option, bool selected, QWidget *parent, const theme::OptionSheetStyle &st)
    : QAbstractButton(parent), _st(st), _option(option), _selected(selected)
{
    setText(option.label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(theme::font(selected ? st.selectedLabel : st.label, ui::fontScale(parent)));
    setAccessibleName(option.label);
}

QSize OptionRow::sizeHint() const
{
    // A null icon takes neither width nor gap, and paintEvent() starts the label at the same
    // place.
    const int icon = _option.icon.isNull() ? 0 : _st.iconSize + _st.iconGap;
    // Room for the check is counted for unselected rows too, so a row's selection changes its
    // width only through the label font.
    const int w = _st.rowPadding.left() + icon + fontMetrics().horizontalAdvance(_option.label) + _st.iconGap
        + _st.checkSize + _st.rowPadding.right();
    return QSize(w, qMax(_st.rowHeight, fontMetrics().height() + _st.rowTextRoom));
}

void OptionRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    if (_selected || _hovered || theme::hasKeyboardFocus(this)) {
        p.setPen(Qt::NoPen);
        // Selection wins over hover and focus, so a selected row looks the same under the pointer.
        p.setBrush(_selected ? _st.selectedFill.color() : _st.hover.withOpacity(_st.hoverOpacity));
        p.drawRoundedRect(box, _st.rowRadius, _st.rowRadius);
    }
    int x = _st.rowPadding.left();
    if (!_option.icon.isNull()) {
        const QColor c = _option.color.value_or(_st.iconColor.color());
        const int y = (height() - _st.iconSize) / 2;
        p.drawPixmap(x, y, icons::tinted(_option.icon, c, _st.iconSize, devicePixelRatioF()));
        x += _st.iconSize + _st.iconGap;
    }
    const int right = width() - _st.rowPadding.right() - _st.checkSize - _st.iconGap;
    // A row narrower than its padding and check would give a negative width, so it is held at 0.
    const QRect textRect(x, 0, qMax(0, right - x), height());
    p.setFont(font());
    p.setPen((_selected ? _st.selectedLabel.color : _st.label.color).color());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, ui::elided(fontMetrics(), _option.label, textRect.width()));
    if (_selected) {
        const int y = (height() - _st.checkSize) / 2;
        p.drawPixmap(width() - _st.rowPadding.right() - _st.checkSize, y,
                     icons::tinted(icons::glyph(icons::Icon::Check), _st.check, _st.checkSize, devicePixelRatioF()));
    }
}

void OptionRow::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void OptionRow::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

OptionSheet::OptionSheet(QWidget *context, const QString &title, const QList<TypeOption> &options,
                         const std::optional<QString> &current, const theme::OptionSheetStyle &st)
    : BottomSheet(context, title)
{
    for (const TypeOption &option : options) {
        // Without a current value no row is selected. Options that share the current value are all
        // checked, and showEvent() scrolls to the first.
        auto *row = new OptionRow(option, current && option.value == *current, contentWidget(), st);
        content()->addWidget(row);
        _rows << row;
        // The click comes after the constructor has returned, when the caller's list may be gone,
        // so the lambda keeps its own copy.
        const QString value = option.value;
        connect(row, &QAbstractButton::clicked, this, [this, value] { finish(value); });
    }
    content()->addStretch(1);
}

void OptionSheet::showEvent(QShowEvent *event)
{
    BottomSheet::showEvent(event);
    // Long lists open with the current choice in view.
    for (OptionRow *row : _rows) {
        if (row->isSelected()) {
            QPointer<OptionRow> target(row);
            // Waits for the next turn of the event loop, since the rows may not be laid out yet
            // during the show event. The margin of one row height keeps a neighbour in view as
            // well.
            QTimer::singleShot(0, this, [this, target] {
                if (target)
                    scrollArea()->ensureWidgetVisible(target, 0, target->height());
            });
            break;
        }
    }
}

QCoro::Task<std::optional<QString>> OptionSheet::pick(QWidget *context, QString title, QList<TypeOption> options,
                                                      std::optional<QString> current)
{
    auto *sheet = new OptionSheet(context, title, options, current);
    const std::optional<QString> chosen = co_await BottomSheet::runAs<QString>(sheet);
    co_return chosen;
}
