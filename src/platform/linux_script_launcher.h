#pragma once

#include "platform/script_launcher.h"

// There is no script host for the Windows hand-over here: starting one fails.
class LinuxScriptLauncher : public ScriptLauncher {
public:
    QString systemFolder() const override { return QString(); }
    void startDetached(const QString &program, const QStringList &arguments) override;
};
