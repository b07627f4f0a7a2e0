#pragma once

#include <QLabel>
#include <QTextDocument>

namespace test {

// The text a label shows, read from what it paints: a label that shows rich
// (or selectable) text lays it out in a text document of its own, which it
// keeps as a child; any other label paints its text as it stands. Markup in a
// plain-text label therefore comes back as written, and a rich-text label
// gives the text its markup renders.
inline QString shownText(const QLabel *label)
{
    label->sizeHint();  // lays the text out
    if (const auto *document = label->findChild<QTextDocument *>())
        return document->toPlainText();
    return label->text();
}

}  // namespace test
