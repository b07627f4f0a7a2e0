/*
 * Checks that a very long text is cut to ui::maxShownChars wherever it is taken in or handed out
 * for showing. hugeText() supplies the input and expectCut() judges the result: exact length,
 * unchanged start, ellipsis at the end. The first test calls the cutting functions themselves; the
 * second sends the same text through labels, the page bar, the tool tip and spaced HTML.
 */
#include "utils/colors/palette.h"
#include "widgets/elided_label.h"
#include "widgets/page_app_bar.h"
#include "widgets/plain_tool_tip.h"
#include "widgets/shown_text.h"
#include "widgets/text_label.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTextDocument>

#include <memory>

namespace {

// Fifty times the most a label shows, as a misbehaving server sends a nickname.
const QString &hugeText()
{
    // The repeated piece is two characters long, so 25 * maxShownChars repeats make 50 *
    // maxShownChars characters.
    static const QString text = QStringLiteral("昵称").repeated(25 * ui::maxShownChars);
    return text;
}

void expectCut(const QString &shown, const char *where)
{
    // The ellipsis counts towards the limit, so maxShownChars - 1 characters of the text remain
    // before it.
    EXPECT_EQ(shown.size(), ui::maxShownChars) << where;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("昵称昵称"))) << where;
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << where;
}

}  // namespace

TEST(ShownText, TextsUpToTheLimitStandAndLongerOnesAreCut)
{
    const QString atLimit = QStringLiteral("a").repeated(ui::maxShownChars);
    for (const QString &text : {QString(), QStringLiteral("小爱"), QStringLiteral("第一行\n第二行"), atLimit})
        EXPECT_EQ(ui::shownText(text), text);
    expectCut(ui::shownText(hugeText()), "huge");

    // A cut never leaves half of a character made of two UTF-16 units.
    const QString emoji = QStringLiteral("a").repeated(ui::maxShownChars - 2) + QStringLiteral("😀😀");
    // The input is maxShownChars + 2 units long. Keeping maxShownChars - 1 of them would split the
    // first emoji, so it goes whole and the result is one unit under the limit.
    const QString cut = ui::shownText(emoji);
    EXPECT_EQ(cut, QStringLiteral("a").repeated(ui::maxShownChars - 2) + QChar(0x2026));

    const QString line = ui::elided(QFontMetrics(theme::font(14, QFont::Normal)), hugeText(), 200);
    EXPECT_LT(line.size(), 100);
    EXPECT_TRUE(line.startsWith(QStringLiteral("昵称")));
}

TEST(ShownText, LabelsAndTipsGivenAHugeTextHoldACutText)
{
    ElidedLabel elided(hugeText());
    expectCut(elided.fullText(), "elided label");
    expectCut(elided.text(), "elided label before its first resize");
    elided.resize(300, 40);
    elided.show();
    // Once resized, the shown text is elided to the width as well, while fullText() answers for
    // the length limit alone.
    EXPECT_LT(elided.text().size(), 100);
    ElidedLabel later;
    later.setFullText(hugeText());
    expectCut(later.fullText(), "elided label set later");

    const std::unique_ptr<QLabel> label(textLabel(hugeText(), theme::font(14, QFont::Normal), palette::text));
    expectCut(label->text(), "text label");

    PageAppBar bar(hugeText());
    expectCut(bar.title(), "page title");
    bar.setTitle(QStringLiteral("张三"));
    EXPECT_EQ(bar.title(), QStringLiteral("张三"));
    bar.setTitle(hugeText());
    expectCut(bar.title(), "page title set later");

    expectCut(plainToolTip(hugeText()), "tool tip");
    QTextDocument spaced;
    spaced.setHtml(theme::spacedText(hugeText(), 14, 1.5));
    expectCut(spaced.toPlainText(), "spaced text");
}
