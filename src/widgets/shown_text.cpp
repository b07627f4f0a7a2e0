/*
 * Caps a text's length before Qt measures it.
 */
#include "widgets/shown_text.h"

namespace ui {

QString shownText(const QString &text)
{
    if (text.size() <= maxShownChars)
        return text;
    // One place is left for the ellipsis: 4001 characters become 3999 and the mark.
    qsizetype cut = maxShownChars - 1;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

QString elided(const QFontMetrics &metrics, const QString &text, int width, Qt::TextElideMode mode)
{
    return metrics.elidedText(shownText(text), mode, width);
}

}  // namespace ui
