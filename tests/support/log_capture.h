#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the Qt messages sent while it lives (instead of printing them), then
// puts the previous message handler back. One at a time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    // The lines that start with `prefix`.
    QStringList linesStartingWith(const QString &prefix) const;

private:
    QtMessageHandler _previous = nullptr;
};
