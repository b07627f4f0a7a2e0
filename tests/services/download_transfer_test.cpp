/*
 * Runs DownloadService transfers over loopback and checks what they publish, write and log.
 * startDownload gives back an id at once; progress then comes through DownloadState from the event
 * loop, and the fixture collects it in `values` in order of arrival. The development server holds
 * the installer's body back until a test releases bytes, which makes the steps between start and
 * end visible. Other tests replace its reply or use servers of their own for redirects, TLS,
 * floods and endless headers. Waiting has to spin the event loop, or no transfer moves on. The
 * last two tests check the percent and file name rules without a server.
 */
#include "models/pending_update.h"
#include "platform/platform.h"
#include "services/download_service.h"
#include "services/download_transfer.h"
#include "services/http_client.h"
#include "services/network_pool.h"

#include "support/async_test.h"
#include "support/endless_header_server.h"
#include "support/fake_clock.h"
#include "support/fake_server.h"
#include "support/flood_cases.h"
#include "support/log_capture.h"
#include "support/loopback_tls.h"
#include "support/qt_printers.h"

#include "dev_server.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

// The time the fake clock stands at, which makes download ids and the record's downloadedAt
// predictable.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1709600000123, Qt::UTC);

class DownloadTransferTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath(QStringLiteral("updates"));
        downloads.setUpdateFolderForTests(folder);
        // Local time changes how the moment is shown, not the moment, so the milliseconds the
        // tests compare stay those of kNow.
        Platform::setClock(std::make_unique<FakeClock>(kNow.toLocalTime()));
        ASSERT_NE(server.start(), 0);
        UpdateOffer offer;
        offer.latest = QStringLiteral("0.7.0");
        // Differs from the 5000 that start() declares by default, so a total of 5000 or 3000 tells
        // whether it came from the caller or from the reply.
        offer.installerSize = 3000;
        // The server sends no body bytes until sendDownloadBytes releases them; tests that need no
        // steps in between turn this off.
        offer.manualPace = true;
        server.app().setOffer(offer);
        // Last in SetUp, just before the test body, so that `values` starts out empty.
        connect();
    }
    void TearDown() override
    {
        // The slot holds `this` and must not be called once the fixture is gone. Disconnecting
        // first also keeps the values of the downloads ended below out of the list.
        QObject::disconnect(subscription);
        // Ends whatever still runs, also a request that reaches the server late.
        test::spinUntil([&] {
            // -1 releases the whole rest of the body. It is repeated on every turn because a
            // request that opens after one release would otherwise wait for ever for the next.
            server.app().sendDownloadBytes(-1);
            return !downloads.runningDownloadFor(QStringLiteral("0.7.0"));
        });
        // Reset after the wait, so a transfer that is still ending does not have its folder
        // changed underneath it.
        downloads.setUpdateFolderForTests(QString());
        downloads.clearActive();
        downloads.clearCache();
        Platform::setClock(nullptr);
    }

    void connect()
    {
        // Values an earlier test's download still has queued arrive before this test listens.
        QCoreApplication::sendPostedEvents();
        // Connected without a receiver object, so nothing ends the connection by itself;
        // `subscription` keeps the handle for TearDown.
        subscription = QObject::connect(&downloads.state(), &DownloadState::progressPublished,
                                        [this](const DownloadProgress &p) { values.append(p); });
    }
    void offer(const std::function<void(UpdateOffer &)> &change)
    {
        // Changes a copy of the current offer and puts it back, so the fields a test does not
        // mention keep what SetUp gave them.
        UpdateOffer o = server.app().offer();
        change(o);
        server.app().setOffer(o);
    }
    QString url() const { return server.baseUrl() + QStringLiteral("/downloads/QuillMoss-Setup-0.7.0.exe"); }
    QString installerPath() const { return folder + QStringLiteral("/QuillMoss-Setup-0.7.0.exe"); }
    QString start(std::optional<qint64> expected = 5000, const QString &version = QStringLiteral("0.7.0"))
    {
        // Waits for the start, not for the transfer: the id comes back while the download is
        // usually still running.
        return test::await(
            downloads.startDownload(url(), QStringLiteral("QuillMoss-Setup-0.7.0.exe"), version, expected));
    }
    bool ended(const QString &id)
    {
        // An unknown id has no progress and counts as not ended, so a wait for one runs into its
        // time limit instead of reading an empty optional.
        const auto last = downloads.getProgress(id);
        return last && last->status != DownloadStatus::downloading;
    }
    // A transfer over loopback on a machine busy with other work can take
    // seconds; the wait ends as soon as the transfer does.
    bool waitForEnd(const QString &id)
    {
        // getProgress can show the end before the published value has come through the event loop.
        // Waiting for both lets the tests read values.last() as the final value.
        return test::spinUntil(
            [&] { return ended(id) && !values.isEmpty() && values.last().status != DownloadStatus::downloading; },
            30000);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString folder;
    DownloadService downloads;
    DevServer server;
    // Holds the values of whatever download is publishing, not of one id; tests that start several
    // clear it or filter by id.
    QList<DownloadProgress> values;
    QMetaObject::Connection subscription;
};

}  // namespace

TEST_F(DownloadTransferTest, OneValuePerChunkThenTheRecordThenCompleted)
{
    const QString id = start();
    // The start time; a later id when an earlier download had this one.
    ASSERT_TRUE(id.startsWith(QStringLiteral("http_")));
    // Skips the five characters of "http_" to get at the number.
    EXPECT_GE(id.mid(5).toLongLong(), kNow.toMSecsSinceEpoch());
    EXPECT_EQ(downloads.state().activeVersion(), QStringLiteral("0.7.0"));
    // Before any reply the total is the caller's 5000, with nothing received.
    const DownloadProgress first{id, DownloadStatus::downloading, 0, 0, 5000};
    EXPECT_EQ(downloads.getProgress(id), first);
    EXPECT_EQ(downloads.state().activeProgress(), first);
    // The stream delivers later, from the event loop.
    EXPECT_TRUE(values.isEmpty());
    // Waits for the open request as well, because bytes can be released just for a download the
    // server already has.
    ASSERT_TRUE(test::spinUntil([&] { return !values.isEmpty() && server.app().openDownloads() == 1; }));
    EXPECT_EQ(values.first(), first);

    // The record is on disk when completed is seen.
    bool recordSeenWithCompleted = false;
    // Looks for the record at the very moment the completed value is signalled. A check after the
    // wait could not tell whether the record or the signal came first.
    const auto check = QObject::connect(&downloads.state(), &DownloadState::activeProgressChanged, [&] {
        const auto &p = downloads.state().activeProgress();
        if (p && p->status == DownloadStatus::completed)
            recordSeenWithCompleted = QFile::exists(folder + QStringLiteral("/pending-update.json"));
    });
    server.app().sendDownloadBytes(1000);
    ASSERT_TRUE(test::spinUntil([&] { return downloads.getProgress(id)->receivedBytes == 1000; }));
    // The total has moved from the declared 5000 to the 3000 the reply states, and 1000 of 3000 is
    // 33.3, shown as 33.
    EXPECT_EQ(downloads.getProgress(id), (DownloadProgress{id, DownloadStatus::downloading, 33, 1000, 3000}));
    server.app().sendDownloadBytes(1000);
    ASSERT_TRUE(test::spinUntil([&] { return downloads.getProgress(id)->receivedBytes == 2000; }));
    // 2000 of 3000 is 66.7, which rounds up to 67; cutting off the fraction would give 66.
    EXPECT_EQ(downloads.getProgress(id)->percent, 67);
    server.app().sendDownloadBytes(-1);
    ASSERT_TRUE(waitForEnd(id));
    // The slot refers to local variables by reference and must be gone before they are.
    QObject::disconnect(check);

    EXPECT_TRUE(recordSeenWithCompleted);
    EXPECT_EQ(values.last(), (DownloadProgress{id, DownloadStatus::completed, 100, 3000, 3000}));
    qint64 previous = 0;
    // Leaves out the first value, which has no bytes yet and the declared total, and the last,
    // which is completed. The ones between must grow strictly, so a repeated value for the same
    // chunk fails.
    for (qsizetype i = 1; i + 1 < values.size(); ++i) {
        const DownloadProgress &v = values[i];
        EXPECT_EQ(v.status, DownloadStatus::downloading);
        EXPECT_GT(v.receivedBytes, previous);  // one value per chunk, in order
        EXPECT_EQ(v.totalBytes, 3000);
        EXPECT_EQ(v.percent, DownloadTransfer::percentOf(v.receivedBytes, 3000));
        previous = v.receivedBytes;
    }
    EXPECT_EQ(readFile(installerPath()), server.app().installer());
    // Compared byte for byte: compact JSON with its keys in alphabetical order, as QJsonObject
    // keeps them, and the fake clock's time as downloadedAt.
    EXPECT_EQ(readFile(folder + QStringLiteral("/pending-update.json")),
              QByteArray(R"({"downloadedAt":1709600000123,"installPath":")") + installerPath().toUtf8()
                  + R"(","platform":"windows","version":"0.7.0"})");
    EXPECT_EQ(test::await(downloads.checkPendingUpdateForVersion(QStringLiteral("0.7.0")))->installPath,
              installerPath());
    // The request carried no headers of the app's own.
    const RestRequest request = server.requestsTo("GET", "/downloads/*").first();
    EXPECT_TRUE(request.header("Authorization").isEmpty());
    EXPECT_TRUE(request.header("Range").isEmpty());
}

TEST_F(DownloadTransferTest, WithoutAnyTotalThePercentStaysZeroUntilCompleted)
{
    offer([](UpdateOffer &o) { o.sendLength = false; });
    // Neither the reply nor the caller gives a size now, so there is nothing to work a percent out
    // from.
    const QString id = start(std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return server.app().openDownloads() == 1; }));
    server.app().sendDownloadBytes(1200);
    ASSERT_TRUE(test::spinUntil([&] { return downloads.getProgress(id)->receivedBytes == 1200; }));
    server.app().sendDownloadBytes(-1);
    ASSERT_TRUE(waitForEnd(id));
    // At least the starting value, one for the 1200 bytes and the completed one.
    ASSERT_GE(values.size(), 3);
    for (qsizetype i = 0; i + 1 < values.size(); ++i) {
        EXPECT_EQ(values[i].percent, 0);
        EXPECT_EQ(values[i].totalBytes, std::nullopt);
    }
    // Once the body has ended, the bytes received serve as the total: 3000 of 3000 and 100
    // percent.
    EXPECT_EQ(values.last(), (DownloadProgress{id, DownloadStatus::completed, 100, 3000, 3000}));

    // The expected size stands in for a missing Content-Length.
    values.clear();
    const QString second = start(6000);
    ASSERT_TRUE(test::spinUntil([&] { return server.app().openDownloads() == 1; }));
    server.app().sendDownloadBytes(1500);
    ASSERT_TRUE(test::spinUntil([&] { return downloads.getProgress(second)->receivedBytes == 1500; }));
    // 1500 of the declared 6000 is 25 percent. This download is left running; TearDown releases
    // the rest of its body.
    EXPECT_EQ(downloads.getProgress(second), (DownloadProgress{second, DownloadStatus::downloading, 25, 1500, 6000}));
}

TEST_F(DownloadTransferTest, ABodyShorterThanItsLengthFails)
{
    // The reply announces 3000 bytes but its body stops after 1000, sent without waiting for the
    // test.
    offer([](UpdateOffer &o) {
        o.truncateAt = 1000;
        o.manualPace = false;
    });
    LogCapture log;
    const QString id = start();
    ASSERT_TRUE(waitForEnd(id));
    // A failed value starts over: percent and bytes go back to 0, and the total is the caller's
    // 5000 again, not the 3000 from the reply.
    EXPECT_EQ(values.last(), (DownloadProgress{id, DownloadStatus::failed, 0, 0, 5000}));
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("DownloadService download error: ")).size(), 1);
    // Without a record, the partial file cannot be offered as a finished update later.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/pending-update.json")));
    // Only this transfer's values: a queued value of the previous test's download may still arrive.
    for (const DownloadProgress &v : values) {
        if (v.id == id) {
            EXPECT_NE(v.status, DownloadStatus::completed);
        }
    }
}

namespace {

// A reply written by hand: `head` after the status line, then `body` as it stands,
// then the connection is closed.
RestReply handWritten(const QByteArray &head, const QByteArray &body)
{
    RestReply reply;
    // Takes copies of both parts, because it runs when the request arrives, after this function
    // has returned.
    reply.raw = [head, body](QTcpSocket *socket) {
        // When `head` states no length or encoding, the closing of the connection is what marks
        // the end of the body.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n" + head
                      + "\r\n" + body);
        // Closes once the pending bytes are written, so the body is not cut short here.
        socket->disconnectFromHost();
    };
    return reply;
}

QByteArray chunk(const QByteArray &bytes)
{
    // One piece of a chunked body: its size in hexadecimal, the bytes, and a line end. 1000 bytes
    // start with "3e8". The caller adds the closing "0" chunk.
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

}  // namespace

// Each check of a transfer's end on its own: a broken transfer that no length
// could tell, and a clean end that only the stated length can tell.
TEST_F(DownloadTransferTest, EachEndCheckFailsABrokenTransferOnItsOwn)
{
    // Too short for the 3000 bytes stated in the second case. In the first, the same bytes follow
    // a gzip header as data that does not decompress; the explicit size of 10 keeps the header's
    // zero bytes, which would otherwise end the string.
    const QByteArray part(1000, 'p');
    const struct {
        const char *what;
        RestReply reply;
    } cases[] = {
        // No length at all (a compressed reply never has one): the transfer error alone tells.
        {"a compressed body that cannot be decoded",
         handWritten("Content-Encoding: gzip\r\n", QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + part)},
        // The transfer itself ends without error, short of the length the reply stated.
        {"a stated length the body falls short of",
         handWritten("Transfer-Encoding: chunked\r\nContent-Length: 3000\r\n", chunk(part) + "0\r\n\r\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.script("GET", "/downloads/QuillMoss-Setup-0.7.0.exe", c.reply, 1);
        // Drops the previous case's failed value, which waitForEnd could otherwise take for the
        // end of this download.
        values.clear();
        LogCapture log;
        // Declares no size, so a mismatch with the caller's number cannot be what makes the case
        // fail.
        const QString id = start(std::nullopt);
        ASSERT_TRUE(waitForEnd(id));
        EXPECT_EQ(values.last(), (DownloadProgress{id, DownloadStatus::failed, 0, 0, std::nullopt}));
        // One failure gives one log line, however many of the checks notice it.
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("DownloadService download error: ")).size(), 1)
            << log.lines().join('|').toStdString();
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/pending-update.json")));
    }
}

// More than the reply stated or the update offered is not the installer asked
// for; a body that states nothing may not fill the disk either.
TEST_F(DownloadTransferTest, ABodyOverItsStatedLengthOrTheDeclaredSizeFails)
{
    // The limit for a body whose size neither the reply nor the caller states. It equals the other
    // limits in the table, so all cases expect the same message.
    downloads.setUnstatedCeiling(1500);
    const QByteArray part(1000, 'p');
    // Every body is 2000 bytes against a limit of 1500, and the limit comes from a different place
    // each time: the stated length, the declared size, the declared size against a larger stated
    // length, and the ceiling.
    const struct {
        const char *what;
        RestReply reply;
        std::optional<qint64> expected;
    } cases[] = {
        {"a chunked body longer than its stated length",
         handWritten("Transfer-Encoding: chunked\r\nContent-Length: 1500\r\n", chunk(part) + chunk(part) + "0\r\n\r\n"),
         std::nullopt},
        {"a body without a length longer than the declared size", handWritten("", part + part), 1500},
        {"a stated length over the declared size", handWritten("Content-Length: 2000\r\n", part + part), 1500},
        {"a body that states no size, over the ceiling", handWritten("", part + part), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.script("GET", "/downloads/QuillMoss-Setup-0.7.0.exe", c.reply, 1);
        values.clear();
        LogCapture log;
        const QString id = start(c.expected);
        ASSERT_TRUE(waitForEnd(id));
        EXPECT_EQ(values.last(), (DownloadProgress{id, DownloadStatus::failed, 0, 0, c.expected}));
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("DownloadService download error: the body ran over 1500 bytes")),
                  QStringList{QStringLiteral("DownloadService download error: the body ran over 1500 bytes")});
        // Bytes past the limit must not reach the disk. A missing file has size 0 here and passes
        // too, as when a transfer is refused before anything is written.
        EXPECT_LE(QFileInfo(installerPath()).size(), 1500);
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/pending-update.json")));
    }
}

TEST_F(DownloadTransferTest, AServerFloodingTheDownloadWaitsWhileTheWindowIsBusy)
{
    // The server streams from a thread of its own while this thread, which
    // writes the file, is held (here until the flow stops): only Qt's network
    // thread reads, and it must stop near its buffer's size by itself.
    constexpr qint64 kBody = qint64(64) << 20;
    // Each framing gets a server of its own. The body is 64 MiB, 67108864 bytes, so a transfer
    // that kept reading without a limit would go well past the bound checked below.
    for (const test::FloodCase &c : test::floodCases) {
        SCOPED_TRACE(c.name);
        FloodServer flood({.framing = c.framing, .bodyBytes = kBody, .heldAfterMs = test::scaledWait(300)});
        values.clear();
        const QString id =
            test::await(downloads.startDownload(flood.baseUrl() + QStringLiteral("/setup.exe"),
                                                QStringLiteral("setup.exe"), QStringLiteral("0.7.0"), std::nullopt));
        // Spins the event loop just until the request is there; the server sends the body after
        // release().
        ASSERT_TRUE(test::spinUntil([&] { return flood.hasRequest(); }));
        flood.release();
        // Blocks this thread without running its event loop, so nothing is taken out of the
        // reply's buffer and written to the file in the meantime.
        flood.waitWhileFlowing();
        // Sent bytes stay near the read buffer's size when the reader stops by itself. Without
        // such a limit the backlog would grow in memory while the window is busy.
        EXPECT_LT(flood.bytesSent(), DownloadTransfer::readBufferBytes + test::floodSlack);

        // Once the window is free again the file takes the whole body.
        ASSERT_TRUE(waitForEnd(id));
        // Holding the sender back must not lose anything: the transfer goes on afterwards and ends
        // with every byte counted.
        EXPECT_EQ(values.last(), (DownloadProgress{id, DownloadStatus::completed, 100, kBody, kBody}));
        EXPECT_EQ(QFileInfo(folder + QStringLiteral("/setup.exe")).size(), kBody);
    }
}

TEST_F(DownloadTransferTest, FollowsARedirectToAnotherHostAndEndsALoop)
{
    // An installer may come from another host: the request carries nothing of
    // the app's own, so it may follow there, a bounded number of times.
    offer([](UpdateOffer &o) { o.manualPace = false; });
    // Another loopback address than the development server's, which makes the redirect one between
    // hosts.
    FakeServer mirror(FakeServer::Listen{QHostAddress(QStringLiteral("127.0.0.2"))});
    mirror.on("GET", "/get", redirectReply(302, url().toUtf8()));
    mirror.on("GET", "/loop", redirectReply(302, "/loop"));
    const QString file = QStringLiteral("QuillMoss-Setup-0.7.0.exe");

    const QString id = test::await(
        downloads.startDownload(mirror.baseUrl() + QStringLiteral("/get"), file, QStringLiteral("0.7.0"), 5000));
    ASSERT_TRUE(waitForEnd(id));
    EXPECT_EQ(values.last(), (DownloadProgress{id, DownloadStatus::completed, 100, 3000, 3000}));
    // The total is the length the installer's own reply states, not the redirect's.
    for (const DownloadProgress &v : values) {
        // The value from before the reply still has the declared 5000, so just those with received
        // bytes are checked.
        if (v.id == id && v.receivedBytes > 0) {
            EXPECT_EQ(v.totalBytes, 3000);
        }
    }
    EXPECT_EQ(readFile(installerPath()), server.app().installer());
    EXPECT_TRUE(server.requestsTo("GET", "/downloads/*").first().header("Authorization").isEmpty());

    LogCapture log;
    // Asks for another version, so that this start is a download of its own.
    const QString looped = test::await(
        downloads.startDownload(mirror.baseUrl() + QStringLiteral("/loop"), file, QStringLiteral("0.7.1"), 3000));
    ASSERT_TRUE(waitForEnd(looped));
    EXPECT_EQ(values.last(), (DownloadProgress{looped, DownloadStatus::failed, 0, 0, 3000}));
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("DownloadService download error: ")),
              QStringList{QStringLiteral("DownloadService download error: more than 5 redirects")});
    // The first request and five followed redirects make six; the sixth redirect reply is the one
    // that ends the download.
    EXPECT_EQ(mirror.count("GET", "/loop"), 1 + DownloadTransfer::maxRedirects);
}

TEST_F(DownloadTransferTest, ARedirectFromHttpsToHttpFailsAndSendsNothingThere)
{
    // Lets the TLS connection succeed for the length of this test, so the redirect is what fails
    // and not the certificate.
    const test::TrustLoopbackCertificate trust;
    FakeServer secure(FakeServer::Listen{.tls = true});
    // The target is the plain HTTP address of the development server, whose request list shows
    // below whether anything was sent there.
    secure.on("GET", "/down", redirectReply(302, url().toUtf8()));
    LogCapture log;
    const QString id = test::await(downloads.startDownload(secure.baseUrl() + QStringLiteral("/down"),
                                                           QStringLiteral("QuillMoss-Setup-0.7.0.exe"),
                                                           QStringLiteral("0.7.0"), 3000));
    ASSERT_TRUE(waitForEnd(id));
    EXPECT_EQ(values.last(), (DownloadProgress{id, DownloadStatus::failed, 0, 0, 3000}));
    // The message names the refused address, which sets this failure apart from one of the
    // connection.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("DownloadService download error: ")),
              QStringList{QStringLiteral("DownloadService download error: refused a redirect to ") + url()});
    EXPECT_EQ(secure.count("GET", "/down"), 1);
    EXPECT_TRUE(server.requestsTo("GET", "/downloads/*").isEmpty());
}

TEST_F(DownloadTransferTest, RefusedStatusFailsAnd206IsAccepted)
{
    // The reply has a body, which must not end up on disk as the installer.
    server.script("GET", "/downloads/QuillMoss-Setup-0.7.0.exe", RestReply::json(404, R"({"detail":"gone"})"), 1);
    {
        LogCapture log;
        const QString id = start();
        ASSERT_TRUE(waitForEnd(id));
        EXPECT_EQ(values.last(), (DownloadProgress{id, DownloadStatus::failed, 0, 0, 5000}));
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("DownloadService download error: ")),
                  QStringList{QStringLiteral("DownloadService download error: HTTP 404")});
        EXPECT_FALSE(QFile::exists(installerPath()));
    }
    // Built with the JSON helper for its status and body, then given the content type of a binary
    // file.
    RestReply partial = RestReply::json(206, QByteArray(700, 'p'));
    partial.contentType = "application/octet-stream";
    server.script("GET", "/downloads/QuillMoss-Setup-0.7.0.exe", partial, 1);
    values.clear();
    const QString id = start();
    ASSERT_TRUE(waitForEnd(id));
    // The caller declared 5000, but a reply that states and delivers 700 completes with 700. The
    // declared size is an upper limit, not a size that has to be met.
    EXPECT_EQ(values.last(), (DownloadProgress{id, DownloadStatus::completed, 100, 700, 700}));
    EXPECT_EQ(readFile(installerPath()), QByteArray(700, 'p'));
}

TEST_F(DownloadTransferTest, ASecondStartOfTheSameVersionFollowsTheRunningDownload)
{
    const QString id = start();
    // The first request must be open at the server, so the second start meets a download that is
    // really under way.
    ASSERT_TRUE(test::spinUntil([&] { return server.app().openDownloads() == 1; }));
    EXPECT_EQ(start(), id);
    EXPECT_EQ(downloads.runningDownloadFor(QStringLiteral("0.7.0")), id);
    server.app().sendDownloadBytes(-1);
    ASSERT_TRUE(waitForEnd(id));
    // The same id alone would not prove that the transfer is shared; a single request does.
    EXPECT_EQ(server.requestsTo("GET", "/downloads/*").size(), 1);
    EXPECT_EQ(values.last().status, DownloadStatus::completed);

    // After it ended a start is a new download, with a new id even on a clock that stands still.
    const QString again = start();
    EXPECT_NE(again, id);
    // The number is the clock's time or, when that is already used, one more than the last. On the
    // standing clock http_1709600000123 is followed by http_1709600000124.
    EXPECT_EQ(again, QStringLiteral("http_") + QString::number(id.mid(5).toLongLong() + 1));
}

TEST_F(DownloadTransferTest, OnlyHttpAddressesAreFetched)
{
    // Two addresses with schemes other than HTTP and one that is no address at all.
    for (const QString &address : {QStringLiteral("ftp://127.0.0.1/QuillMoss-Setup.exe"),
                                   QStringLiteral("file:///etc/passwd"), QStringLiteral("not a url")}) {
        values.clear();
        LogCapture log;
        const QString id =
            test::await(downloads.startDownload(address, QStringLiteral("x.exe"), QStringLiteral("0.7.1"), 10));
        // Read directly after the start, without spinning the event loop: a refused address has
        // failed by the time the id comes back, and no request is made.
        EXPECT_EQ(downloads.getProgress(id), (DownloadProgress{id, DownloadStatus::failed, 0, 0, 10}));
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("DownloadService download error: ")).size(), 1)
            << log.lines().join('|').toStdString();
    }
    EXPECT_TRUE(server.requestsTo("GET", "/downloads/*").isEmpty());
}

TEST_F(DownloadTransferTest, ANewDownloadReplacesTheOlderInstaller)
{
    // A finished download of 0.6.9 under another name is replaced by 0.7.0's.
    const QString old = folder + QStringLiteral("/old-setup.exe");
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    // The record is how the service learns which file belongs to the older download.
    PendingUpdate record{QStringLiteral("0.6.9"), QStringLiteral("windows"), old, 1};
    QFile r(folder + QStringLiteral("/pending-update.json"));
    ASSERT_TRUE(r.open(QIODevice::WriteOnly));
    r.write(QJsonDocument(record.toJson()).toJson());
    r.close();
    offer([](UpdateOffer &o) { o.manualPace = false; });
    const QString id = start();
    ASSERT_TRUE(waitForEnd(id));
    EXPECT_EQ(values.last().status, DownloadStatus::completed);
    EXPECT_FALSE(QFile::exists(old));
    // The new record has taken the place of the one for 0.6.9 in the same file.
    EXPECT_EQ(test::await(downloads.checkPendingUpdate())->version, QStringLiteral("0.7.0"));
}

TEST_F(DownloadTransferTest, AHostWhoseHeadersNeverEndHoldsBackNoLaterDownloadNorTheClose)
{
    // A mirror whose header section never ends keeps its manager's thread
    // reading; the newer offer's download replaces it and still gets through.
    EndlessHeaderServer hostile(EndlessHeaderServer::Shape::manyLines);
    const QString held = test::await(downloads.startDownload(hostile.baseUrl() + QStringLiteral("/hang"),
                                                             QStringLiteral("QuillMoss-Setup-0.6.9.exe"),
                                                             QStringLiteral("0.6.9"), 3000));
    // Makes sure the first download is really held in its headers before the next one starts;
    // otherwise the test would show nothing about waiting behind it.
    ASSERT_TRUE(test::spinUntil([&] { return hostile.feeding(); }));

    offer([](UpdateOffer &o) { o.manualPace = false; });
    // Starting another version ends the one still running, as the held download's failed status
    // shows further down.
    const QString id = start(3000);
    ASSERT_TRUE(waitForEnd(id)) << "the later download waited behind the held one";
    EXPECT_EQ(values.last(), (DownloadProgress{id, DownloadStatus::completed, 100, 3000, 3000}));
    EXPECT_EQ(downloads.getProgress(held)->status, DownloadStatus::failed);
    EXPECT_EQ(readFile(installerPath()), server.app().installer());
    // Not asked whether the held one is still fed: it was aborted and its
    // manager retired, and on a busy machine its thread gets free now and then
    // and the connection ends.

    // One held at the close is not waited for: its manager is left to end with the process.
    const QString last = test::await(downloads.startDownload(hostile.baseUrl() + QStringLiteral("/hang"),
                                                             QStringLiteral("QuillMoss-Setup-0.7.1.exe"),
                                                             QStringLiteral("0.7.1"), 3000));
    // The count covers both requests to this server: the one for 0.6.9 and this one.
    ASSERT_TRUE(test::spinUntil([&] { return hostile.hangs() == 2; }));
    const QList<QNetworkReply *> hanging = NetworkPool::repliesUnderWay();
    // One reply means that the aborted 0.6.9 download no longer counts and that the finished one
    // is gone, so first() is the reply held now.
    ASSERT_EQ(hanging.size(), 1);
    // A QPointer turns null when its object is deleted, which lets the test see what close() did
    // with the manager without touching freed memory.
    const QPointer<QNetworkAccessManager> heldManager(hanging.first()->manager());
    NetworkPool::close();
    EXPECT_FALSE(heldManager.isNull()) << "the held manager was deleted, so its thread was waited for";
    // Closing the pool publishes no end for the held download; its last state stays.
    EXPECT_EQ(downloads.getProgress(last)->status, DownloadStatus::downloading);
    // Ends the feeding after the checks, since those need the headers to be still coming during
    // close().
    hostile.stop();
}

TEST(DownloadPercent, RoundsHalfAwayFromZeroWithinBounds)
{
    // Without a total, or with a total of 0, the result is 0 and nothing is divided.
    EXPECT_EQ(DownloadTransfer::percentOf(0, std::nullopt), 0);
    EXPECT_EQ(DownloadTransfer::percentOf(10, 0), 0);
    // 4 of 1000 is 0.4 and rounds to 0, while 5 of 1000 is exactly 0.5 and rounds up to 1.
    EXPECT_EQ(DownloadTransfer::percentOf(4, 1000), 0);
    EXPECT_EQ(DownloadTransfer::percentOf(5, 1000), 1);
    // 99.5 rounds to 100, so a percent of 100 does not mean the download is complete; the status
    // tells that.
    EXPECT_EQ(DownloadTransfer::percentOf(995, 1000), 100);
    // More bytes than the total would give 200 and is held at 100.
    EXPECT_EQ(DownloadTransfer::percentOf(2000, 1000), 100);
}

TEST(DownloadFileName, PlainLastSegmentsOnly)
{
    // Query and fragment are cut off, and percent escapes stay as written, so `%20` never becomes
    // a space. An empty segment, dot names, a double or trailing dot, a colon and other schemes
    // give the fallback name. So do Windows device names in any case, with or without an
    // extension; CONSOLE.exe passes because the whole stem is compared. The record's own name is
    // refused too, since an installer saved under it would collide with the record.
    const struct {
        const char *url;
        const char *name;
    } cases[] = {
        {"https://x.example/d/QuillMoss-Setup-0.7.0.exe", "QuillMoss-Setup-0.7.0.exe"},
        {"https://x.example/d/QuillMoss-Setup.exe?token=1#frag", "QuillMoss-Setup.exe"},
        {"https://x.example/d/Quill%20Moss.exe", "Quill%20Moss.exe"},
        {"http://127.0.0.1:8765/downloads/setup.exe", "setup.exe"},
        {"https://x.example/d/", "quillmoss-update"},
        {"https://x.example", "quillmoss-update"},
        {"https://x.example/d/..", "quillmoss-update"},
        {"https://x.example/d/.", "quillmoss-update"},
        {"https://x.example/d/a..b.exe", "quillmoss-update"},
        {"https://x.example/d/setup.exe.", "quillmoss-update"},
        {"https://x.example/d/setup.exe%20", "setup.exe%20"},
        {"https://x.example/d/a:b.exe", "quillmoss-update"},
        {"https://x.example/d/CON", "quillmoss-update"},
        {"https://x.example/d/nul.exe", "quillmoss-update"},
        {"https://x.example/d/COM1.exe", "quillmoss-update"},
        {"https://x.example/d/lpt9", "quillmoss-update"},
        {"https://x.example/d/CONSOLE.exe", "CONSOLE.exe"},
        {"https://x.example/d/pending-update.json", "quillmoss-update"},
        {"https://x.example/d/QUILLMOSS-UPDATE.PS1", "quillmoss-update"},
        {"ftp://x.example/d/setup.exe", "quillmoss-update"},
        {"file:///tmp/setup.exe", "quillmoss-update"},
        {"not a url", "quillmoss-update"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DownloadService::fileNameFor(QString::fromUtf8(c.url)), QString::fromUtf8(c.name)) << c.url;
}
