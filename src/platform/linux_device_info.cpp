/*
 * Answers questions about this computer from Qt's system information, the machine id files and the
 * "hostname" command. Nothing is cached between calls, and what cannot be read becomes 0 or none
 * instead of an error. Only hostnameCommandOutput() runs another process and can block for
 * seconds.
 */
#include "platform/linux_device_info.h"

#include <QByteArray>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>

namespace {

constexpr int kHostnameTimeoutMs = 3000;

// Fixed for this application: the derived id changes if this does.
const QByteArray kAppId = QByteArrayLiteral("6f1c8e2a4b7d4e59a3c0d2b18e7f5a94");

bool isMachineId(const QByteArray &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{32}$"));
    return pattern.match(QString::fromLatin1(text)).hasMatch();
}

}  // namespace

QStringList LinuxDeviceInfo::defaultMachineIdFiles()
{
    return {QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")};
}

LinuxDeviceInfo::LinuxDeviceInfo(QStringList machineIdFiles) : _machineIdFiles(std::move(machineIdFiles)) {}

QString LinuxDeviceInfo::computerName() const
{
    return QSysInfo::machineHostName();
}

QString LinuxDeviceInfo::osName() const
{
    return QStringLiteral("Linux");
}

int LinuxDeviceInfo::kernelVersionPart(int index) const
{
    // "6.1.0-18-amd64" and the like.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = pattern.match(QSysInfo::kernelVersion());
    // Group 0 is the whole match, hence the + 1. "6.1.0-18-amd64" gives 6, 1 and 0; a part that is
    // absent captures an empty text, which toInt() reads as 0.
    return match.hasMatch() ? match.captured(index + 1).toInt() : 0;
}

int LinuxDeviceInfo::osMajorVersion() const
{
    return kernelVersionPart(0);
}

int LinuxDeviceInfo::osMinorVersion() const
{
    return kernelVersionPart(1);
}

int LinuxDeviceInfo::osBuildNumber() const
{
    return kernelVersionPart(2);
}

std::optional<QString> LinuxDeviceInfo::machineId() const
{
    // The first file holding a well-formed id wins; an unreadable, empty or malformed one passes
    // the turn to the next.
    for (const QString &path : _machineIdFiles) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray raw = file.read(256).trimmed();
        if (!isMachineId(raw))
            continue;
        // The machine id is the key and kAppId the message. Lower case first, so the same id
        // written in capitals derives the same result.
        const QByteArray derived = QMessageAuthenticationCode::hash(kAppId, raw.toLower(), QCryptographicHash::Sha256);
        // Half of the 32-byte hash, which gives 32 hex digits.
        return QString::fromLatin1(derived.left(16).toHex());
    }
    return std::nullopt;
}

std::optional<QString> LinuxDeviceInfo::hostnameCommandOutput() const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral("hostname"), QStringList());
    if (!process.waitForStarted(kHostnameTimeoutMs))
        return std::nullopt;
    if (!process.waitForFinished(kHostnameTimeoutMs)) {
        // After killing, wait again so that the process is gone before QProcess is destroyed. With
        // the two waits above, the call can block for about 9 s.
        process.kill();
        process.waitForFinished(kHostnameTimeoutMs);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}
