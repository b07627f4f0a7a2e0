/*
 * Runs coroutines that nobody awaits and turns an exception that ends one into a warning plus a
 * call to a single process-wide handler. startDetached moves the factory and its context into
 * runGuarded, whose catch blocks lead to report, except that cancellation ends quietly.
 */
#include "utils/detached_task.h"

#include "utils/json/exceptions.h"

#include <QDebug>

namespace {

std::function<void(const QString &, const QString &)> &errorHandler()
{
    static std::function<void(const QString &, const QString &)> handler;
    return handler;
}

void report(const QString &context, const QString &error)
{
    qWarning().noquote() << context + QStringLiteral(": ") + error;
    // Calling an empty std::function throws, so until a handler is set the warning is the whole
    // report.
    if (errorHandler())
        errorHandler()(context, error);
}

// Parameters, unlike lambda captures, live in the coroutine frame.
QCoro::Task<void> runGuarded(std::function<QCoro::Task<void>()> make, QString context)
{
    try {
        co_await make();
    } catch (const CancelledError &) {
        // Its owner went: nobody is left to tell, and nothing failed.
    } catch (const std::exception &e) {
        report(context, QString::fromUtf8(e.what()));
    } catch (...) {
        report(context, QStringLiteral("unknown error"));
    }
}

}  // namespace

void startDetached(std::function<QCoro::Task<void>()> make, QString context)
{
    runGuarded(std::move(make), std::move(context));
}

void setDetachedErrorHandler(std::function<void(const QString &, const QString &)> handler)
{
    errorHandler() = std::move(handler);
}
