#pragma once

#include <QString>
#include <QStringList>

// Starts the update hand-over script in a process that outlives the application.
class ScriptLauncher {
public:
    virtual ~ScriptLauncher() = default;

    // The system's own program folder (on Windows "C:\Windows\System32"), where
    // the script host is taken from by its absolute path; empty when there is none.
    virtual QString systemFolder() const = 0;
    // Starts `program` detached. Throws std::runtime_error when it cannot.
    virtual void startDetached(const QString &program, const QStringList &arguments) = 0;
};
