#include "widgets/field_combo_box.h"

#include "widgets/field_combo_box_style.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"

#include <QPainter>
#include <QStyleOptionComboBox>

FieldComboBox::FieldComboBox(QWidget *parent) : QComboBox(parent)
{
    // The rule keeps the arrow's room and gives it no face of its own.
    theme::setRole(this, theme::Role::FieldCombo);
}

void FieldComboBox::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    const theme::FieldComboBoxStyle &st = st::fieldComboBox;
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect room = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    const QRect arrow(room.center().x() - st.arrowSize / 2 + 1, room.center().y() - st.arrowSize / 2 + 1, st.arrowSize,
                      st.arrowSize);
    QPainter p(this);
    icons::icon(icons::Icon::ArrowDropDown,
                isEnabled() ? st.arrowColor.color() : st.arrowColor.withOpacity(st.disabledOpacity))
        .paint(&p, arrow);
}
