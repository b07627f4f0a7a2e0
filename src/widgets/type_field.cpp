/*
 * Builds an outlined drop-down with an optional prefix icon and label, and an icon button beside
 * the frame. The rows of the combo box match _options by index, so setOptions() refills them
 * through rebuild(), which ends in selectValue() to find the row of the wanted value. A user's
 * choice goes the other way: the activated row gives the option, whose value is stored and sent
 * out with changed. Focus changes of the combo box reach the frame's outline through the event
 * filter.
 */
#include "widgets/type_field.h"

#include "widgets/icon_view.h"
#include "widgets/shown_text.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The input frame: fill and outline, blue while its drop-down has the focus.
class FieldFrame : public QWidget {
public:
    // Keeps a reference to the style, which must outlive the frame; st::typeField does.
    FieldFrame(const theme::TypeFieldStyle &st, QWidget *parent) : QWidget(parent), _st(st) {}
    void setFocused(bool focused)
    {
        _focused = focused;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = _focused ? _st.focusOutline : _st.outline;
        p.setPen(QPen(_focused ? _st.focusBorder.color() : _st.border.color(), w));
        p.setBrush(_st.fill.color());
        // A pen is centred on its path, so the rectangle shrinks by half the pen width on each
        // side to keep the outline inside the widget: 1 for the focus outline of 2, and 0.5 for
        // the normal one of 1.
        p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), _st.radius, _st.radius);
    }

private:
    const theme::TypeFieldStyle &_st;
    bool _focused = false;
};

// A frameless drop-down that cuts a long label with an ellipsis and shows the
// hint while nothing is selected.
class FlatComboBox : public QComboBox {
public:
    FlatComboBox(const theme::TypeFieldStyle &st, QWidget *parent) : QComboBox(parent), _st(st)
    {
        // The width hint follows a minimum of four characters plus the icon instead of the longest
        // label, so a long option can't widen the field; the layout stretches it from there.
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        setMinimumContentsLength(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setIconSize(QSize(st.optionIconSize, st.optionIconSize));
        theme::setRole(this, theme::Role::FlatCombo);
    }

protected:
    // Paints the whole control without the base class, so the icon, hint, text and arrow appear
    // only as drawn here. The text gets what the arrow and its gap leave on the right.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int arrow = _st.arrowSize;
        QRect area = rect().adjusted(0, 0, -arrow - _st.arrowGap, 0);
        const bool none = currentIndex() < 0;
        if (!none && !itemIcon(currentIndex()).isNull()) {
            // Centres the icon: at a height of 22 an icon of 18 starts at y = 2.
            const int y = (height() - _st.optionIconSize) / 2;
            itemIcon(currentIndex()).paint(&p, QRect(area.left(), y, _st.optionIconSize, _st.optionIconSize));
            // Moves only the left edge, so the width that the text is cut to shrinks by the icon
            // and its gap.
            area.setLeft(area.left() + _st.optionIconSize + _st.optionIconGap);
        }
        const QString text = none ? placeholderText() : currentText();
        p.setFont(font());
        p.setPen(none ? _st.hint.color() : _st.value.color.color());
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, ui::elided(fontMetrics(), text, area.width()));
        const QRect arrowRect(width() - arrow, (height() - arrow) / 2, arrow, arrow);
        icons::icon(icons::Icon::ArrowDropDown, _st.arrowColor).paint(&p, arrowRect);
    }

private:
    const theme::TypeFieldStyle &_st;
};

}  // namespace

TypeField::TypeField(QWidget *parent) : QWidget(parent), _st(st::typeField)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(_st.actionGap);

    auto *frame = new FieldFrame(_st, this);
    _frame = frame;
    frame->setFixedHeight(_st.height);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *inner = new QHBoxLayout(frame);
    inner->setContentsMargins(_st.padding);
    inner->setSpacing(_st.spacing);
    _prefix = new IconView(QIcon(), _st.prefixIconSize, _st.prefixIconColor, frame);
    _prefix->hide();
    inner->addWidget(_prefix, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    _label = new QLabel(frame);
    _label->setTextFormat(Qt::PlainText);
    _label->setFont(theme::font(_st.label));
    theme::setTextColor(_label, _st.label.color);
    _label->hide();
    column->addStretch(1);
    column->addWidget(_label);
    _combo = new FlatComboBox(_st, frame);
    _combo->setFont(theme::font(_st.value));
    column->addWidget(_combo);
    column->addStretch(1);
    inner->addLayout(column, 1);
    row->addWidget(frame, 1, Qt::AlignTop);

    _action = new QToolButton(this);
    _action->setProperty("variant", QStringLiteral("icon"));
    _action->setIconSize(QSize(_st.actionIconSize, _st.actionIconSize));
    _action->setCursor(Qt::PointingHandCursor);
    _action->hide();
    row->addWidget(_action, 0, Qt::AlignTop);
    // The button stands level with the middle of the frame.
    _action->setFixedSize(_st.actionWidth, _st.height);

    // The filter casts _frame to FieldFrame, so _frame must stay the one created above.
    _combo->installEventFilter(this);
    // activated comes from the user's choice and not from setCurrentIndex(), so setValue() sends
    // no changed. It also comes when the selected row is picked again, so changed can repeat a
    // value.
    connect(_combo, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= _options.size())
            return;
        // Stored so that a later setOptions() selects the same choice again.
        _value = _options.at(index).value;
        Q_EMIT changed(_options.at(index).value);
    });
    connect(_action, &QToolButton::clicked, this, &TypeField::actionTriggered);
}

void TypeField::setOptions(const QList<TypeOption> &options)
{
    _options = options;
    rebuild();
}

void TypeField::setValue(const std::optional<QString> &value)
{
    // Kept even if no option carries it yet: setting "b" before the options selects nothing, and a
    // later setOptions() with "b" selects its row.
    _value = value;
    selectValue();
}

std::optional<QString> TypeField::value() const
{
    // Read from the selected row and not from _value, so a wanted value without an option gives
    // none.
    const int index = _combo->currentIndex();
    if (index < 0 || index >= _options.size())
        return std::nullopt;
    return _options.at(index).value;
}

void TypeField::setLabel(const QString &label)
{
    _label->setText(label);
    _label->setVisible(!label.isEmpty());
}

void TypeField::setIcon(const QIcon &icon)
{
    _prefix->setIcon(icon);
    _prefix->setVisible(!icon.isNull());
}

void TypeField::setHint(const QString &hint)
{
    _combo->setPlaceholderText(hint);
    _combo->update();
}

// The button stays hidden from the constructor until this call shows it.
void TypeField::setAction(const QIcon &icon, const QString &tooltip)
{
    _action->setIcon(QIcon(icons::tinted(icon, _st.actionIconColor, _st.actionIconSize, devicePixelRatioF())));
    _action->setToolTip(tooltip);
    _action->setVisible(true);
}

void TypeField::rebuild()
{
    // clear() and adding rows can change the current index for a moment; the block keeps that from
    // listeners on comboBox(). The second blocker in selectValue() restores the blocked state it
    // found, so nesting them is fine.
    const QSignalBlocker block(_combo);
    _combo->clear();
    for (const TypeOption &option : _options) {
        if (option.icon.isNull()) {
            _combo->addItem(option.label);
        } else {
            // The option's own colour wins over the style's.
            const QColor color = option.color.value_or(_st.optionIconColor.color());
            _combo->addItem(QIcon(icons::tinted(option.icon, color, _st.optionIconSize, devicePixelRatioF())),
                            option.label);
        }
    }
    selectValue();
}

void TypeField::selectValue()
{
    // Stays -1, which clears the selection and brings up the hint, when no value is set or no
    // option matches. Of duplicates the first wins: for "b" among a, b, b the index is 1.
    int index = -1;
    if (_value) {
        for (int i = 0; i < _options.size(); ++i) {
            if (_options.at(i).value == *_value) {
                index = i;
                break;
            }
        }
    }
    const QSignalBlocker block(_combo);
    _combo->setCurrentIndex(index);
    _combo->update();
}

bool TypeField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _combo && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        static_cast<FieldFrame *>(_frame)->setFocused(event->type() == QEvent::FocusIn);
    return QWidget::eventFilter(watched, event);
}
