#pragma once

#include "platform/script_launcher.h"

#include <QList>

#include <stdexcept>

// Records what would be started; `fail` makes the start throw.
class FakeScriptLauncher : public ScriptLauncher {
public:
    struct Call {
        QString program;
        QStringList arguments;
    };
    QString folder = QStringLiteral("C:\\Windows\\System32");
    bool fail = false;
    QList<Call> calls;

    QString systemFolder() const override { return folder; }
    void startDetached(const QString &program, const QStringList &arguments) override
    {
        if (fail)
            throw std::runtime_error("the script host did not start");
        calls.append({program, arguments});
    }
};
