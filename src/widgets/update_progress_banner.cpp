/*
 * Starts hidden and asks for 40 pixels of height while visible.
 */
#include "widgets/update_progress_banner.h"

UpdateProgressBanner::UpdateProgressBanner(QWidget *parent) : QWidget(parent)
{
    hide();
}

QSize UpdateProgressBanner::sizeHint() const
{
    return {0, isVisible() ? 40 : 0};
}
