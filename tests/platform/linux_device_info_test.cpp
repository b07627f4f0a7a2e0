/*
 * Checks what LinuxDeviceInfo reports: names and version numbers of the running system, the output
 * of the hostname command, and an id derived from a machine id file. The first tests compare with
 * what Qt says about the same computer. Most of the id tests pass their own list of temporary
 * files to the constructor, so they do not depend on the machine, and only the last one reads the
 * real files.
 */
#include "platform/linux_device_info.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

namespace {

const QRegularExpression kDerivedId(QStringLiteral("^[0-9a-f]{32}$"));

TEST(LinuxDeviceInfo, ReportsThisComputer)
{
    const LinuxDeviceInfo info;
    EXPECT_FALSE(info.computerName().isEmpty());
    EXPECT_EQ(info.osName(), QStringLiteral("Linux"));
    EXPECT_GT(info.osMajorVersion(), 0);
    EXPECT_GE(info.osMinorVersion(), 0);
    EXPECT_GE(info.osBuildNumber(), 0);
    // The version numbers are those of the kernel: for a kernel "6.8.0-45-generic" the major is 6
    // and the minor 8, and the text must start with "6.8".
    EXPECT_TRUE(QSysInfo::kernelVersion().startsWith(
        QStringLiteral("%1.%2").arg(info.osMajorVersion()).arg(info.osMinorVersion())));
}

// Valgrind flags Qt's process reaper (waitid with a null info pointer, which Linux allows).
TEST(LinuxDeviceInfo, HostnameCommandNoValgrind)
{
    const std::optional<QString> hostname = LinuxDeviceInfo().hostnameCommandOutput();
    ASSERT_TRUE(hostname.has_value());
    EXPECT_EQ(*hostname, QSysInfo::machineHostName());
}

TEST(LinuxDeviceInfo, MachineIdIsDerivedNotTheRawId)
{
    QTemporaryDir dir;
    // Mixed case and the line break added below must both be accepted as a valid id.
    const QString raw = QStringLiteral("0123456789abcdef0123456789ABCDEF");
    const QString path = dir.filePath(QStringLiteral("machine-id"));
    {
        // The inner block closes the file and so writes its content out before it is read below.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(raw.toLatin1() + "\n");
    }
    const LinuxDeviceInfo info({path});
    const std::optional<QString> id = info.machineId();
    ASSERT_TRUE(id.has_value());
    EXPECT_TRUE(kDerivedId.match(*id).hasMatch()) << id->toStdString();
    // Both sides are lower-cased, so an id that merely changed the case of the raw one would not
    // pass as derived.
    EXPECT_NE(id->toLower(), raw.toLower());
    // A second object gives the same id, so it may not depend on anything random or on the object
    // itself.
    EXPECT_EQ(LinuxDeviceInfo({path}).machineId(), id);  // stable
}

TEST(LinuxDeviceInfo, MachineIdFallsBackAndRejectsJunk)
{
    QTemporaryDir dir;
    // The file is closed when the local object goes away on return, so the content is on disk
    // before the path is used.
    auto file = [&](const char *name, const QByteArray &content) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    };
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const QString empty = file("empty", "");
    const QString junk = file("junk", "not-a-machine-id");
    const QString valid = file("valid", "fedcba9876543210fedcba9876543210\n");

    EXPECT_EQ(LinuxDeviceInfo({missing}).machineId(), std::nullopt);
    EXPECT_EQ(LinuxDeviceInfo({empty}).machineId(), std::nullopt);
    EXPECT_EQ(LinuxDeviceInfo({junk}).machineId(), std::nullopt);
    // The three unusable files are passed over in turn, and the result equals that of the valid
    // file alone, so the paths tried before it leave no trace in the id.
    EXPECT_EQ(LinuxDeviceInfo({missing, empty, junk, valid}).machineId(), LinuxDeviceInfo({valid}).machineId());
    // Without this the comparison above would also hold if both sides had no id.
    EXPECT_NE(LinuxDeviceInfo({valid}).machineId(), std::nullopt);
}

TEST(LinuxDeviceInfo, ThisMachineHasAnId)
{
    // Some systems, such as minimal containers, have neither file, and then there is nothing to
    // derive an id from.
    if (!QFile::exists(QStringLiteral("/etc/machine-id")) && !QFile::exists(QStringLiteral("/var/lib/dbus/machine-id")))
        GTEST_SKIP() << "this system has no machine id file";
    const std::optional<QString> id = LinuxDeviceInfo().machineId();
    ASSERT_TRUE(id.has_value());
    EXPECT_TRUE(kDerivedId.match(*id).hasMatch());
}

}  // namespace
