/*
 * Tests the dialog that deletes an account after a texted code and a second confirmation. A test
 * opens the dialog over the profile page, asks for a code or types one, and then accepts or
 * cancels the decision dialog that appears on top. Only a confirmed six-digit code may reach the
 * server. A refusal leaves the dialog open and the user signed in, while success accepts the
 * dialog and signs out. Messages are collected in the fixture's bars, and the countdown moves on
 * through its timers.
 */
#include "screens/me/delete_account_verify_dialog.h"
#include "widgets/decision_dialog.h"

#include "support/dialog_window.h"
#include "support/me_page_fixture.h"
#include "support/settle.h"
#include "support/shown_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class DeleteAccountVerifyDialogTest : public MePageFixture {
protected:
    // Signs in and opens the page on the first call only, so a test may do both itself beforehand
    // or call this several times. The dialog deletes itself on closing, so the returned pointer
    // must not be used after close().
    DeleteAccountVerifyDialog *open(const QString &phone)
    {
        if (!nav) {
            signIn();
            openPage();
        }
        auto *dialog = new DeleteAccountVerifyDialog(page, stores->auth(), phone);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // QDialog::open() returns at once, unlike exec(), so the test can go on to click inside
        // the dialog.
        dialog->open();
        recordBars(dialog);
        return dialog;
    }

    // Waits for the confirmation above the given dialog and returns null if none turns up in time.
    DecisionDialog *confirmOver(QWidget *dialog)
    {
        DecisionDialog *confirm = nullptr;
        test::spinUntil([&] { return (confirm = test::openDialog<DecisionDialog>(dialog)) != nullptr; });
        return confirm;
    }
};

}  // namespace

TEST_F(DeleteAccountVerifyDialogTest, ShowsThePhoneMasked)
{
    // Only the number with eleven characters is masked, keeping the first three and last four.
    // Those with eight and twelve are shown whole.
    const struct {
        const char *phone;
        const char *shown;
    } cases[] = {
        {"13812345678", "138****5678"},
        {"12345678", "12345678"},
        {"138123456789", "138123456789"},
    };
    for (const auto &c : cases) {
        DeleteAccountVerifyDialog *dialog = open(QString::fromLatin1(c.phone));
        EXPECT_EQ(dialog->phoneLabel()->text(), QStringLiteral("已绑定手机号：") + QString::fromLatin1(c.shown));
        dialog->close();
    }
}

TEST_F(DeleteAccountVerifyDialogTest, CodeFieldTakesSixDigitsOnly)
{
    DeleteAccountVerifyDialog *dialog = open("13812345678");
    // The keys arrive one by one, as from a user: the letter is dropped, 1 to 6 fill the field,
    // and 7 to 9 find no room.
    QTest::keyClicks(dialog->codeField(), QStringLiteral("12a3456789"));
    EXPECT_EQ(dialog->codeField()->text(), QStringLiteral("123456"));
    dialog->close();
}

TEST_F(DeleteAccountVerifyDialogTest, WrongLengthAndCancelledConfirmationSendNothing)
{
    DeleteAccountVerifyDialog *dialog = open("13812345678");
    dialog->codeField()->setText("12345");
    dialog->verifyButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars, QStringList{"请输入 6 位验证码"});
    // Five digits must be stopped before the confirmation, not after it.
    EXPECT_EQ(test::openDialog<DecisionDialog>(dialog), nullptr);

    dialog->codeField()->setText("123456");
    dialog->verifyButton()->click();
    DecisionDialog *confirm = confirmOver(dialog);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("确认注销"));
    EXPECT_EQ(confirm->findChild<QLabel *>("dialogContent")->text(), DeleteAccountVerifyDialog::warningText);
    confirm->cancelButton()->click();
    // Gives a request sent by mistake time to arrive, since a count of 0 taken straight after the
    // click would prove little.
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(ctx.server.count("DELETE", "/auth/me"), 0);
    EXPECT_TRUE(dialog->isVisible());
    // The code stays in the field after cancelling, so the user can verify again without asking
    // for another.
    EXPECT_EQ(dialog->codeField()->text(), QStringLiteral("123456"));
    EXPECT_FALSE(dialog->isBusy());
    dialog->close();
}

TEST_F(DeleteAccountVerifyDialogTest, CodeRequestCountsDownAndAFreshDialogStartsIdle)
{
    RestReply slow = RestReply::json(200, R"({"sent":true,"code":"654321"})");
    // The delay keeps the request pending long enough for the busy state to be seen.
    slow.delayMs = 100;
    signIn();
    openPage();
    ctx.server.on("POST", "/auth/sms/send", slow);
    DeleteAccountVerifyDialog *dialog = open("13812345678");
    EXPECT_EQ(dialog->codeButton()->text(), QStringLiteral("获取验证码"));
    dialog->codeButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return dialog->isBusy(); }));
    EXPECT_FALSE(dialog->codeButton()->isEnabled());
    EXPECT_FALSE(dialog->verifyButton()->isEnabled());
    ASSERT_TRUE(test::spinUntil([&] { return dialog->countdown() > 0; }));
    // Once the code is sent the two buttons part ways: verifying is possible again, while asking
    // for another code has to wait for the countdown.
    EXPECT_FALSE(dialog->isBusy());
    EXPECT_FALSE(dialog->codeButton()->isEnabled());
    EXPECT_TRUE(dialog->verifyButton()->isEnabled());
    EXPECT_EQ(dialog->codeButton()->text(), QStringLiteral("%1 s").arg(dialog->countdown()));
    // Ten ticks off the starting 60 leave 50.
    timers->advance(10 * DeleteAccountVerifyDialog::countdownTickMs);
    EXPECT_EQ(dialog->codeButton()->text(), QStringLiteral("50 s"));
    EXPECT_FALSE(dialog->codeButton()->isEnabled());
    // The echoed code is shown under the field, not filled in.
    ASSERT_NE(dialog->findChild<QWidget *>("debugNotice"), nullptr);
    EXPECT_TRUE(dialog->findChild<QWidget *>("debugNotice")->isVisible());
    EXPECT_EQ(test::shownText(dialog->findChild<QLabel *>("debugCodeText")), QStringLiteral("调试验证码：654321"));
    EXPECT_TRUE(dialog->codeField()->text().isEmpty());
    const RestRequest sent = ctx.server.requestsTo("POST", "/auth/sms/send").first();
    EXPECT_EQ(FakeServer::jsonBody(sent), (QJsonObject{{"phone", "13812345678"}, {"purpose", "login"}}));

    // Closed during the countdown: the next dialog starts idle.
    dialog->close();
    dialog = open("13812345678");
    // The countdown belongs to a single dialog, so closing one must not leave the next one locked.
    EXPECT_EQ(dialog->countdown(), 0);
    EXPECT_TRUE(dialog->codeButton()->isEnabled());
    EXPECT_EQ(dialog->codeButton()->text(), QStringLiteral("获取验证码"));

    dialog->close();
    dialog = open("13812345678");
    EXPECT_FALSE(dialog->findChild<QWidget *>("debugNotice")->isVisible());
    // This reply carries no code, so the notice has to stay hidden although the countdown starts
    // as before.
    ctx.server.onJson("POST", "/auth/sms/send", 200, QJsonObject{{"sent", true}});
    dialog->codeButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return dialog->countdown() > 0; }));
    EXPECT_FALSE(dialog->findChild<QWidget *>("debugNotice")->isVisible());
    // All 60 ticks in one go take the countdown to 0, which frees the button and restores its
    // text.
    timers->advance(60 * DeleteAccountVerifyDialog::countdownTickMs);
    EXPECT_EQ(dialog->countdown(), 0);
    EXPECT_TRUE(dialog->codeButton()->isEnabled());
    EXPECT_EQ(dialog->codeButton()->text(), QStringLiteral("获取验证码"));
    dialog->close();
}

TEST_F(DeleteAccountVerifyDialogTest, RefusedCodeRequestStartsNoCountdown)
{
    signIn();
    openPage();
    ctx.server.onJson("POST", "/auth/sms/send", 429, QJsonObject{{"detail", "请求过于频繁"}});
    DeleteAccountVerifyDialog *dialog = open("13812345678");
    dialog->codeButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars, QStringList{"请求过于频繁"});
    // No code went out, so the user may ask again at once.
    EXPECT_EQ(dialog->countdown(), 0);
    EXPECT_TRUE(dialog->codeButton()->isEnabled());
    dialog->close();
}

TEST_F(DeleteAccountVerifyDialogTest, RefusedCodeKeepsTheDialogOpen)
{
    const struct {
        QJsonObject body;
        const char *bar;
    } cases[] = {
        {QJsonObject{{"detail", "验证码错误或已过期"}}, "验证码错误或已过期"},
        // Without a detail the status text stands in.
        {QJsonObject{}, "输入内容有误，请检查后重试"},
    };
    // One dialog serves both rounds, which also shows that it still works after a refusal.
    DeleteAccountVerifyDialog *dialog = open("13812345678");
    for (const auto &c : cases) {
        // Without this the wait below would end at once on the bar of the round before.
        bars.clear();
        ctx.server.onJson("DELETE", "/auth/me", 400, c.body);
        dialog->codeField()->setText("000000");
        dialog->verifyButton()->click();
        confirmOver(dialog)->confirmButton()->click();
        ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
        EXPECT_EQ(bars, QStringList{QString::fromUtf8(c.bar)});
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->isBusy());
        EXPECT_EQ(dialog->codeField()->text(), QStringLiteral("000000"));
        EXPECT_TRUE(stores->auth().isSignedIn());
    }
    dialog->close();
}

TEST_F(DeleteAccountVerifyDialogTest, SuccessAcceptsAndSignsOut)
{
    DeleteAccountVerifyDialog *dialog = open("13812345678");
    bool accepted = false;
    // The dialog is deleted once it closes, so acceptance is recorded in a local flag instead of
    // being read from the dialog afterwards.
    QObject::connect(dialog, &QDialog::accepted, [&] { accepted = true; });
    ctx.server.onJson("DELETE", "/auth/me", 200, QJsonObject{});
    dialog->codeField()->setText(" 123456");
    dialog->codeField()->setText("123456");
    dialog->verifyButton()->click();
    confirmOver(dialog)->confirmButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return accepted; }));
    EXPECT_TRUE(test::settle());
    // Both the token and the user have to be gone, and no bar is shown for a successful deletion.
    EXPECT_FALSE(stores->auth().token());
    EXPECT_FALSE(stores->auth().user());
    EXPECT_TRUE(bars.isEmpty());
}
