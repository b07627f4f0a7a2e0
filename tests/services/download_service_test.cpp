/*
 * Checks how DownloadService keeps the pending-update record and its installer on disk, and how
 * DownloadState announces the active download, without transferring anything. The fixture points
 * the service at a folder inside a temporary directory. The tests put records and installers there
 * by hand, await a service call, and then compare the files, the state and the captured log lines.
 * Reading a record leaves it in place; clearing deletes the record first and foremost, and the
 * installer when its path lies directly in the update folder.
 */
#include "models/pending_update.h"
#include "services/download_service.h"
#include "services/pending_update_cleanup.h"

#include "support/async_test.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// GoogleTest builds a new fixture for each test, so the folder starts without a record or an
// installer. Members are destroyed in reverse order: the service goes before the temporary
// directory it points into.
class DownloadServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so no test runs against an unusable directory.
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath(QStringLiteral("updates"));
        // The folder has to exist after this call, because writeFile opens files in it without
        // creating directories.
        downloads.setUpdateFolderForTests(folder);
    }
    void TearDown() override
    {
        // Takes the override away again and resets the active download and the dialog flag, so
        // that nothing set by a test remains in the service's state.
        downloads.setUpdateFolderForTests(QString());
        downloads.clearActive();
        downloads.state().setDialogVisible(false);
    }

    // Must stay the name the service itself uses: the tests write records here directly and expect
    // checkPendingUpdate to find them.
    QString recordPath() const { return folder + QStringLiteral("/pending-update.json"); }

    // Opening with WriteOnly truncates, so a second call replaces the earlier content. The file is
    // closed when the helper returns, before the service looks at it. A failed ASSERT leaves this
    // helper, not the test that called it.
    static void writeFile(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
    }
    // A missing file and an empty one both give an empty array, so comparing with non-empty
    // content also proves that the file exists.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A record for `version` with an installer of `size` bytes in the update folder.
    PendingUpdate writeRecord(const QString &version, const QString &installPath = QString(), int size = 100)
    {
        // With a path of its own the record merely names that path: no installer is written and
        // `size` has no effect. The tests for outside files and links need this, since they
        // prepare the target themselves.
        PendingUpdate record;
        record.version = version;
        record.installPath = installPath.isEmpty() ? folder + QStringLiteral("/QuillMoss-Setup.exe") : installPath;
        // Milliseconds since the epoch, far above the 32-bit limit of 2147483647, so a value cut
        // to an int would not survive the round trip.
        record.downloadedAt = 1709600000123;
        if (installPath.isEmpty())
            writeFile(record.installPath, QByteArray(size, 'x'));
        writeFile(recordPath(), QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact));
        return record;
    }

    // A finished download of 10 out of 10 bytes. The tests use it as a value that is present, to
    // see whether an operation keeps or drops it.
    static DownloadProgress someProgress()
    {
        return DownloadProgress{QStringLiteral("http_1"), DownloadStatus::completed, 100, 10, 10};
    }

    QTemporaryDir dir;
    QString folder;
    DownloadService downloads;
};

}  // namespace

TEST_F(DownloadServiceTest, InitCreatesTheFolderInThePerUserDataFolderOnce)
{
    // Drops the fixture's override, so init has to work out the default location by itself.
    downloads.setUpdateFolderForTests(QString());
    const QString expected =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/quillmoss-updates");
    // The folder may exist from an earlier run; without this the check below could pass although
    // init created nothing.
    QDir(expected).removeRecursively();
    test::await(downloads.init());
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_EQ(downloads.updateFolder(), expected);

    // Remembered: a second init does not look again.
    QDir(expected).removeRecursively();
    test::await(downloads.init());
    EXPECT_FALSE(QFileInfo::exists(expected));
    // Also runs when a check above failed, as EXPECT does not end the test, so nothing stays
    // behind in the per-user location.
    QDir(expected).removeRecursively();
}

TEST_F(DownloadServiceTest, RecordRoundTripsAndMissingFileIsSilent)
{
    {
        LogCapture log;
        // Having no record is the normal state and gives no value and no log line, unlike a record
        // that is there but cannot be read.
        EXPECT_FALSE(test::await(downloads.checkPendingUpdate()));
        EXPECT_TRUE(log.lines().isEmpty());
    }
    const PendingUpdate written = writeRecord(QStringLiteral("0.7.0"));
    // Compared as a parsed object, so the order of the keys does not matter. writeRecord sets no
    // platform; "windows" comes from PendingUpdate itself.
    EXPECT_EQ(QJsonDocument::fromJson(readFile(recordPath())).object(),
              (QJsonObject{{"version", "0.7.0"},
                           {"platform", "windows"},
                           {"installPath", folder + "/QuillMoss-Setup.exe"},
                           {"downloadedAt", qint64(1709600000123)}}));
    const std::optional<PendingUpdate> read = test::await(downloads.checkPendingUpdate());
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, written);
}

TEST_F(DownloadServiceTest, UnreadableRecordsAreLoggedAndLeftAlone)
{
    // Covers empty content, text that is no JSON, JSON that is no object, missing fields and
    // fields of the wrong type. The types are strict: a timestamp as a string or with a fraction,
    // a numeric version and a null platform each make the whole record unreadable.
    const char *bad[] = {
        "",
        "not json",
        "[]",
        "{}",
        R"({"version":"0.7.0","platform":"windows","installPath":"/x"})",
        R"({"version":"0.7.0","platform":"windows","installPath":"/x","downloadedAt":"1709600000123"})",
        R"({"version":"0.7.0","platform":"windows","installPath":"/x","downloadedAt":1.5})",
        R"({"version":7,"platform":"windows","installPath":"/x","downloadedAt":1})",
        R"({"version":"0.7.0","platform":null,"installPath":"/x","downloadedAt":1})",
    };
    for (const char *content : bad) {
        writeFile(recordPath(), content);
        // A new capture in each round, so the count of one below belongs to this record alone.
        LogCapture log;
        EXPECT_FALSE(test::await(downloads.checkPendingUpdate())) << content;
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("DownloadService checkPendingUpdate error: ")).size(), 1)
            << content;
        // Reading must not repair or delete the record; its bytes stay as they were. Removing it
        // is left to clearPendingUpdate.
        EXPECT_EQ(readFile(recordPath()), QByteArray(content));
    }
}

TEST_F(DownloadServiceTest, ReuseNeedsTheSameVersionAndANonEmptyInstaller)
{
    const PendingUpdate record = writeRecord(QStringLiteral("0.7.0"));
    EXPECT_TRUE(test::await(downloads.checkPendingUpdateForVersion(QStringLiteral("0.7.0"))));
    EXPECT_FALSE(test::await(downloads.checkPendingUpdateForVersion(QStringLiteral("0.7.1"))));
    EXPECT_FALSE(test::await(downloads.checkPendingUpdateForVersion(QStringLiteral("0.7.0.0"))));
    // Truncates the 100-byte installer to nothing while the record still says 0.7.0, so the size
    // of the file alone turns the answer from true to false.
    writeFile(record.installPath, QByteArray());
    EXPECT_FALSE(test::await(downloads.checkPendingUpdateForVersion(QStringLiteral("0.7.0"))));
}

TEST_F(DownloadServiceTest, ClearDeletesRecordAndInstallerAndTheActiveState)
{
    const PendingUpdate record = writeRecord(QStringLiteral("0.7.0"));
    downloads.state().setActiveVersion(QStringLiteral("0.7.0"));
    downloads.state().setActiveProgress(someProgress());
    // Attached after the state is filled, so it counts what the clear itself emits. Version and
    // progress both go, yet the progress signal comes once.
    QSignalSpy changed(&downloads.state(), &DownloadState::activeProgressChanged);

    test::await(downloads.clearPendingUpdate());
    EXPECT_FALSE(QFileInfo::exists(recordPath()));
    EXPECT_FALSE(QFileInfo::exists(record.installPath));
    EXPECT_FALSE(downloads.state().activeProgress());
    EXPECT_FALSE(downloads.state().activeVersion());
    EXPECT_EQ(changed.size(), 1);

    // Nothing left to clear: no error.
    LogCapture log;
    test::await(downloads.clearPendingUpdate());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(DownloadServiceTest, ClearNeverDeletesAFileOutsideTheUpdateFolder)
{
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("important.txt"));
    writeFile(outside, "keep me");
    // As text this path starts with the update folder, but it resolves to updates-sibling.txt next
    // to it. A plain prefix comparison would accept it.
    const QString viaDots = folder + QStringLiteral("/../updates-sibling.txt");
    writeFile(dir.filePath(QStringLiteral("updates-sibling.txt")), "keep me too");
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/link-out")));

    // A refused installer path does not stop the clear: the record and the active progress still
    // go, and just the file named by the record is left alone.
    for (const QString &path : {outside, viaDots}) {
        writeRecord(QStringLiteral("0.6.0"), path);
        downloads.state().setActiveProgress(someProgress());
        test::await(downloads.clearPendingUpdate());
        EXPECT_FALSE(QFileInfo::exists(recordPath())) << path.toStdString();
        EXPECT_FALSE(downloads.state().activeProgress()) << path.toStdString();
    }
    EXPECT_EQ(readFile(outside), QByteArray("keep me"));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("updates-sibling.txt"))), QByteArray("keep me too"));

    // A link inside the folder goes as a link; its target stays.
    writeRecord(QStringLiteral("0.6.0"), folder + QStringLiteral("/link-out"));
    test::await(downloads.clearPendingUpdate());
    // Asks about the entry in the folder itself, not about the file it points to, which the next
    // line checks separately.
    EXPECT_FALSE(QFileInfo(folder + QStringLiteral("/link-out")).isSymLink());
    EXPECT_EQ(readFile(outside), QByteArray("keep me"));
}

TEST_F(DownloadServiceTest, OnlyFilesDirectlyInTheFolderCount)
{
    // A path counts when it is the folder followed by one plain file name. Dot segments are
    // refused even where they lead back inside: `sub/../QuillMoss-Setup.exe` resolves to a direct
    // child and is still false. No installer is written in this test, so the first case also shows
    // that the file need not exist.
    const struct {
        QString path;
        bool inside;
    } cases[] = {
        {folder + "/QuillMoss-Setup.exe", true},
        {folder + "/./QuillMoss-Setup.exe", false},
        {folder + "/sub/../QuillMoss-Setup.exe", false},
        {folder + "/../QuillMoss-Setup.exe", false},
        {folder + "/sub/QuillMoss-Setup.exe", false},
        {folder, false},
        {folder + "/.", false},
        {folder + "/..", false},
        {"QuillMoss-Setup.exe", false},
        {"/etc/passwd", false},
        {"", false},
    };
    // With a real subfolder, the cases through it cannot be refused just because a directory is
    // missing.
    QDir().mkpath(folder + "/sub");
    for (const auto &c : cases)
        EXPECT_EQ(downloads.isInUpdateFolder(c.path), c.inside) << c.path.toStdString();
}

TEST_F(DownloadServiceTest, ClearRemovesAnUnreadableRecord)
{
    // No installer path can be read from this content, so the record is the one thing left to
    // delete.
    writeFile(recordPath(), "{broken");
    test::await(downloads.clearPendingUpdate());
    EXPECT_FALSE(QFileInfo::exists(recordPath()));
}

TEST_F(DownloadServiceTest, ClearFailureIsLoggedAndKeepsTheActiveState)
{
    // A folder where the record should be cannot be deleted as a file.
    ASSERT_TRUE(QDir().mkpath(recordPath() + QStringLiteral("/inside")));
    // Present before the clear, so that the last check can show it survived. Resetting the state
    // before the record is deleted would fail there.
    downloads.state().setActiveProgress(someProgress());
    LogCapture log;
    test::await(downloads.clearPendingUpdate());
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("DownloadService clearPendingUpdate error: ")).size(), 1);
    EXPECT_TRUE(downloads.state().activeProgress());
}

TEST_F(DownloadServiceTest, ObservableStateNotifiesChanges)
{
    DownloadState &state = downloads.state();
    QSignalSpy progress(&state, &DownloadState::activeProgressChanged);
    QSignalSpy dialog(&state, &DownloadState::dialogVisibleChanged);
    state.setActiveProgress(someProgress());
    state.setActiveProgress(someProgress());  // every published value counts
    downloads.clearActive();
    downloads.clearActive();  // already none
    // Two from the repeated setActiveProgress, where equal values still count, and one from the
    // first clearActive. The second clearActive finds nothing to clear and stays silent.
    EXPECT_EQ(progress.size(), 3);
    state.setDialogVisible(true);
    state.setDialogVisible(true);
    // Unlike the progress, the dialog flag signals just a real change, so setting it to true twice
    // gives one signal. This relies on the dialog being hidden when the test starts.
    EXPECT_EQ(dialog.size(), 1);
    EXPECT_TRUE(state.dialogVisible());
}

TEST_F(DownloadServiceTest, StartUpClearsOnlyPendingUpdatesThatAreNotNewer)
{
    struct Case {
        const char *version;
        bool cleared;
    };
    // The limit is not passed in, as cleanupPendingUpdate gets just the service; the table places
    // it at 0.6.8 or above, but below 0.6.9. A version equal to the limit is cleared, a `+7`
    // suffix does not make it newer, and the two-part 0.5 compares as older.
    const Case cases[] = {
        {"0.6.8", true},  {"0.6.8+7", true}, {"0.6.7", true},  {"0.5", true},
        {"0.6.9", false}, {"0.7.0", false},  {"1.0.0", false},
    };
    for (const Case &c : cases) {
        const QString version = QString::fromUtf8(c.version);
        const PendingUpdate record = writeRecord(version);
        LogCapture log;
        test::await(cleanupPendingUpdate(downloads));
        // Record and installer go or stay together; one without the other would fail one of these
        // two checks.
        EXPECT_EQ(QFileInfo::exists(recordPath()), !c.cleared) << c.version;
        EXPECT_EQ(QFileInfo::exists(record.installPath), !c.cleared) << c.version;
        EXPECT_EQ(log.lines().contains(QStringLiteral("QuillMoss: clearing stale pending update ") + version),
                  c.cleared)
            << c.version;
        // The newer versions are kept by the cleanup, so they are removed by hand. The last round
        // would otherwise leave a record for the silent case below.
        QFile::remove(recordPath());
        QFile::remove(record.installPath);
    }

    LogCapture log;
    test::await(cleanupPendingUpdate(downloads));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(DownloadServiceTest, ALinkedFolderNeverLetsDotsEscapeTheUpdateFolder)
{
    // <folder>/dirlink/../victim.txt: as text it is in the folder; the system
    // follows the link first and lands next to the link's target.
    QTemporaryDir elsewhere;
    // The link points at `sub`, so following it and then going up one level lands in `elsewhere`,
    // where the victim is.
    ASSERT_TRUE(QDir().mkpath(elsewhere.filePath(QStringLiteral("sub"))));
    const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
    writeFile(victim, "keep me");
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("sub")), folder + QStringLiteral("/dirlink")));
    const QString through = folder + QStringLiteral("/dirlink/../victim.txt");
    ASSERT_EQ(readFile(through), QByteArray("keep me"));  // the path does reach the victim

    EXPECT_FALSE(downloads.isInUpdateFolder(through));
    // Without dots the path is refused too: it goes through a further directory and so is not
    // directly in the folder.
    EXPECT_FALSE(downloads.isInUpdateFolder(folder + QStringLiteral("/dirlink/victim.txt")));
    writeRecord(QStringLiteral("0.6.0"), through);
    // The record is deleted while the file it names stays, because clearing applies the same
    // folder rule as the check above.
    test::await(downloads.clearPendingUpdate());
    EXPECT_FALSE(QFileInfo::exists(recordPath()));
    EXPECT_EQ(readFile(victim), QByteArray("keep me"));
}
