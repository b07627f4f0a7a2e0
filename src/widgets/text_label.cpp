#include "widgets/text_label.h"

#include "widgets/theme/palette.h"

#include <QLabel>

QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color:%1;background:transparent").arg(theme::ColorToken::cssOf(color)));
    return label;
}
