#include "widgets/plain_tool_tip.h"

#include <gtest/gtest.h>

#include <QTextDocument>

namespace {

// What a tip shows, decided the way Qt's tip label decides it.
QString shown(const QString &tip)
{
    QTextDocument document;
    if (Qt::mightBeRichText(tip))
        document.setHtml(tip);
    else
        document.setPlainText(tip);
    return document.toPlainText();
}

TEST(PlainToolTip, ShowsTheTextAsWritten)
{
    const QString cases[] = {
        QStringLiteral("<b>加粗</b><img src=\"http://127.0.0.1/x.png\">"),
        QStringLiteral("<a href=\"x\">链接</a> &amp; 更多"),
        QStringLiteral("<p>第一行\n第二行   三个空格</p>"),
        QStringLiteral("a < b > c"),
        QStringLiteral("张三"),
        QString(),
    };
    for (const QString &text : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(shown(plainToolTip(text)), text);
    }
    // Markup shown as given is what the wrapping prevents.
    EXPECT_NE(shown(cases[0]), cases[0]);
}

TEST(PlainToolTip, LeavesTextWithoutMarkupUnchanged)
{
    EXPECT_EQ(plainToolTip(QStringLiteral("周末一起打球")), QStringLiteral("周末一起打球"));
    EXPECT_TRUE(plainToolTip(QString()).isEmpty());
}

}  // namespace
