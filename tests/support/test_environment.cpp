/*
 * Keeps a test process away from the user's real folders and stops it when a test hangs.
 * isolateUserFolders() creates a temporary tree and points the XDG variables into it. The watchdog
 * is a listener that records when the current test began and a detached thread that compares that
 * time with the limit.
 */
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

std::unique_ptr<QTemporaryDir> g_root;
// Milliseconds on the steady clock at the start of the running test; 0 means no test is running,
// and the thread then skips its check.
std::atomic<long long> g_testStartedMs{0};
std::string g_currentTest;

long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class WatchdogListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &info) override
    {
        g_currentTest = std::string(info.test_suite_name()) + "." + info.name();
        g_testStartedMs = nowMs();
    }
    void OnTestEnd(const testing::TestInfo &) override { g_testStartedMs = 0; }
};

}  // namespace

void isolateUserFolders()
{
    g_root = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quillmoss-test-XXXXXX"));
    const QByteArray root = g_root->path().toUtf8();
    for (const char *sub : {"data", "config", "cache", "runtime", "home"})
        QDir().mkpath(QString::fromUtf8(root + "/" + sub));
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    // A runtime folder already set in the environment is kept, unlike the three above.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    QFile::setPermissions(QString::fromUtf8(root + "/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString isolatedRoot()
{
    return g_root ? g_root->path() : QString();
}

void startTestWatchdog(int seconds)
{
    testing::UnitTest::GetInstance()->listeners().Append(new WatchdogListener);
    std::thread([seconds] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const long long started = g_testStartedMs.load();
            if (started != 0 && nowMs() - started > seconds * 1000LL) {
                std::fprintf(stderr, "watchdog: %s ran longer than %d s (hung coroutine?)\n", g_currentTest.c_str(),
                             seconds);
                std::fflush(stderr);
                // _Exit runs no destructors or exit handlers, which could themselves wait on the
                // hung test.
                std::_Exit(3);
            }
        }
    }).detach();
}
