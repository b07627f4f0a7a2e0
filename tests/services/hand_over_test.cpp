/*
 * Drives a recorded pending update through to the start of its installer, with a fake verifier and
 * launcher standing at the edges. The fixture tests put an installer and a JSON record in the
 * update folder, register signers and call the download service. They then look at what remains:
 * the files, the launcher's calls and the count of exits. A refusal returns false and leaves no
 * launch, a start that fails throws, and a success writes the script, launches it once and exits.
 * The plain tests pin the script's quoting and its exact text without touching the service.
 */
#include "models/pending_update.h"
#include "platform/linux_code_signature_verifier.h"
#include "platform/platform.h"
#include "services/download_service.h"
#include "services/hand_over_script.h"

#include "support/async_test.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/update_hand_over_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

// The path helpers read `folder` at each call, so a test that reassigns it moves the installer and
// the record along with it.
class HandOverTest : public UpdateHandOverFixture {
protected:
    // A failed open ends only this helper: the test is marked as failed, but its caller goes on.
    // The file is flushed and closed when `file` goes out of scope, before the service reads it.
    static void writeFile(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
    }
    // A missing file reads as empty, so comparing the result with known content also proves that
    // the file still exists.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString installer() const { return folder + QStringLiteral("/QuillMoss-Setup-0.7.0.exe"); }
    QString record() const { return folder + QStringLiteral("/pending-update.json"); }
    // The record goes through PendingUpdate's own JSON form, and only the path varies, so a test
    // can name a file the service must not touch.
    void writeRecord(const QString &installPath)
    {
        PendingUpdate r{QStringLiteral("0.7.0"), QStringLiteral("windows"), installPath, 1709600000123};
        writeFile(record(), QJsonDocument(r.toJson()).toJson(QJsonDocument::Compact));
    }
    // Sets up both the files and the in-memory state, but no signer. A refusal deletes the files
    // and clears the progress, so each further round in a test has to call this again.
    void pending()
    {
        writeFile(installer(), "MZ installer");
        writeRecord(installer());
        downloads.state().setActiveVersion(QStringLiteral("0.7.0"));
        // Both 12s match the length in bytes of "MZ installer".
        downloads.state().setActiveProgress(
            DownloadProgress{QStringLiteral("http_1"), DownloadStatus::completed, 100, 12, 12});
    }
    // The test binary plays the running application. Its path has links resolved, and the script
    // is expected to carry this same form.
    static QString executable() { return QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath(); }
    bool install() { return test::await(downloads.installPendingUpdateAndRestart()); }
    // The exit count and the launcher's calls add up over a test, so this holds only while no
    // install has succeeded in it.
    void expectRefusedAndCleared()
    {
        EXPECT_FALSE(install());
        EXPECT_FALSE(QFile::exists(record()));
        EXPECT_FALSE(QFile::exists(installer()));
        EXPECT_FALSE(downloads.state().activeProgress());
        EXPECT_TRUE(launcher->calls.isEmpty());
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/quillmoss-update.ps1")));
        EXPECT_EQ(exits, 0);
    }
};

}  // namespace

TEST_F(HandOverTest, NothingPendingYieldsFalse)
{
    EXPECT_FALSE(install());
    writeRecord(installer());  // the user deleted the installer
    EXPECT_FALSE(install());
    // A record whose installer is gone is dropped, not kept for another try.
    EXPECT_FALSE(QFile::exists(record()));
    EXPECT_TRUE(launcher->calls.isEmpty());
}

TEST_F(HandOverTest, UnsignedOrForeignInstallersAreDeletedNeverRun)
{
    pending();
    // Only the running program gets a signer, so there is none on the installer to match it.
    verifier->sign(executable(), QStringLiteral("AB12"));
    expectRefusedAndCleared();

    pending();
    verifier->sign(executable(), QStringLiteral("AB12"));
    verifier->sign(installer(), QStringLiteral("FF00"));  // another publisher
    expectRefusedAndCleared();

    pending();
    // The earlier rounds signed the running program in this same verifier; without the clearing,
    // that signer would still be there and both would match.
    verifier->signers.clear();
    verifier->sign(installer(), QStringLiteral("AB12"));  // the running program is not signed
    expectRefusedAndCleared();
}

TEST_F(HandOverTest, TheLinuxVerifierRefusesEveryInstaller)
{
    Platform::setCodeSignatureVerifier(std::make_unique<LinuxCodeSignatureVerifier>());
    pending();
    expectRefusedAndCleared();
}

TEST_F(HandOverTest, AnInstallerOutsideTheFolderIsNeitherRunNorDeleted)
{
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("setup.exe"));
    writeFile(outside, "MZ");
    // Both files carry the same signer, which leaves the location as the only ground for refusal.
    verifier->sign(executable(), QStringLiteral("AB12"));
    verifier->sign(outside, QStringLiteral("AB12"));
    const QString link = folder + QStringLiteral("/linked-setup.exe");
    ASSERT_TRUE(QFile::link(outside, link));
    // The file is named directly, through a link inside the folder, and through that link again by
    // way of "..". A comparison of path prefixes alone would accept the second.
    for (const QString &path : {outside, link, folder + QStringLiteral("/../updates/linked-setup.exe")}) {
        writeRecord(path);
        LogCapture log;
        EXPECT_FALSE(install()) << path.toStdString();
        EXPECT_FALSE(QFile::exists(record()));
        EXPECT_EQ(readFile(outside), QByteArray("MZ"));
    }
    EXPECT_TRUE(launcher->calls.isEmpty());
    EXPECT_EQ(exits, 0);
}

TEST_F(HandOverTest, AVerifiedInstallerGetsTheScriptTheLauncherAndTheExit)
{
    pending();
    verifier->sign(executable(), QStringLiteral("AB12"));
    verifier->sign(installer(), QStringLiteral("AB12"));
    EXPECT_TRUE(install());

    const QString script = folder + QStringLiteral("/quillmoss-update.ps1");
    // The parameters are built from what the test knows and not read back from the service, so a
    // wrong path, process id or signer shows up as a difference in the bytes.
    HandOverScript::Params params;
    params.installerPath = installer();
    params.executablePath = executable();
    params.executableFolder = QFileInfo(executable()).absolutePath();
    params.scriptPath = script;
    params.processId = QCoreApplication::applicationPid();
    params.signer = QStringLiteral("AB12");
    const QByteArray written = readFile(script);
    // Windows PowerShell reads a script without a byte order mark in the system's code page, which
    // would garble paths outside ASCII.
    EXPECT_TRUE(written.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(written, HandOverScript::bytes(params));
    ASSERT_EQ(launcher->calls.size(), 1);
    EXPECT_EQ(launcher->calls[0].program,
              QStringLiteral("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"));
    // "-File" has to come last, because PowerShell hands whatever follows the script's path to the
    // script as its arguments.
    EXPECT_EQ(launcher->calls[0].arguments,
              (QStringList{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-WindowStyle", "Hidden",
                           "-File", script}));
    EXPECT_EQ(exits, 1);
    // The record stays until the new version's first start clears it.
    EXPECT_TRUE(QFile::exists(record()));
}

TEST_F(HandOverTest, FailuresToStartTheScriptReachTheCaller)
{
    pending();
    verifier->sign(executable(), QStringLiteral("AB12"));
    verifier->sign(installer(), QStringLiteral("AB12"));
    launcher->fail = true;
    EXPECT_THROW(install(), std::runtime_error);
    launcher->fail = false;
    // The second failure comes from an empty launcher folder. It uses the same record and
    // installer, so it relies on the first failure having left them in place.
    launcher->folder.clear();
    EXPECT_THROW(install(), std::runtime_error);
    EXPECT_EQ(exits, 0);
}

// PowerShell expands nothing inside single quotes, so the quote is the one character that needs
// escaping. It also accepts the curly forms U+2018 to U+201B as single quotes, so each of those is
// doubled as itself: a‘b becomes 'a‘‘b'.
TEST(HandOverScript, LiteralsDoubleEverySingleQuote)
{
    EXPECT_EQ(HandOverScript::literal(QStringLiteral("C:\\a b\\x.exe")), QStringLiteral("'C:\\a b\\x.exe'"));
    EXPECT_EQ(HandOverScript::literal(QStringLiteral("O'Neil")), QStringLiteral("'O''Neil'"));
    EXPECT_EQ(HandOverScript::literal(QString::fromUtf8("a\u2018b\u2019c\u201Ad\u201Be")),
              QString::fromUtf8("'a\u2018\u2018b\u2019\u2019c\u201A\u201Ad\u201B\u201Be'"));
    // A null string still gives a complete, empty literal, so the assignment around it stays
    // valid.
    EXPECT_EQ(HandOverScript::literal(QString()), QStringLiteral("''"));
    EXPECT_EQ(HandOverScript::literal(QStringLiteral("$env:x `n \"q\"")), QStringLiteral("'$env:x `n \"q\"'"));
}

TEST(HandOverScript, ExactTextForPathsWithQuotesBracketsAndChinese)
{
    HandOverScript::Params p;
    p.installerPath = QString::fromUtf8("/home/张三's/更新 [1]/QuillMoss-Setup.exe");
    p.executablePath = QString::fromUtf8("/opt/Quill\u2019Moss [x64]/quillmoss");
    p.executableFolder = QString::fromUtf8("/opt/Quill\u2019Moss [x64]");
    p.scriptPath = QString::fromUtf8("/home/张三's/更新 [1]/quillmoss-update.ps1");
    p.processId = 4242;
    p.signer = QStringLiteral("AB12CD");
    // The text is compared whole, so a change to the script must be made here too. The old process
    // is stopped only if its path is still the application's, since Windows reuses process ids.
    // -LiteralPath matters because "[1]" would otherwise be a wildcard. The signature is checked
    // again just before the start, and the empty catch lets the application restart even when the
    // elevation prompt is declined.
    const QString expected = QString::fromUtf8(
        "$ErrorActionPreference = 'Stop'\r\n"
        "$installer = '/home/张三''s/更新 [1]/QuillMoss-Setup.exe'\r\n"
        "$app = '/opt/Quill\u2019\u2019Moss [x64]/quillmoss'\r\n"
        "$appFolder = '/opt/Quill\u2019\u2019Moss [x64]'\r\n"
        "$script = '/home/张三''s/更新 [1]/quillmoss-update.ps1'\r\n"
        "$signer = 'AB12CD'\r\n"
        "Start-Sleep -Milliseconds 1200\r\n"
        "$old = Get-Process -Id 4242 -ErrorAction SilentlyContinue\r\n"
        "if ($old -and $old.Path -eq $app) { Stop-Process -Id 4242 -Force -ErrorAction SilentlyContinue }\r\n"
        "Start-Sleep -Milliseconds 600\r\n"
        "try {\r\n"
        "    $signature = Get-AuthenticodeSignature -LiteralPath $installer\r\n"
        "    if ($signature.Status -eq 'Valid' -and $signature.SignerCertificate -and "
        "$signature.SignerCertificate.Thumbprint -eq $signer) {\r\n"
        "        $setup = New-Object System.Diagnostics.ProcessStartInfo\r\n"
        "        $setup.FileName = $installer\r\n"
        "        $setup.Arguments = '/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS "
        "/FORCECLOSEAPPLICATIONS'\r\n"
        "        $setup.Verb = 'runas'\r\n"
        "        $setup.UseShellExecute = $true\r\n"
        "        $process = [System.Diagnostics.Process]::Start($setup)\r\n"
        "        $process.WaitForExit()\r\n"
        "    }\r\n"
        "} catch {\r\n"
        "}\r\n"
        "Start-Sleep -Milliseconds 800\r\n"
        "try {\r\n"
        "    if (Test-Path -LiteralPath $app -PathType Leaf) {\r\n"
        "        $restart = New-Object System.Diagnostics.ProcessStartInfo\r\n"
        "        $restart.FileName = $app\r\n"
        "        $restart.WorkingDirectory = $appFolder\r\n"
        "        $restart.UseShellExecute = $true\r\n"
        "        [System.Diagnostics.Process]::Start($restart) | Out-Null\r\n"
        "    }\r\n"
        "} catch {\r\n"
        "}\r\n"
        "Remove-Item -LiteralPath $script -Force -ErrorAction SilentlyContinue\r\n");
    EXPECT_EQ(HandOverScript::text(p), expected);
    EXPECT_EQ(HandOverScript::bytes(p), QByteArray("\xEF\xBB\xBF") + expected.toUtf8());
}

TEST_F(HandOverTest, AnUpdateFolderReachedThroughALinkKeepsItsOwnInstallersAndNothingElse)
{
    // The per-user data folder may itself be a link (a home folder moved to another disk).
    const QString real = dir.filePath(QStringLiteral("real-updates"));
    ASSERT_TRUE(QDir().mkpath(real));
    const QString linked = dir.filePath(QStringLiteral("linked-updates"));
    ASSERT_TRUE(QFile::link(real, linked));
    // The service and the fixture each hold the folder, so both must change together or the
    // helpers would write where the service does not look.
    downloads.setUpdateFolderForTests(linked);
    folder = linked;
    const QString neighbour = dir.filePath(QStringLiteral("neighbour.exe"));
    writeFile(neighbour, "MZ neighbour");
    verifier->sign(executable(), QStringLiteral("AB12"));
    verifier->sign(neighbour, QStringLiteral("AB12"));

    // Its own installer, named through the link or by its real place: reused and run.
    for (const QString &path : {installer(), real + QStringLiteral("/QuillMoss-Setup-0.7.0.exe")}) {
        SCOPED_TRACE(path.toStdString());
        // Written afresh in each round, because the cleanup at the end of the round deletes it.
        writeFile(installer(), "MZ installer");
        verifier->sign(installer(), QStringLiteral("AB12"));
        writeRecord(path);
        EXPECT_TRUE(downloads.isInUpdateFolder(path));
        EXPECT_TRUE(test::await(downloads.checkPendingUpdateForVersion(QStringLiteral("0.7.0"))));
        // Emptied so that the count below is for this round alone; the exits are left to add up.
        launcher->calls.clear();
        EXPECT_TRUE(install());
        EXPECT_EQ(launcher->calls.size(), 1);
        // Looked up by the real place, which shows that the script landed behind the link.
        EXPECT_TRUE(QFile::exists(real + QStringLiteral("/quillmoss-update.ps1")));

        // And cleaned up with its record.
        test::await(downloads.clearPendingUpdate());
        EXPECT_FALSE(QFile::exists(real + QStringLiteral("/QuillMoss-Setup-0.7.0.exe")));
        EXPECT_FALSE(QFile::exists(real + QStringLiteral("/pending-update.json")));
    }

    // A file beside the folder, also one that "<link>/.." reaches, is neither run nor deleted.
    launcher->calls.clear();
    for (const QString &path : {neighbour, linked + QStringLiteral("/../neighbour.exe")}) {
        SCOPED_TRACE(path.toStdString());
        writeRecord(path);
        LogCapture log;
        EXPECT_FALSE(downloads.isInUpdateFolder(path));
        EXPECT_FALSE(test::await(downloads.checkPendingUpdateForVersion(QStringLiteral("0.7.0"))));
        EXPECT_FALSE(install());
        EXPECT_FALSE(QFile::exists(record()));
        // The refusal has removed the record, so it is written again to give the cleanup a path
        // outside the folder that it must leave alone.
        writeRecord(path);
        test::await(downloads.clearPendingUpdate());
        EXPECT_EQ(readFile(neighbour), QByteArray("MZ neighbour"));
    }
    EXPECT_TRUE(launcher->calls.isEmpty());
    // One exit for each of the two accepted installs above; the refused ones add none.
    EXPECT_EQ(exits, 2);
    // Cleaning up removes files inside the folder but must leave the user's link itself standing.
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
}
