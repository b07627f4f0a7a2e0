#pragma once

#include "widgets/theme/icons.h"

#include <QString>

class PageAppBar;
class QFrame;
class QLayout;
class QToolButton;
class QWidget;

// Small pieces the money pages share.
namespace money_parts {

// An icon button at the end of a page's top bar.
QToolButton *addBarAction(PageAppBar *bar, icons::Icon icon, const QString &tooltip, const QString &objectName);
// A white rounded box with a thin border (named so its style sheet reaches only it).
QFrame *whiteBox(const QString &objectName, QWidget *parent, bool border = true);
// Removes and deletes every item of a layout.
void clearLayout(QLayout *layout);

}  // namespace money_parts
