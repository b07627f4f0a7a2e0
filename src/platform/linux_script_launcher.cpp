/*
 * Refuses to launch by throwing a std::runtime_error that names the program; the arguments are
 * ignored.
 */
#include "platform/linux_script_launcher.h"

#include <stdexcept>

void LinuxScriptLauncher::startDetached(const QString &program, const QStringList &)
{
    throw std::runtime_error(QStringLiteral("cannot start %1 on this system").arg(program).toStdString());
}
