/*
 * Lets the base class paint the combo box, then draws its own arrow icon over the room the style
 * reserves, faded when disabled.
 */
#include "widgets/field_combo_box.h"

#include "widgets/field_combo_box_style.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"

#include <QPainter>
#include <QStyleOptionComboBox>

namespace {

const theme::FieldComboBoxStyle &kSt = st::fieldComboBox;

}  // namespace

FieldComboBox::FieldComboBox(QWidget *parent) : QComboBox(parent)
{
    // The rule keeps the arrow's room and gives it no face of its own.
    theme::setRole(this, theme::Role::FieldCombo);
}

void FieldComboBox::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect room = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    // QRect::center() rounds down for even sizes, hence the + 1. In a room 28 wide from x = 0 the
    // centre is 13, so the arrow starts at 13 - 10 + 1 = 4 and leaves 4 on both sides.
    const QRect arrow(room.center().x() - kSt.arrowSize / 2 + 1, room.center().y() - kSt.arrowSize / 2 + 1,
                      kSt.arrowSize, kSt.arrowSize);
    QPainter p(this);
    icons::icon(icons::Icon::ArrowDropDown,
                isEnabled() ? kSt.arrowColor.color() : kSt.arrowColor.withOpacity(kSt.disabledOpacity))
        .paint(&p, arrow);
}
