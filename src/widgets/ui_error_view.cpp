#include "widgets/ui_error_view.h"

#include "widgets/theme/palette.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

UiErrorView::UiErrorView(const QString &description, const QString &stack, QWidget *parent)
    : QWidget(parent), _text(QStringLiteral("UI Error:\n") + description + QStringLiteral("\n\n") + stack)
{
    using namespace theme;
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("background: %1;").arg(palette::surface.css()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *label = new QLabel(_text);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("uiErrorText"));
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setContentsMargins(12, 12, 12, 12);
    label->setFont(theme::font(12));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(palette::error.css()));
    scroll->setWidget(label);
    layout->addWidget(scroll);
}
