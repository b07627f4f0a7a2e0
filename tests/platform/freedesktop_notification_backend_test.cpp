/*
 * Checks the desktop notification client against a fake notification service on a private message
 * bus. The fixture starts a bus daemon, registers the fake service on one connection and gives the
 * client another, and the fake records what reaches it and answers with ids. Both sides live on
 * the test's thread, so the tests must spin the event loop for calls and replies to move. A
 * further test covers escaping alone, and the last one a bus that cannot be reached.
 */
#include "platform/freedesktop_notification_backend.h"

#include "config/notification_config.h"
#include "support/async_test.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The notification service's side, on a private bus.
class FakeNotificationService : public QDBusVirtualObject {
public:
    // The answer to GetCapabilities. A test that wants a different service must change it before
    // initialize(), which is when the client asks.
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("body-markup")};
    QList<QVariantList> notified;
    QList<uint> closed;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() == u"GetCapabilities") {
            connection.send(message.createReply(capabilities));
        } else if (message.member() == u"Notify") {
            notified.append(message.arguments());
            // A call that names an existing id gets the same id back, so the counter moves only
            // for new notifications.
            const uint replaces = message.arguments().value(1).toUInt();
            connection.send(message.createReply(replaces != 0 ? replaces : ++_lastId));
        } else if (message.member() == u"CloseNotification") {
            closed.append(message.arguments().value(0).toUInt());
            connection.send(message.createReply());
        } else {
            // Returning false tells Qt that the call was not handled here.
            return false;
        }
        return true;
    }

private:
    // Raised before use, so the first new notification gets 41 and the second 42, the numbers the
    // tests expect.
    uint _lastId = 40;
};

// Runs its own dbus-daemon. Kept out of the valgrind run: QProcess reaps the child
// with a waitid() call that valgrind misreads as a bad pointer.
class FreedesktopNotificationBusNoValgrind : public testing::Test {
protected:
    void SetUp() override
    {
        // Staying in the foreground keeps the daemon the direct child that TearDown can kill, and
        // printing the address to standard output is how the test learns where to connect.
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                      QStringLiteral("--address=unix:dir=") + dir.path()});
        if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000))
            GTEST_SKIP() << "no dbus-daemon";
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        QDBusConnection server = QDBusConnection::connectToBus(address, QStringLiteral("notifications-server"));
        ASSERT_TRUE(server.isConnected());
        // The object goes in before the service name is claimed, so whoever finds the name also
        // finds something that answers.
        ASSERT_TRUE(server.registerVirtualObject(FreedesktopNotificationBackend::path, &service));
        ASSERT_TRUE(server.registerService(FreedesktopNotificationBackend::service));
        client = std::make_unique<FreedesktopNotificationBackend>(
            QDBusConnection::connectToBus(address, QStringLiteral("notifications-client")));
    }
    void TearDown() override
    {
        // The client goes before its connection, and both connections before the daemon they talk
        // to. This also runs after a skipped SetUp, when there is no client yet.
        client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("notifications-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("notifications-server"));
        daemon.kill();
        daemon.waitForFinished(5000);
    }
    void initialize()
    {
        ASSERT_TRUE(client->initialize(NotificationConfig::registration()));
        answered();  // the capabilities arrive
    }
    // Every call the client made has had its reply handled (each watcher goes once it has).
    void answered()
    {
        ASSERT_TRUE(test::spinUntil([&] { return client->findChildren<QDBusPendingCallWatcher *>().isEmpty(); }));
    }

    // Declared before the daemon and so destroyed after it, which keeps the socket's directory in
    // place while the daemon may still use it.
    QTemporaryDir dir;
    QProcess daemon;
    FakeNotificationService service;
    std::unique_ptr<FreedesktopNotificationBackend> client;
};

}  // namespace

TEST(FreedesktopNotificationMarkup, EscapesAmpersandAndAngleBrackets)
{
    EXPECT_EQ(FreedesktopNotificationBackend::escapeMarkup(QStringLiteral("<b>A & B</b> \"ok\" 任务")),
              QStringLiteral("&lt;b&gt;A &amp; B&lt;/b&gt; \"ok\" 任务"));
    // Text that already looks escaped is escaped once more, so the user sees exactly the
    // characters that were passed in.
    EXPECT_EQ(FreedesktopNotificationBackend::escapeMarkup(QStringLiteral("&amp;")), QStringLiteral("&amp;amp;"));
}

TEST_F(FreedesktopNotificationBusNoValgrind, NotifiesReplacesAndCloses)
{
    initialize();
    client->show(1, QStringLiteral("<b>A & B</b>"), QStringLiteral("任务提醒 <i>&"), QStringLiteral("t1"));
    ASSERT_TRUE(test::spinUntil([&] { return service.notified.size() == 1; }));
    const QVariantList args = service.notified.first();
    // Stops here on a wrong count, since the checks below pick the arguments by position.
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args.at(0).toString(), QStringLiteral("QuillMoss"));
    // Zero means that nothing is replaced: this is the first notification for id 1.
    EXPECT_EQ(args.at(1).toUInt(), 0u);
    EXPECT_EQ(args.at(3).toString(), QStringLiteral("<b>A & B</b>"));  // the summary is plain text
    EXPECT_EQ(args.at(4).toString(), QStringLiteral("任务提醒 &lt;i&gt;&amp;"));
    EXPECT_TRUE(args.at(5).toStringList().isEmpty());  // no actions: activation runs nothing
    // -1 leaves it to the service how long the notification stays.
    EXPECT_EQ(args.at(7).toInt(), -1);
    // The client learns the service's id only from the reply, so this wait has to come before the
    // next show() for it to be able to replace the first.
    answered();

    client->show(1, QStringLiteral("again"), QStringLiteral("b"), QStringLiteral("t1"));
    ASSERT_TRUE(test::spinUntil([&] { return service.notified.size() == 2; }));
    // The service answered the first call with 41, and the second show() for the same local id
    // must send that number back.
    EXPECT_EQ(service.notified.at(1).at(1).toUInt(), 41u);  // replaces what id 1 showed
    answered();

    client->show(2, QStringLiteral("other"), QStringLiteral("b"), QStringLiteral("t2"));
    ASSERT_TRUE(test::spinUntil([&] { return service.notified.size() == 3; }));
    answered();
    client->cancel(1);
    ASSERT_TRUE(test::spinUntil([&] { return service.closed.size() == 1; }));
    // The caller's id 1 has to be translated to the service's 41.
    EXPECT_EQ(service.closed.first(), 41u);
    client->cancelAll();
    ASSERT_TRUE(test::spinUntil([&] { return service.closed.size() == 2; }));
    // Just one more close arrives, for 42, because the notification with 41 was already cancelled.
    EXPECT_EQ(service.closed.at(1), 42u);
}

TEST_F(FreedesktopNotificationBusNoValgrind, ABodyIsPlainForAServiceWithoutMarkup)
{
    service.capabilities = {QStringLiteral("body")};
    initialize();
    client->show(1, QStringLiteral("t"), QStringLiteral("a < b"), QStringLiteral("t1"));
    ASSERT_TRUE(test::spinUntil([&] { return service.notified.size() == 1; }));
    // Without "body-markup" the service shows the body as it is, so escaping would put "&lt;"
    // before the user's eyes.
    EXPECT_EQ(service.notified.first().at(4).toString(), QStringLiteral("a < b"));
}

TEST_F(FreedesktopNotificationBusNoValgrind, ANotificationCancelledBeforeTheServiceAnsweredIsClosed)
{
    initialize();
    client->show(1, QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("t1"));
    // No service id is known at this point, so the client has to remember the cancellation and
    // send the close once the reply brings 41.
    client->cancel(1);  // the service has not answered yet
    ASSERT_TRUE(test::spinUntil([&] { return service.closed.size() == 1; }));
    EXPECT_EQ(service.closed.first(), 41u);
}

TEST(FreedesktopNotificationBackendOffline, WithoutABusInitializeFails)
{
    // Nothing listens at this path, so the client gets a connection that never came up, and
    // initialize() has to report that as false.
    FreedesktopNotificationBackend backend(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus")));
    EXPECT_FALSE(backend.initialize(NotificationConfig::registration()));
    backend.show(1, QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("p"));  // harmless
    backend.cancelAll();
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}
