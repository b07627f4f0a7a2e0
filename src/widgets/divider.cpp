#include "widgets/divider.h"

#include "widgets/theme/palette.h"

Divider::Divider(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::HLine);
    setFixedHeight(1);
    setStyleSheet(QStringLiteral("background: %1; border: none;").arg(theme::palette::divider.css()));
}
