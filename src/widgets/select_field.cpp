/*
 * Lays out an icon, a label over a value, and an arrow or the caller's widget inside one button,
 * and paints the frame behind them. The full value stays in _value, while the value label holds
 * only what fits. Each change of value, hint or width therefore passes through resizeEvent(),
 * which cuts the text again from the full one.
 */
#include "widgets/select_field.h"

#include "widgets/icon_view.h"
#include "widgets/plain_tool_tip.h"
#include "widgets/shown_text.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

SelectField::SelectField(const QString &label, QWidget *parent, const theme::SelectFieldStyle &st)
    : QAbstractButton(parent),
      _st(st),
      _icon(new IconView(QIcon(), st.iconSize, st.iconColor, this)),
      _label(new QLabel(this)),
      _valueLabel(new QLabel(this)),
      _arrow(new IconView(icons::glyph(icons::Icon::ArrowDropDown), st.iconSize, st.iconColor, this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    _row = new QHBoxLayout(this);
    _row->setContentsMargins(st.padding);
    _row->setSpacing(st.spacing);
    // A hidden widget takes no room in the row, so the texts start at the padding until an icon is
    // set.
    _icon->hide();
    _row->addWidget(_icon, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _label->setFont(theme::font(st.label));
    _label->setTextFormat(Qt::PlainText);
    theme::setTextColor(_label, st.label.color);
    _valueLabel->setFont(theme::font(st.value));
    _valueLabel->setTextFormat(Qt::PlainText);
    // Ignored keeps a long value from widening the field; the text is cut to the width the layout
    // gives.
    _valueLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // This stretch and the one below centre the two lines vertically.
    column->addStretch(1);
    column->addWidget(_label);
    column->addWidget(_valueLabel);
    column->addStretch(1);
    _row->addLayout(column, 1);
    _row->addWidget(_arrow, 0, Qt::AlignVCenter);

    // Presses on these children fall through to the button, so the whole frame reacts. A widget
    // from setTrailing() is not among them and gets its own mouse events.
    for (QWidget *w : {static_cast<QWidget *>(_icon), static_cast<QWidget *>(_label),
                       static_cast<QWidget *>(_valueLabel), static_cast<QWidget *>(_arrow)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);

    setLabel(label);
    refreshValue();
}

void SelectField::setLabel(const QString &label)
{
    _label->setText(label);
    setAccessibleName(label);
}

QString SelectField::label() const
{
    return _label->text();
}

void SelectField::setValue(const QString &value)
{
    _value = value;
    refreshValue();
}

QString SelectField::shownText() const
{
    // A value of spaces alone counts as blank here, though value() still returns it as set.
    return _value.trimmed().isEmpty() ? _blank : _value;
}

void SelectField::setBlankText(const QString &text)
{
    _blank = text;
    refreshValue();
}

void SelectField::setLeadingIcon(std::optional<icons::Icon> icon)
{
    _icon->setIcon(icon ? icons::glyph(*icon) : QIcon());
    _icon->setVisible(icon.has_value());
}

void SelectField::setTrailing(QWidget *trailing)
{
    // The QPointer turns null if the widget was destroyed elsewhere, so it is not deleted twice.
    if (_trailing)
        _trailing->deleteLater();
    _trailing = trailing;
    // Passing null brings the arrow back.
    _arrow->setVisible(trailing == nullptr);
    if (trailing) {
        trailing->setParent(this);
        _row->addWidget(trailing, 0, Qt::AlignVCenter);
        trailing->show();
    }
}

void SelectField::refreshValue()
{
    const bool blank = _value.trimmed().isEmpty();
    theme::setTextColor(_valueLabel, blank ? _st.blank : _st.value.color);
    // The tip carries the value because the line may show only its start; the hint needs none.
    _valueLabel->setToolTip(blank ? QString() : plainToolTip(_value));
    // The handler ignores its event, so null is enough to run the cut again.
    resizeEvent(nullptr);
}

QSize SelectField::sizeHint() const
{
    return {_st.width, _st.height};
}

QSize SelectField::minimumSizeHint() const
{
    return {_st.minWidth, _st.height};
}

void SelectField::resizeEvent(QResizeEvent *)
{
    // One line, cut with an ellipsis.
    const int width = qMax(0, _valueLabel->width());
    // A label without a width yet is cut to unlaidWidth.
    _valueLabel->setText(ui::elided(_valueLabel->fontMetrics(), shownText(), width > 0 ? width : _st.unlaidWidth));
}

void SelectField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    const qreal w = focused ? _st.focusOutline : _st.outline;
    p.setPen(QPen(focused ? _st.focusBorder.color() : _st.border.color(), w));
    p.setBrush(isDown() ? _st.pressed.withOpacity(_st.pressedOpacity) : _st.fill.color());
    // The pen straddles its path, so half its width is taken off each side: a focus outline of 2
    // moves the path in by 1 and stays inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), _st.radius, _st.radius);
}
