/*
 * Tests the feedback sheet as a user meets it: opened from its row on the profile page, filled in
 * and submitted to a fake server. `openSheet` clicks the row, waits for the dialog and hooks up
 * its notices, and `shownSheet` then tells whether it is still open. Success closes the sheet and
 * leaves a notice, while a refusal keeps the sheet and its text. The tests therefore look at three
 * things together: the open dialog, the recorded notices and the requests the server saw.
 */
#include "screens/me/feedback_sheet.h"
#include "screens/me/profile_menu_row.h"
#include "widgets/async_submit_button.h"
#include "widgets/chip_row.h"
#include "widgets/input_chip.h"

#include "support/dialog_window.h"
#include "support/me_page_fixture.h"
#include "support/settle.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

class FeedbackSheetTest : public MePageFixture {
protected:
    // Returns null when no sheet comes up in time, so callers can assert on it before using it.
    FeedbackSheet *openSheet()
    {
        page->row("feedback")->click();
        FeedbackSheet *sheet = nullptr;
        test::spinUntil([&] { return (sheet = test::openDialog<FeedbackSheet>(nav.get())) != nullptr; });
        // Has to be done for the sheet just opened, so that `bars` also holds the notices shown in
        // it.
        if (sheet)
            recordBars(sheet);
        return sheet;
    }

    // Null once the sheet has closed, which the tests take as the sign of a finished submit.
    FeedbackSheet *shownSheet() const { return test::openDialog<FeedbackSheet>(nav.get()); }
};

}  // namespace

TEST_F(FeedbackSheetTest, SendsTheTrimmedInputAndClosesOnSuccess)
{
    openPage();
    ctx.server.onJson("POST", "/feedback", 200, QJsonObject{{"id", "f1"}, {"status", "received"}});
    // The contact is trimmed, and one made of blanks is sent as an empty string instead of being
    // left out.
    const struct {
        const char *chip;  // "" keeps the default
        const char *contact;
        const char *category;
        const char *sentContact;
    } cases[] = {
        {"", "", "suggestion", ""},
        {"bug", "  me@example.com ", "bug", "me@example.com"},
        {"other", "   ", "other", ""},
    };
    const QStringList labels{"功能建议", "Bug", "其他"};
    for (const auto &c : cases) {
        // Both logs start empty, so `first()` and the single expected notice belong to this case.
        bars.clear();
        ctx.server.clearRequests();
        FeedbackSheet *sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        QStringList shown;
        for (InputChip *chip : sheet->categories()->chips())
            shown << chip->text();
        EXPECT_EQ(shown, labels);
        ASSERT_NE(sheet, nullptr);
        // Every opening starts at "suggestion".
        EXPECT_EQ(sheet->category(), QStringLiteral("suggestion"));
        EXPECT_EQ(sheet->categories()->selectedValues(), QStringList{"suggestion"});
        // An empty `chip` clicks nothing, which tests the category the sheet starts with.
        if (*c.chip) {
            sheet->categories()->chip(QString::fromLatin1(c.chip))->click();
            // A second tap keeps the choice.
            sheet->categories()->chip(QString::fromLatin1(c.chip))->click();
        }
        sheet->contactField()->setText(QString::fromUtf8(c.contact));
        sheet->contentField()->setPlainText(QStringLiteral("  有个建议  "));
        sheet->submitButton()->click();
        ASSERT_TRUE(test::spinUntil([&] { return shownSheet() == nullptr; })) << c.category;
        const QJsonObject body = FakeServer::jsonBody(ctx.server.requestsTo("POST", "/feedback").first());
        EXPECT_EQ(body,
                  (QJsonObject{{"content", "有个建议"},
                               {"category", QString::fromLatin1(c.category)},
                               {"subject", ""},
                               {"contact", QString::fromUtf8(c.sentContact)}}));
        EXPECT_EQ(ctx.server.requestsTo("POST", "/feedback").first().header("Authorization"), QByteArray("Bearer tok"));
        // Awaited apart from the closing, since the thanks may be shown after the sheet has gone.
        ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
        EXPECT_EQ(bars, QStringList{"反馈已提交，感谢您的支持！"});
    }
}

TEST_F(FeedbackSheetTest, BlankContentIsRefusedBeforeAnyRequest)
{
    openPage();
    FeedbackSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // Line breaks and tabs count as blank too, not only spaces.
    sheet->contentField()->setPlainText(QStringLiteral(" \n  \t"));
    sheet->submitButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars, QStringList{"请填写反馈内容"});
    EXPECT_EQ(ctx.server.count("POST", "/feedback"), 0);
    // The same object is still open, so the refusal neither closed nor replaced the sheet.
    EXPECT_EQ(shownSheet(), sheet);
    sheet->dismiss();
}

TEST_F(FeedbackSheetTest, RefusalsKeepTheSheetAndItsInput)
{
    openPage();
    RestReply dropped;
    dropped.drop = true;
    // A reason found under "error" or "detail" follows the prefix. A 401 shows a fixed word
    // instead of its "expired", and server errors without such a text, HTML or other JSON, share
    // one general message.
    const struct {
        RestReply reply;
        const char *bar;
    } cases[] = {
        {RestReply::json(422, R"({"error":"内容太短"})"), "反馈提交失败：内容太短"},
        {RestReply::json(401, R"({"detail":"expired"})"), "反馈提交失败：session_expired"},
        {RestReply::json(500, "<html>oops</html>"), "反馈提交失败：服务暂时不可用，请稍后重试"},
        {RestReply::json(500, R"({"detail":"数据库繁忙"})"), "反馈提交失败：数据库繁忙"},
        {RestReply::json(503, R"({"status":"down"})"), "反馈提交失败：服务暂时不可用，请稍后重试"},
        {dropped, "反馈提交失败：网络连接失败，请检查网络后重试"},
    };
    FeedbackSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->contentField()->setPlainText(QStringLiteral("出错了"));
    for (const auto &c : cases) {
        bars.clear();
        ctx.server.on("POST", "/feedback", c.reply);
        // The count goes on from case to case, so the wait below compares with its value before
        // this click.
        const int before = ctx.server.count("POST", "/feedback");
        sheet->submitButton()->click();
        // Both halves are needed: the count rises as soon as the request arrives, while the button
        // goes on loading until the answer has been handled.
        ASSERT_TRUE(test::spinUntil(
            [&] { return ctx.server.count("POST", "/feedback") > before && !sheet->submitButton()->isLoading(); }));
        EXPECT_TRUE(test::settle());
        EXPECT_EQ(shownSheet(), sheet) << c.bar;
        EXPECT_EQ(sheet->contentField()->toPlainText(), QStringLiteral("出错了"));
        ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); })) << c.bar;
        EXPECT_EQ(bars, QStringList{QString::fromUtf8(c.bar)});
    }
    // A 401 also drops the stored sign-in.
    EXPECT_FALSE(ctx.preferences->getString(AuthProvider::userKey));
    sheet->dismiss();
}

TEST_F(FeedbackSheetTest, ContentStopsAtFiveThousandCharacters)
{
    openPage();
    FeedbackSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // Exactly at the limit: all 5000 characters stay. The two inserted afterwards are cut, so the
    // size does not reach 5002.
    sheet->contentField()->setPlainText(QString(5000, QLatin1Char('a')));
    EXPECT_EQ(sheet->contentField()->toPlainText().size(), 5000);
    EXPECT_EQ(sheet->counter()->text(), QStringLiteral("5000/5000"));
    sheet->contentField()->insertPlainText(QStringLiteral("bc"));
    EXPECT_EQ(sheet->contentField()->toPlainText().size(), 5000);
    ctx.server.onJson("POST", "/feedback", 200, QJsonObject{});
    sheet->submitButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return shownSheet() == nullptr; }));
    // The limit holds for what is sent, not just for what the field shows.
    EXPECT_EQ(FakeServer::jsonBody(ctx.server.requestsTo("POST", "/feedback").first())["content"].toString().size(),
              5000);
}

TEST_F(FeedbackSheetTest, SubmitIsDisabledWhileTheRequestRuns)
{
    openPage();
    RestReply slow = RestReply::json(200, "{}");
    // Keeps the answer away long enough for the second click to fall into the running request.
    slow.delayMs = 150;
    ctx.server.on("POST", "/feedback", slow);
    FeedbackSheet *sheet = openSheet();
    sheet->contentField()->setPlainText(QStringLiteral("一次"));
    sheet->submitButton()->click();
    ASSERT_TRUE(
        test::spinUntil([&] { return ctx.server.count("POST", "/feedback") == 1; }));  // its answer still to come
    // This click must do nothing; the count of 1 at the end proves that it sent no second copy.
    sheet->submitButton()->click();
    EXPECT_FALSE(sheet->submitButton()->isEnabled());
    ASSERT_TRUE(test::spinUntil([&] { return shownSheet() == nullptr; }));
    EXPECT_EQ(ctx.server.count("POST", "/feedback"), 1);
}
