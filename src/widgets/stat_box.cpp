/*
 * Builds a box of two stacked plain-text labels in one colour over a rounded tint of that colour;
 * the labels themselves hold the texts, so the setter and getters go straight to them.
 */
#include "widgets/stat_box.h"

#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// Keeps `st` by reference, so a style passed in must outlive the box.
StatBox::StatBox(const QString &label, const QString &value, const QColor &color, QWidget *parent,
                 const theme::StatBoxStyle &st)
    : QWidget(parent), _st(st), _color(color)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(st.padding);
    layout->setSpacing(st.gap);
    _label = new QLabel(label, this);
    _label->setTextFormat(Qt::PlainText);
    _label->setFont(theme::font(st.labelSize));
    _value = new QLabel(value, this);
    _value->setTextFormat(Qt::PlainText);
    _value->setFont(theme::font(st.valueSize, QFont::Bold));
    for (QLabel *l : {_label, _value}) {
        l->setTextFormat(Qt::PlainText);
        theme::setTextColor(l, color);
        layout->addWidget(l);
    }
}

void StatBox::setValue(const QString &value)
{
    _value->setText(value);
}

QString StatBox::label() const
{
    return _label->text();
}

QString StatBox::value() const
{
    return _value->text();
}

void StatBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor tint = _color;
    // Scales the colour's own alpha instead of replacing it: an alpha of 0.5 with the default tint
    // opacity of 0.06 paints at 0.03.
    tint.setAlphaF(_color.alphaF() * _st.tintOpacity);
    p.setBrush(tint);
    p.drawRoundedRect(rect(), _st.radius, _st.radius);
}
