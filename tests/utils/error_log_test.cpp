/*
 * Checks how ErrorLog turns Qt messages, async failures and platform errors into text entries, and
 * which messages it passes on to the console. The suite installs its own message handler before
 * the log hooks itself in, so whatever the log hands on ends up in g_printed. Both the log and
 * g_printed outlive a single test and are not cleared, so tests find their entries by a
 * distinctive text or look at the newest one.
 */
#include "utils/detached_task.h"
#include "utils/error_log.h"

#include "support/async_test.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <stdexcept>

namespace {

// Stands for the console: what the error log hands on.
QMutex g_printedMutex;
// Guarded by g_printedMutex, because Qt calls a message handler on whichever thread logs.
QStringList g_printed;
QtMessageHandler g_console = nullptr;

void printed(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        // The lock ends before g_console is called: QMutex is not recursive, so a handler that
        // logged again would otherwise deadlock here.
        QMutexLocker lock(&g_printedMutex);
        g_printed.append(message);
    }
    if (g_console)
        g_console(type, context, message);
}

QStringList printedLines()
{
    QMutexLocker lock(&g_printedMutex);
    return g_printed;
}

// Matches a start such as "[2024-03-05T10:30:00.123] ", with exactly three digits of milliseconds
// and the space after the bracket.
const QRegularExpression kStamp(QStringLiteral(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\] )"));

class ErrorLogTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Must come before hook(): printed() has to be the handler in place for the log to hand
        // messages on to it. Installed afterwards, it would replace the log's handler.
        g_console = qInstallMessageHandler(printed);
        ErrorLog::hook();
        ErrorLog::hook();  // a second call changes nothing
    }

    // Entries holding `marker` (entries of earlier tests stay in the log).
    static QStringList entriesWith(const QString &marker) { return ErrorLog::logs().filter(marker); }
};

}  // namespace

TEST_F(ErrorLogTest, QtWarningBecomesAnEntryAndStillPrints)
{
    // Built by hand rather than with qWarning(), so that file, line, function and category are
    // fixed and can be compared exactly.
    QMessageLogger("src/widgets/card.cpp", 42, "void Card::paint()", "qt.widgets").warning("card %d broke", 7);

    const QStringList entries = entriesWith(QStringLiteral("card 7 broke"));
    ASSERT_EQ(entries.size(), 1);
    const QString entry = entries.first();
    ASSERT_TRUE(entry.endsWith(QLatin1Char('\n')));
    // The final newline is cut off first; split() would otherwise add an empty last element, which
    // would count as a stack line below.
    const QStringList lines = entry.chopped(1).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 6);
    EXPECT_TRUE(kStamp.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] QtWarningMsg: card 7 broke")));
    EXPECT_EQ(lines[1], QStringLiteral("--- context ---"));
    EXPECT_EQ(lines[2], QStringLiteral("src/widgets/card.cpp:42 in void Card::paint()"));
    EXPECT_EQ(lines[3], QStringLiteral("--- library ---"));
    EXPECT_EQ(lines[4], QStringLiteral("qt.widgets"));
    EXPECT_EQ(lines[5], QStringLiteral("--- stack (top 40) ---"));
    // Six lines come before the stack, so whatever is left is stack and may be 40 lines at most.
    EXPECT_LE(lines.size() - 6, 40);
#ifdef __GLIBC__
    EXPECT_GT(lines.size(), 6);  // glibc gives a stack
#endif
    EXPECT_TRUE(printedLines().contains(QStringLiteral("card 7 broke")));
}

TEST_F(ErrorLogTest, ReportWithoutContextAndCriticalsAndFatalsKinds)
{
    QMessageLogger(nullptr, 0, nullptr).critical("bare critical");
    const QStringList entries = entriesWith(QStringLiteral("bare critical"));
    ASSERT_EQ(entries.size(), 1);
    const QStringList lines = entries.first().split(QLatin1Char('\n'));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] QtCriticalMsg: bare critical")));
    EXPECT_EQ(lines[2], QStringLiteral("(no context)"));
    // QMessageLogger sets this category itself when none is given.
    EXPECT_EQ(lines[4], QStringLiteral("default"));
}

TEST_F(ErrorLogTest, KnownNoiseLeavesLogAndConsoleUntouched)
{
    // Snapshots are compared, since earlier tests may have left lines in both places.
    const QStringList before = ErrorLog::logs();
    const qsizetype printedBefore = printedLines().size();
    qWarning("Assertion: RenderBox was not laid out: Card#1");
    EXPECT_EQ(ErrorLog::logs(), before);
    EXPECT_EQ(printedLines().size(), printedBefore);
}

TEST_F(ErrorLogTest, DebugAndInfoOnlyPrint)
{
    qInfo("just information 1f3a");
    qDebug("just debugging 1f3a");
    EXPECT_TRUE(entriesWith(QStringLiteral("1f3a")).isEmpty());
    EXPECT_TRUE(printedLines().contains(QStringLiteral("just information 1f3a")));
}

TEST_F(ErrorLogTest, AsyncEntriesKeepFortyNonBlankStackLines)
{
    QStringList stack;
    // Each of the 50 frames is followed by a line of spaces. Were blanks counted, 40 lines would
    // reach only frame 19; skipping them reaches frame 39, which with the heading makes 41 lines.
    for (int i = 0; i < 50; ++i) {
        stack.append(QStringLiteral("#%1 frame").arg(i));
        stack.append(QStringLiteral("   "));
    }
    ErrorLog::captureAsync(QStringLiteral("loadToken failed 77"), stack.join(QLatin1Char('\n')));

    const QString entry = ErrorLog::logs().last();
    const QStringList lines = entry.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 41);
    EXPECT_TRUE(kStamp.match(lines[0]).hasMatch());
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] async: loadToken failed 77")));
    EXPECT_EQ(lines[1], QStringLiteral("#0 frame"));
    EXPECT_EQ(lines[40], QStringLiteral("#39 frame"));

    ErrorLog::captureAsync(QStringLiteral("no stack 78"));
    EXPECT_TRUE(ErrorLog::logs().last().endsWith(QStringLiteral("] async: no stack 78\n")));
}

TEST_F(ErrorLogTest, PlatformEntries)
{
    ErrorLog::capturePlatform(QStringLiteral("std::bad_alloc"), QStringLiteral("#0 a\n\n#1 b"));
    EXPECT_EQ(ErrorLog::logs().last(), QStringLiteral("[platform] std::bad_alloc\n#0 a\n\n#1 b"));
}

TEST_F(ErrorLogTest, DetachedFailuresBecomeAsyncEntries)
{
    bool ran = false;
    startDetached(
        [&ran]() -> QCoro::Task<void> {
            ran = true;
            throw std::runtime_error("sync broke 5c");
            // Not reached, but it makes the lambda a coroutine, so the exception ends up in the
            // task instead of leaving the call itself.
            co_return;
        },
        QStringLiteral("SyncManager.sync"));
    ASSERT_TRUE(test::spinUntil([] { return !ErrorLog::logs().filter(QStringLiteral("sync broke 5c")).isEmpty(); }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(entriesWith(QStringLiteral("] async: SyncManager.sync: sync broke 5c")).size(), 1);
}

TEST_F(ErrorLogTest, KeepsTheLatestEntries)
{
    // Twenty more than fit: entries 0 to 19 are pushed out, along with those of earlier tests, so
    // the oldest one left is "bulk 20".
    for (int i = 0; i < ErrorLog::maxEntries + 20; ++i)
        ErrorLog::capturePlatform(QStringLiteral("bulk %1").arg(i));
    const QStringList logs = ErrorLog::logs();
    EXPECT_EQ(logs.size(), ErrorLog::maxEntries);
    EXPECT_EQ(logs.last(), QStringLiteral("[platform] bulk %1\n").arg(ErrorLog::maxEntries + 19));
    EXPECT_EQ(logs.first(), QStringLiteral("[platform] bulk 20\n"));
}

TEST(ErrorLogText, TimeStampAndTopLines)
{
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}$)"))
                    .match(ErrorLog::now())
                    .hasMatch())
        << ErrorLog::now().toStdString();
    // Blank lines are skipped without counting towards the limit, and the lines kept are not
    // trimmed: " a" and "b " fill the two places, so " c" is left out.
    EXPECT_EQ(ErrorLog::topLines(QStringLiteral("\n a\n\t\nb \n c"), 2), QStringLiteral(" a\nb "));
    EXPECT_EQ(ErrorLog::topLines(QString()), QString());
}
