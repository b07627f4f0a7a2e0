#include "widgets/ui_error_view.h"

#include "utils/colors/palette.h"
#include "widgets/scroll_column.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QVBoxLayout>

UiErrorView::UiErrorView(const QString &description, const QString &stack, QWidget *parent)
    : QWidget(parent), _text(QStringLiteral("UI Error:\n") + description + QStringLiteral("\n\n") + stack)
{
    using namespace theme;
    // The scroll area and the text take the surface from this palette.
    QPalette pal = this->palette();
    pal.setColor(QPalette::All, QPalette::Window, palette::surface);
    pal.setColor(QPalette::All, QPalette::Base, palette::surface);
    setPalette(pal);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(_text);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("uiErrorText"));
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setContentsMargins(12, 12, 12, 12);
    label->setFont(theme::font(12));
    theme::setTextColor(label, palette::error);
    layout->addWidget(new ScrollColumn(label, {}, this));
}
