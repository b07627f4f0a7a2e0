/*
 * Drives the download dialog, the notice dialog and the progress banner against a local DevServer
 * whose installer download advances only when a test releases bytes. The fixture opens dialogs
 * through showUpdateDialog, and the tests then spin the event loop until the wanted state appears
 * and compare titles, status text and visible buttons. Dialog and banner meet in the state of the
 * DownloadService: a visible dialog hides the banner, and closing the dialog during a download
 * brings it back. Installing ends in a fake launcher and an exit counter, so a hand-over can be
 * observed without leaving the test process. The banner tests at the end need no server and set
 * that shared state directly.
 */
#include "models/pending_update.h"
#include "platform/linux_code_signature_verifier.h"
#include "platform/platform.h"
#include "providers/update_provider.h"
#include "screens/update/download_dialog.h"
#include "screens/update/update_notice_dialog.h"
#include "screens/update/update_progress_banner.h"
#include "services/download_service.h"
#include "services/update_service.h"
#include "widgets/layer_stack.h"
#include "widgets/linear_progress.h"
#include "widgets/toast_host.h"

#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/qt_printers.h"
#include "support/settle.h"
#include "support/update_hand_over_fixture.h"

#include "dev_server.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Adds a server, a host window and one tracked dialog to the base fixture, which supplies the
// download service, the update folder, the verifier, the launcher and the exit count. Tests act on
// the dialog by object name, so renaming a child widget breaks them at run time, not at compile
// time.
class DownloadDialogTest : public UpdateHandOverFixture {
protected:
    void SetUp() override
    {
        UpdateHandOverFixture::SetUp();
        // A fatal assertion in the base only returns from the base's own SetUp, so without this
        // check the rest would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        ASSERT_NE(server.start(), 0);
        UpdateOffer offer;
        offer.latest = QStringLiteral("0.7.0");
        offer.notes = QStringLiteral(" 修复若干问题 ");
        // Must agree with the size given by info(), since the expected percentages are worked out
        // from 3000 bytes.
        offer.installerSize = 3000;
        // With manual pace the server holds the body back until sendDownloadBytes is called, which
        // lets a test stop at an exact byte count.
        offer.manualPace = true;
        server.app().setOffer(offer);
        window.resize(800, 600);
        window.show();
        ToastHost *host = ToastHost::of(&window);
        // Shortens toast timing to a thousandth, so that messages do not hold up the tests.
        host->setTimeScale(0.001);
    }
    void TearDown() override
    {
        // The QPointer is null if the test already closed and lost its dialog. done() is used
        // because a forced dialog ignores reject().
        if (dialog)
            dialog->done(QDialog::Rejected);
        test::runPostedEvents();
        // Releases the remaining bytes on every turn, not once, because a transfer may reach the
        // server only after the first call. The loop ends when the service has no download of this
        // version left running.
        test::spinUntil([&] {
            server.app().sendDownloadBytes(-1);
            return !downloads.runningDownloadFor(QStringLiteral("0.7.0"));
        });
        UpdateHandOverFixture::TearDown();
        downloads.clearCache();
    }

    // Describes the same offer as the server does. Without an address the installer URL points at
    // the local server, so the port chosen at start has to be known before this is called.
    UpdateInfo info(const QString &address = QString()) const
    {
        UpdateInfo i;
        i.latest = QStringLiteral("0.7.0");
        i.notes = QStringLiteral(" 修复若干问题 ");
        i.urls.insert(QStringLiteral("windows"),
                      address.isEmpty() ? server.baseUrl() + QStringLiteral("/downloads/QuillMoss-Setup-0.7.0.exe")
                                        : address);
        i.sizes.insert(QStringLiteral("windows"), 3000);
        return i;
    }
    // Opens the prompt through its one entry and waits for the download dialog.
    DownloadDialog *open(bool forced, const QString &address = QString())
    {
        // Nothing awaits the task. It is kept in the fixture, and the test follows its effects
        // through the dialog instead.
        running.emplace_back(showUpdateDialog(&window, updates, info(address), forced));
        // The predicate also stores what it finds, so after a timeout the pointer is null and
        // ASSERT_TRUE(open(...)) stops the test.
        test::spinUntil([&] { return (dialog = findDialog()) != nullptr; });
        return dialog;
    }
    static UpdateNoticeDialog *findNotice() { return test::anyOpenDialog<UpdateNoticeDialog>(); }
    static DownloadDialog *findDialog() { return test::anyOpenDialog<DownloadDialog>(); }
    QString title() const { return dialog->findChild<QLabel *>("downloadTitle")->text(); }
    // Gives an empty string for a hidden label, so a leftover text that the user cannot see is not
    // mistaken for the current status.
    QString status() const
    {
        auto *s = dialog->findChild<QLabel *>("downloadStatus");
        return s->isVisible() ? s->text() : QString();
    }
    // Lists the visible buttons in the fixed order of the names below, not in layout order, so
    // tests can compare whole lists. A button that does not exist is treated like a hidden one.
    QStringList buttons() const
    {
        QStringList out;
        for (const char *name :
             {"closeControl", "backgroundButton", "laterButton", "retryButton", "installButton", "dismissButton"}) {
            auto *b = dialog->findChild<QPushButton *>(name);
            if (b && b->isVisible())
                out << QString::fromLatin1(name);
        }
        return out;
    }
    // Leaves the folder as a finished download would: an installer file and a record that names
    // it. A failed assertion here returns only from this helper, and the calling test goes on.
    void writePending()
    {
        const QString installer = folder + QStringLiteral("/QuillMoss-Setup-0.7.0.exe");
        QFile f(installer);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("MZ ready");
        f.close();
        QFile r(folder + QStringLiteral("/pending-update.json"));
        ASSERT_TRUE(r.open(QIODevice::WriteOnly));
        r.write(QJsonDocument(PendingUpdate{QStringLiteral("0.7.0"), QStringLiteral("windows"), installer, 1}.toJson())
                    .toJson());
    }
    bool waitForStatus(DownloadStatus s)
    {
        // Progress is empty until the dialog has some, so it is tested before it is read.
        return test::spinUntil([&] { return dialog->progress() && dialog->progress()->status == s; });
    }

    // Members are destroyed in reverse order, so the task handles go before the window and the
    // provider that were passed to those tasks, and the server goes last.
    DevServer server;
    UpdateProvider updates{downloads, updateChecks};
    QWidget window;
    // Becomes null by itself when the dialog is deleted, which the closing tests and TearDown
    // depend on.
    QPointer<DownloadDialog> dialog;
    std::vector<QCoro::Task<void>> running;
};

}  // namespace

// Pins units of 1024 and one decimal place. The unit is picked from the byte count before
// rounding: 1048575 is one byte short of a megabyte, so it stays in KB and rounds up to 1024.0 KB.
// 5767168 / 1048576 gives 5.5 MB.
TEST_F(DownloadDialogTest, FormatSize)
{
    EXPECT_EQ(DownloadDialog::formatSize(0), QStringLiteral("0 B"));
    EXPECT_EQ(DownloadDialog::formatSize(1023), QStringLiteral("1023 B"));
    EXPECT_EQ(DownloadDialog::formatSize(1024), QStringLiteral("1.0 KB"));
    EXPECT_EQ(DownloadDialog::formatSize(1536), QStringLiteral("1.5 KB"));
    EXPECT_EQ(DownloadDialog::formatSize(1048575), QStringLiteral("1024.0 KB"));
    EXPECT_EQ(DownloadDialog::formatSize(1048576), QStringLiteral("1.0 MB"));
    EXPECT_EQ(DownloadDialog::formatSize(5767168), QStringLiteral("5.5 MB"));
}

TEST_F(DownloadDialogTest, FourStatesNotForced)
{
    ASSERT_TRUE(open(false));
    EXPECT_TRUE(downloads.state().dialogVisible());
    // Waits for both ends: the server must hold an open transfer before bytes can be released, and
    // the dialog must have progress before it is dereferenced below.
    ASSERT_TRUE(test::spinUntil([&] { return server.app().openDownloads() == 1 && dialog->progress(); }));
    EXPECT_EQ(title(), QStringLiteral("正在更新"));
    EXPECT_EQ(status(), QStringLiteral("0%  0 B"));
    EXPECT_EQ(buttons(), (QStringList{"closeControl", "backgroundButton"}));

    server.app().sendDownloadBytes(1536);
    ASSERT_TRUE(test::spinUntil([&] { return dialog->progress()->receivedBytes == 1536; }));
    // 1536 of 3000 bytes is 51.2 percent, shown as 51%. The bar takes the whole percent too, so
    // its value is 0.51 and not 0.512.
    EXPECT_EQ(status(), QStringLiteral("51%  1.5 KB"));
    EXPECT_EQ(dialog->findChild<LinearProgress *>("downloadBar")->value(), 0.51);

    // A count of -1 releases everything that is left, which completes the download.
    server.app().sendDownloadBytes(-1);
    ASSERT_TRUE(waitForStatus(DownloadStatus::completed));
    EXPECT_EQ(title(), QStringLiteral("下载完成"));
    EXPECT_EQ(status(), QStringLiteral("新版本已就绪，点击下方按钮完成安装"));
    EXPECT_EQ(buttons(), (QStringList{"closeControl", "laterButton", "installButton"}));

    // Installing: unsigned here, so refused, and the completed state stays.
    QStringList bars;
    QObject::connect(ToastHost::of(dialog), &ToastHost::barShown, [&](const QString &m) { bars << m; });
    dialog->findChild<QPushButton *>("installButton")->click();
    // The install attempt runs asynchronously, so the toast is the sign that it has ended and the
    // checks below may be made.
    ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars, QStringList{QStringLiteral("安装未完成，请重试")});
    EXPECT_EQ(title(), QStringLiteral("下载完成"));
    EXPECT_FALSE(dialog->isInstalling());
    EXPECT_EQ(exits, 0);
    // The refusal removes the pending record from disk, although the dialog goes on showing its
    // completed state.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/pending-update.json")));

    dialog->findChild<QPushButton *>("laterButton")->click();
    ASSERT_TRUE(test::spinUntil([&] { return findDialog() == nullptr; }));
    EXPECT_FALSE(downloads.state().dialogVisible());
    EXPECT_FALSE(downloads.state().activeProgress());  // no banner after an ended download
}

TEST_F(DownloadDialogTest, FailedStateRetriesWithAFreshDownload)
{
    for (const bool forced : {false, true}) {
        // The last argument limits the 404 to one request, so the first attempt fails and the
        // retry gets the real installer.
        server.script("GET", "/downloads/QuillMoss-Setup-0.7.0.exe", RestReply::json(404, "{}"), 1);
        ASSERT_TRUE(open(forced));
        ASSERT_TRUE(waitForStatus(DownloadStatus::failed));
        EXPECT_EQ(title(), QStringLiteral("下载失败"));
        EXPECT_EQ(status(), QStringLiteral("下载失败，请检查网络后重试"));
        EXPECT_TRUE(dialog->findChild<LinearProgress *>("downloadBar")->isIndeterminate());
        // A forced dialog offers only the retry, while an optional one can also be closed or put
        // off.
        EXPECT_EQ(buttons(),
                  forced ? QStringList{"retryButton"} : (QStringList{"closeControl", "laterButton", "retryButton"}));
        // The status alone could still be that of the old attempt, so the new download is
        // recognised by its changed id.
        const QString failedId = dialog->progress()->id;

        dialog->findChild<QPushButton *>("retryButton")->click();
        ASSERT_TRUE(test::spinUntil([&] { return dialog->progress() && dialog->progress()->id != failedId; }));
        EXPECT_FALSE(downloads.getProgress(failedId));  // stored values forgotten
        ASSERT_TRUE(test::spinUntil([&] { return server.app().openDownloads() == 1; }));
        server.app().sendDownloadBytes(-1);
        ASSERT_TRUE(waitForStatus(DownloadStatus::completed));
        EXPECT_EQ(buttons(),
                  forced ? QStringList{"installButton"}
                         : (QStringList{"closeControl", "laterButton", "installButton"}));
        // done() closes the forced dialog as well, which reject() would not.
        dialog->done(QDialog::Rejected);
        ASSERT_TRUE(test::spinUntil([&] { return findDialog() == nullptr; }));
        // The completed download left a pending record. If it stayed, the next pass would open in
        // the completed state and never request the scripted 404.
        QFile::remove(folder + QStringLiteral("/pending-update.json"));
    }
}

TEST_F(DownloadDialogTest, AForcedDialogCannotBeClosedInAnyState)
{
    ASSERT_TRUE(open(true));
    ASSERT_TRUE(test::spinUntil([&] { return server.app().openDownloads() == 1 && dialog->progress(); }));
    // While a forced download runs there is no button at all, so Escape and reject() are the ways
    // out left to try.
    EXPECT_EQ(buttons(), QStringList{});
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
    dialog->reject();
    // Lets queued events run first, so a close that was merely deferred would show up in the check
    // that follows.
    test::runPostedEvents();
    EXPECT_EQ(findDialog(), dialog.data());
    server.app().sendDownloadBytes(-1);
    ASSERT_TRUE(waitForStatus(DownloadStatus::completed));
    dialog->reject();
    test::runPostedEvents();
    EXPECT_EQ(findDialog(), dialog.data());
    EXPECT_EQ(buttons(), QStringList{"installButton"});
}

// A start that fails must end in the same failed state as a broken transfer. A forced dialog shows
// no buttons while downloading, so staying there would leave the user stuck.
TEST_F(DownloadDialogTest, AForcedDialogWhoseStartFailsOffersRetry)
{
    // The update folder cannot be made: a file stands where it should be.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    downloads.setUpdateFolderForTests(QString());
    downloads.setUpdateFolderForTests(blocked + QStringLiteral("/updates"));
    ASSERT_TRUE(open(true));
    ASSERT_TRUE(waitForStatus(DownloadStatus::failed));
    EXPECT_EQ(buttons(), QStringList{"retryButton"});
}

TEST_F(DownloadDialogTest, APendingInstallerOpensCompletedAndPublishesNothing)
{
    writePending();
    // Stands for another download's state in the shared DownloadState. The dialog must show its
    // own completed progress and leave this value untouched.
    const DownloadProgress before{QStringLiteral("http_9"), DownloadStatus::failed, 0, 0, std::nullopt};
    downloads.state().setActiveProgress(before);
    ASSERT_TRUE(open(false));
    ASSERT_TRUE(waitForStatus(DownloadStatus::completed));
    // This progress is made from the pending record, not from a transfer: its id is built from the
    // version, it stands at 100 percent, and it has 0 received bytes and no total.
    EXPECT_EQ(dialog->progress(),
              (DownloadProgress{QStringLiteral("pending:0.7.0"), DownloadStatus::completed, 100, 0, std::nullopt}));
    EXPECT_EQ(downloads.state().activeProgress(), before);
    EXPECT_TRUE(server.requestsTo("GET", "/downloads/*").isEmpty());

    // A verified installer hands over: the dialog stays busy while the app quits.
    verifier->sign(QCoreApplication::applicationFilePath(), QStringLiteral("AB"));
    verifier->sign(folder + QStringLiteral("/QuillMoss-Setup-0.7.0.exe"), QStringLiteral("AB"));
    auto *install = dialog->findChild<QPushButton *>("installButton");
    install->click();
    install->click();  // a second press starts nothing
    ASSERT_TRUE(test::spinUntil([&] { return exits > 0; }));
    // Gives a second hand-over the chance to happen, so that the counts of exactly one mean
    // something.
    test::runPostedEvents();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(launcher->calls.size(), 1);
    EXPECT_TRUE(dialog->isInstalling());
    EXPECT_EQ(status(), QStringLiteral("正在启动安装程序…"));
    EXPECT_FALSE(dialog->findChild<QPushButton *>("laterButton")->isEnabled());
    dialog->reject();  // closing is blocked while installing
    test::runPostedEvents();
    EXPECT_EQ(findDialog(), dialog.data());
}

TEST_F(DownloadDialogTest, AFailingHandOverShowsItsError)
{
    writePending();
    // Both files are signed so that the attempt passes the signature check and reaches the
    // launcher. Otherwise the toast would report the refusal instead of the launcher's error.
    verifier->sign(QCoreApplication::applicationFilePath(), QStringLiteral("AB"));
    verifier->sign(folder + QStringLiteral("/QuillMoss-Setup-0.7.0.exe"), QStringLiteral("AB"));
    launcher->fail = true;
    ASSERT_TRUE(open(true));
    ASSERT_TRUE(waitForStatus(DownloadStatus::completed));
    QStringList bars;
    QObject::connect(ToastHost::of(dialog), &ToastHost::barShown, [&](const QString &m) { bars << m; });
    dialog->findChild<QPushButton *>("installButton")->click();
    ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars, QStringList{QStringLiteral("安装失败：the script host did not start")});
    // The busy flag is dropped after the failure, unlike after a successful hand-over, where it
    // stays set while the app quits.
    EXPECT_FALSE(dialog->isInstalling());
}

TEST_F(DownloadDialogTest, WhereNoInstallerCanRunAForcedUpdateOnlySaysSoAndLetsTheUserGoOn)
{
    // Each case takes away one thing that a hand-over needs, and undo restores it so that the next
    // case tests its own cause alone.
    const struct {
        const char *what;
        std::function<void()> set;
        std::function<void()> undo;
    } cases[] =
        {
            {"a signature check that verifies nothing", [&] { verifier->verifies = false; },
             [&] { verifier->verifies = true; }},
            {"no script host", [&] { launcher->folder.clear(); },
             [&] { launcher->folder = QStringLiteral("C:\\Windows"); }},
            {"this system's own signature check",
             [&] {
        // The fixture's pointer is cleared because the platform is about to use another verifier.
        // This case has to stay last: its undo restores nothing, and the first case dereferences
        // the pointer.
        verifier = nullptr;
        Platform::setCodeSignatureVerifier(std::make_unique<LinuxCodeSignatureVerifier>());
             },
             [] {}},
    };
    // Proves that a hand-over is possible to begin with, so the false results below come from the
    // cases.
    ASSERT_TRUE(DownloadService::canHandOver());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        EXPECT_FALSE(DownloadService::canHandOver());
        // open() is of no use here, since it waits for a download dialog and this path shows a
        // notice instead.
        running.emplace_back(showUpdateDialog(&window, updates, info(), true));
        UpdateNoticeDialog *notice = nullptr;
        ASSERT_TRUE(test::spinUntil([&] { return (notice = findNotice()) != nullptr; }));
        EXPECT_EQ(findDialog(), nullptr);
        EXPECT_EQ(notice->findChild<QLabel *>("noticeWarning")->text(), DownloadDialog::manualInstallText());
        notice->reject();  // still forced: only its button closes it
        test::runPostedEvents();
        EXPECT_EQ(findNotice(), notice);
        auto *close = notice->findChild<QPushButton *>("closeButton");
        EXPECT_EQ(close->text(), QStringLiteral("关闭"));
        close->click();
        ASSERT_TRUE(test::spinUntil([&] { return findNotice() == nullptr; }));
        c.undo();
    }
    // Checked after the loop, so it covers all the cases: none of them may start a download or
    // leave one for the banner.
    EXPECT_TRUE(server.requestsTo("GET", "/downloads/*").isEmpty());
    EXPECT_FALSE(downloads.state().activeProgress());
}

TEST_F(DownloadDialogTest, AForcedDialogCanBeClosedOnceItsHandOverFailed)
{
    const struct {
        const char *what;
        // Decides where the attempt stops. Unsigned, it is refused before the launcher matters;
        // signed, it reaches the launcher, which is set to fail for both cases.
        bool signedInstaller;
        const char *bar;
    } cases[] = {
        {"signature refused", false, "安装未完成，请重试"},
        {"script host failed", true, "安装失败：the script host did not start"},
    };
    launcher->fail = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew in each pass, because the record is removed at the end of the loop and also
        // by a refusal.
        writePending();
        if (c.signedInstaller) {
            verifier->sign(QCoreApplication::applicationFilePath(), QStringLiteral("AB"));
            verifier->sign(folder + QStringLiteral("/QuillMoss-Setup-0.7.0.exe"), QStringLiteral("AB"));
        }
        ASSERT_TRUE(open(true));
        ASSERT_TRUE(waitForStatus(DownloadStatus::completed));
        EXPECT_EQ(buttons(), QStringList{"installButton"});
        QStringList bars;
        QObject::connect(ToastHost::of(dialog), &ToastHost::barShown, [&](const QString &m) { bars << m; });
        dialog->findChild<QPushButton *>("installButton")->click();
        ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
        EXPECT_EQ(bars, QStringList{QString::fromUtf8(c.bar)});
        EXPECT_EQ(status(), DownloadDialog::manualInstallText());
        // The dismiss button appears only after the failed attempt. Before it, the install button
        // was the only one, so the failure is what unlocks closing.
        EXPECT_EQ(buttons(), (QStringList{"installButton", "dismissButton"}));

        // The two cases also share out the two ways of closing: Escape in one, the dismiss button
        // in the other.
        if (c.signedInstaller) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(dialog, &escape);
        } else {
            dialog->findChild<QPushButton *>("dismissButton")->click();
        }
        ASSERT_TRUE(test::spinUntil([&] { return findDialog() == nullptr; }));
        EXPECT_FALSE(downloads.state().dialogVisible());
        // Signatures and the pending record are cleared so that neither carries over into another
        // case.
        verifier->signers.clear();
        QFile::remove(folder + QStringLiteral("/pending-update.json"));
    }
}

TEST_F(DownloadDialogTest, BackgroundHandsOverToTheBannerAndASecondDialogFollows)
{
    UpdateProgressBanner banner(updates, &window);
    ASSERT_TRUE(open(false));
    ASSERT_TRUE(test::spinUntil([&] { return server.app().openDownloads() == 1 && dialog->progress(); }));
    // The banner already exists but stays hidden, because an open dialog shows the same download.
    EXPECT_TRUE(banner.isHidden());
    server.app().sendDownloadBytes(1500);
    ASSERT_TRUE(test::spinUntil([&] { return dialog->progress()->receivedBytes == 1500; }));
    const QString id = dialog->progress()->id;
    dialog->findChild<QPushButton *>("backgroundButton")->click();
    ASSERT_TRUE(test::spinUntil([&] { return findDialog() == nullptr; }));
    EXPECT_FALSE(banner.isHidden());
    // 1500 of 3000 bytes gives the 50% in the text.
    EXPECT_EQ(banner.message(), QStringLiteral("正在下载新版本 v0.7.0 · 50%"));

    // The same offer again: the dialog follows the running download.
    ASSERT_TRUE(open(false));
    ASSERT_TRUE(test::spinUntil([&] { return dialog->progress() && dialog->progress()->receivedBytes == 1500; }));
    // The same id and a single request to the server together show that the second dialog joined
    // the running download and did not start another.
    EXPECT_EQ(dialog->progress()->id, id);
    EXPECT_TRUE(banner.isHidden());
    EXPECT_EQ(server.requestsTo("GET", "/downloads/*").size(), 1);
    dialog->findChild<QPushButton *>("backgroundButton")->click();
    ASSERT_TRUE(test::spinUntil([&] { return findDialog() == nullptr; }));

    // The dialog is gone by now, so the completion can only be seen through the banner.
    server.app().sendDownloadBytes(-1);
    ASSERT_TRUE(test::spinUntil([&] { return banner.message() == QStringLiteral("新版本 v0.7.0已就绪，点击安装"); }));
    EXPECT_TRUE(banner.findChild<QPushButton *>("bannerInstall")->isVisible());
    QStringList bars;
    // With no dialog open, the refusal is reported on the main window's toast host.
    QObject::connect(ToastHost::of(&window), &ToastHost::barShown, [&](const QString &m) { bars << m; });
    banner.findChild<QPushButton *>("bannerInstall")->click();
    ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars, QStringList{QStringLiteral("安装未完成，请重试")});
    EXPECT_TRUE(banner.isHidden());  // the refused installer and its state are gone
}

// Feeds the banner by setting the shared state directly, so each text can be checked without a
// server or a real transfer.
TEST(UpdateProgressBannerTest, TextsOfEachState)
{
    DownloadService downloads;
    UpdateService checks;
    UpdateProvider updates(downloads, checks);
    QWidget window;
    window.resize(800, 600);
    window.show();
    UpdateProgressBanner banner(updates, &window);
    DownloadState &state = downloads.state();
    EXPECT_TRUE(banner.isHidden());
    // A hidden banner asks for no height, so it leaves no gap in a layout.
    EXPECT_EQ(banner.sizeHint().height(), 0);
    const struct {
        std::optional<QString> version;
        DownloadProgress progress;
        const char *message;
        bool install;
        bool indeterminate;
    } cases[] = {
        {QStringLiteral("0.7.0"),
         {"http_1", DownloadStatus::downloading, 42, 420, 1000},
         "正在下载新版本 v0.7.0 · 42%",
         false,
         false},
        {std::nullopt,
         {"http_1", DownloadStatus::downloading, 0, 420, std::nullopt},
         "正在下载新版本 · 0%",
         false,
         true},
        {QStringLiteral("0.7.0"),
         {"http_1", DownloadStatus::completed, 100, 10, 10},
         "新版本 v0.7.0已就绪，点击安装",
         true,
         false},
        {std::nullopt, {"http_1", DownloadStatus::completed, 100, 10, 10}, "新版本已就绪，点击安装", true, false},
        {QStringLiteral("0.7.0"), {"http_1", DownloadStatus::failed, 0, 0, 10}, "更新包下载失败", false, false},
    };
    for (const auto &c : cases) {
        // Set in every pass, even when empty, so that the version of the previous case does not
        // remain in the text.
        state.setActiveVersion(c.version);
        state.setActiveProgress(c.progress);
        EXPECT_FALSE(banner.isHidden()) << c.message;
        EXPECT_GT(banner.sizeHint().height(), 0);
        EXPECT_EQ(banner.message(), QString::fromUtf8(c.message));
        // isVisibleTo asks whether the child would show if the banner did, so the result does not
        // depend on the window really being on screen.
        EXPECT_EQ(banner.findChild<QPushButton *>("bannerInstall")->isVisibleTo(&banner), c.install) << c.message;
        EXPECT_EQ(banner.findChild<QPushButton *>("bannerClose")->isVisibleTo(&banner),
                  c.progress.status != DownloadStatus::downloading);
        auto *bar = banner.findChild<LinearProgress *>();
        EXPECT_EQ(bar->isVisibleTo(&banner), c.progress.status == DownloadStatus::downloading);
        // The bar is hidden once a download has ended, so its mode is compared only while
        // downloading.
        if (c.progress.status == DownloadStatus::downloading) {
            EXPECT_EQ(bar->isIndeterminate(), c.indeterminate) << c.message;
        }
    }
    // The dialog hides it; its close control clears the state.
    state.setDialogVisible(true);
    EXPECT_TRUE(banner.isHidden());
    state.setDialogVisible(false);
    EXPECT_FALSE(banner.isHidden());
    banner.findChild<QPushButton *>("bannerClose")->click();
    EXPECT_TRUE(banner.isHidden());
    EXPECT_FALSE(state.activeProgress());
    EXPECT_FALSE(state.activeVersion());
}

TEST(UpdateProgressBannerTest, FloatsAtTheTopOfItsPage)
{
    DownloadService downloads;
    UpdateService checks;
    UpdateProvider updates(downloads, checks);
    LayerStack stack;
    auto *page = new QWidget;
    stack.addLayer(page);
    // Created without a parent and then handed to the stack as its top bar, unlike in the tests
    // above, where the window is the parent.
    auto *banner = new UpdateProgressBanner(updates);
    stack.addTopBar(banner);
    stack.resize(800, 600);
    stack.show();
    test::runPostedEvents();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(banner->height(), 0);
    downloads.state().setActiveVersion(QStringLiteral("0.7.0"));
    downloads.state().setActiveProgress(
        DownloadProgress{QStringLiteral("http_1"), DownloadStatus::downloading, 42, 420, 1000});
    // Showing and laying out the banner may take some turns of the event loop, so the geometry is
    // read only once it has a height.
    ASSERT_TRUE(test::spinUntil([&] { return banner->isVisible() && banner->height() > 0; }));
    EXPECT_EQ(banner->width(), 800);
    auto *message = banner->findChild<QLabel *>("bannerMessage");
    // The label's parent is the visible card; its geometry is relative to the widget that contains
    // it.
    const QRect card = message->parentWidget()->geometry();
    EXPECT_EQ(card.width(), 380);
    // The card is centred in the full-width banner: (800 - 380) / 2 = 210.
    EXPECT_EQ(card.left(), 210);
    EXPECT_EQ(card.top(), 8);
    // Saves a picture only when the variable names a folder to write to; the checks do not depend
    // on it.
    if (qEnvironmentVariableIsSet("QUILLMOSS_SHOTS"))
        stack.grab().save(qEnvironmentVariable("QUILLMOSS_SHOTS") + QStringLiteral("/banner.png"));
    // Clearing the active download must be enough to hide the banner, without a click on its close
    // control.
    downloads.clearActive();
    EXPECT_TRUE(test::spinUntil([&] { return !banner->isVisible(); }));
}
