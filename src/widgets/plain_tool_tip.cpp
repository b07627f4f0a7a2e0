#include "widgets/plain_tool_tip.h"

#include "widgets/shown_text.h"

#include <QTextDocument>

QString plainToolTip(const QString &text)
{
    const QString shown = ui::shownText(text);
    if (!Qt::mightBeRichText(shown))
        return shown;
    // pre-wrap keeps the line breaks and runs of spaces the plain text had.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(shown.toHtmlEscaped());
}
