/*
 * Builds plain-text labels: the style overload resolves font and colour and passes them to the
 * first, which forces Qt::PlainText so that markup in the text shows as typed characters and is
 * not rendered.
 */
#include "widgets/text_label.h"

#include "widgets/shown_text.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QLabel>

QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(ui::shownText(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    theme::setTextColor(label, color);
    return label;
}

QLabel *textLabel(const QString &text, const theme::TextStyle &style, QWidget *parent, qreal scale)
{
    return textLabel(text, theme::font(style, scale), style.color, parent);
}

QLabel *wordWrapped(QLabel *label)
{
    label->setWordWrap(true);
    return label;
}
