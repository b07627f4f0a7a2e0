/*
 * Supplies small helpers for building and emptying page layouts; created widgets belong to the
 * parent passed in.
 */
#include "screens/money/money_page_parts.h"

#include "screens/money/money_styles.h"
#include "widgets/page_app_bar.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLayout>
#include <QToolButton>

namespace money_parts {

using namespace theme;

QToolButton *addBarAction(PageAppBar *bar, icons::Icon icon, const QString &tooltip, const QString &objectName)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    button->setIcon(icons::icon(icon, palette::text));
    const int iconSize = st::moneyPageParts.barActionIcon;
    button->setIconSize(QSize(iconSize, iconSize));
    button->setCursor(Qt::PointingHandCursor);
    setButtonVariant(button, ButtonVariant::Icon);
    // If the bar has no horizontal layout, the button is still returned as the bar's child but
    // gets no place in a row.
    if (auto *row = qobject_cast<QHBoxLayout *>(bar->layout()))
        row->addWidget(button);
    return button;
}

QFrame *whiteBox(const QString &objectName, QWidget *parent, bool border)
{
    auto *box = new QFrame(parent);
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_StyledBackground);
    theme::setRole(box, border ? theme::Role::Card : theme::Role::FlatCard);
    return box;
}

void clearLayout(QLayout *layout)
{
    // Taking an item shifts the rest down, so index 0 is right until the layout is empty.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Unparenting removes the widget from the page at once, while deleteLater allows a
            // signal handler still running in it to finish.
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            // A nested layout is its own item: it is emptied here and freed by the delete below.
            clearLayout(inner);
        }
        delete item;
    }
}

}  // namespace money_parts
