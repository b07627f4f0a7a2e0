#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

// Starts a coroutine nobody awaits. Its failure is caught and logged with `context`
// (and handed to the error log's hook when one is installed), never lost.
void startDetached(std::function<QCoro::Task<void>()> make, QString context);

// Receives every failure of a detached task (the error log installs it).
void setDetachedErrorHandler(std::function<void(const QString &context, const QString &error)> handler);
