/*
 * Shows an error's description and stack as selectable text in a scrolling column. The constructor
 * joins them once, as a title line, the description, a blank line and the stack, and keeps the
 * result for text().
 */
#include "widgets/ui_error_view.h"

#include "widgets/scroll_column.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QVBoxLayout>

UiErrorView::UiErrorView(const QString &description, const QString &stack, QWidget *parent,
                         const theme::UiErrorViewStyle &st)
    : QWidget(parent), _text(QStringLiteral("UI Error:\n") + description + QStringLiteral("\n\n") + stack)
{
    // The scroll area and the text take the background from this palette.
    QPalette pal = this->palette();
    pal.setColor(QPalette::All, QPalette::Window, st.background);
    pal.setColor(QPalette::All, QPalette::Base, st.background);
    setPalette(pal);
    // Without this a plain child widget would not paint its palette's background.
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(_text);
    // Keeps a stack entry such as vector<int> from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("uiErrorText"));
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setContentsMargins(st.padding, st.padding, st.padding, st.padding);
    label->setFont(theme::font(st.text));
    theme::setTextColor(label, st.text.color);
    layout->addWidget(new ScrollColumn(label, {}, this));
}
