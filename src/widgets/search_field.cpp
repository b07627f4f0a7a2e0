/*
 * Builds a line edit with a search icon and, on request, a clear action whose visibility follows
 * the text.
 */
#include "widgets/search_field.h"

#include "utils/colors/palette.h"
#include "widgets/theme/icons.h"

#include <QAction>

SearchField::SearchField(const QString &placeholder, Clear clear, QWidget *parent) : QLineEdit(parent)
{
    using namespace theme;
    setPlaceholderText(placeholder);
    addAction(icons::icon(icons::Icon::Search, palette::textSecondary), QLineEdit::LeadingPosition);
    if (clear == Clear::None)
        return;
    _clear = addAction(icons::icon(icons::Icon::Close, palette::textSecondary), QLineEdit::TrailingPosition);
    _clear->setObjectName(QStringLiteral("clearSearch"));
    _clear->setToolTip(QStringLiteral("清除"));
    // The field starts empty, so the action waits for the first textChanged.
    _clear->setVisible(false);
    connect(_clear, &QAction::triggered, this, &QLineEdit::clear);
    // textChanged also fires for setText, so text set from code shows the action too.
    connect(this, &QLineEdit::textChanged, _clear,
            [action = _clear](const QString &text) { action->setVisible(!text.isEmpty()); });
}
