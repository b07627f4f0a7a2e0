/*
 * Drives the Preferences store against a real JSON file in a throwaway directory. Persistence is
 * checked by letting one store go out of scope and opening a second on the same path, so what the
 * second one reads has to come from disk. Other tests put hand-written bytes at that path before
 * the store is built, or look at the changed signal, the file mode and the directory listing after
 * writes. The last test stands outside the fixture and compares the default path with the one Qt
 * reports.
 */
#include "services/preferences.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <functional>
#include <limits>

namespace {

class PreferencesTest : public testing::Test {
protected:
    // gtest builds a new fixture for each test, so each starts with an empty directory, which is
    // deleted with its contents when the test ends.
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("preferences.json")); }

    // Returns void because ASSERT_TRUE needs that. A failed open leaves this helper, not the
    // calling test. The file is flushed and closed when it goes out of scope, so the bytes are on
    // disk on return.
    void writeFile(const QByteArray &content) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A file that cannot be opened gives the same empty array as an empty file, so an empty result
    // alone does not show that the file exists.
    QByteArray readFile(const QString &name) const
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(PreferencesTest, EveryTypeSurvivesAReload)
{
    {
        Preferences prefs(path());
        prefs.setString(QStringLiteral("name"), QStringLiteral("张三 \"quoted\""));
        prefs.setString(QStringLiteral("empty"), QString());
        // Digits in a string must come back as a string, not turn into an integer on reload.
        prefs.setString(QStringLiteral("numeric_text"), QStringLiteral("123"));
        prefs.setBool(QStringLiteral("on"), true);
        prefs.setBool(QStringLiteral("off"), false);
        prefs.setInt(QStringLiteral("zero"), 0);
        prefs.setInt(QStringLiteral("negative"), -1);
        // The 64-bit limits do not fit a double, which is exact only up to 2^53:
        // 9223372036854775807 would be rounded to 9223372036854775808. They therefore show that
        // integers keep full precision in the file.
        prefs.setInt(QStringLiteral("max"), std::numeric_limits<qint64>::max());
        prefs.setInt(QStringLiteral("min"), std::numeric_limits<qint64>::min());
        prefs.setInt(QStringLiteral("epoch_ms"), 1709602200123);
        prefs.setStringList(QStringLiteral("one"), {QStringLiteral("朋友")});
        prefs.setStringList(QStringLiteral("none"), {});
        // The empty middle element must hold its place, giving three elements rather than two.
        prefs.setStringList(QStringLiteral("many"), {QStringLiteral("a"), QString(), QStringLiteral("同事")});
    }
    const Preferences prefs(path());
    EXPECT_EQ(prefs.getString(QStringLiteral("name")), QStringLiteral("张三 \"quoted\""));
    // Qt compares a null and an empty string as equal, so either one satisfies this.
    EXPECT_EQ(prefs.getString(QStringLiteral("empty")), QString());
    EXPECT_EQ(prefs.getString(QStringLiteral("numeric_text")), QStringLiteral("123"));
    EXPECT_EQ(prefs.getBool(QStringLiteral("on")), true);
    EXPECT_EQ(prefs.getBool(QStringLiteral("off")), false);
    EXPECT_EQ(prefs.getInt(QStringLiteral("zero")), 0);
    EXPECT_EQ(prefs.getInt(QStringLiteral("negative")), -1);
    EXPECT_EQ(prefs.getInt(QStringLiteral("max")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(prefs.getInt(QStringLiteral("min")), std::numeric_limits<qint64>::min());
    EXPECT_EQ(prefs.getInt(QStringLiteral("epoch_ms")), 1709602200123);
    EXPECT_EQ(prefs.getStringList(QStringLiteral("one")), QStringList{QStringLiteral("朋友")});
    EXPECT_EQ(prefs.getStringList(QStringLiteral("none")), QStringList());
    EXPECT_EQ(prefs.getStringList(QStringLiteral("many")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("同事")}));
    // One key for each set call above: empty strings, false, zero and empty lists are stored
    // values, not absent ones.
    EXPECT_EQ(prefs.keys().size(), 13);
}

TEST_F(PreferencesTest, MissingKeysReadAsNone)
{
    const Preferences prefs(path());
    EXPECT_FALSE(prefs.getString(QStringLiteral("k")).has_value());
    EXPECT_FALSE(prefs.getBool(QStringLiteral("k")).has_value());
    EXPECT_FALSE(prefs.getInt(QStringLiteral("k")).has_value());
    EXPECT_FALSE(prefs.getStringList(QStringLiteral("k")).has_value());
    EXPECT_FALSE(prefs.contains(QStringLiteral("k")));
    EXPECT_TRUE(prefs.keys().isEmpty());
    // Opening and reading must not create the file; it appears with the first write.
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(PreferencesTest, ReadingAnotherTypeThrows)
{
    Preferences prefs(path());
    prefs.setString(QStringLiteral("string"), QStringLiteral("true"));
    prefs.setBool(QStringLiteral("bool"), true);
    prefs.setInt(QStringLiteral("int"), 1);
    prefs.setStringList(QStringLiteral("list"), {QStringLiteral("x")});

    // Readers and keys stand in the same order, so equal indexes mean a matching type. Of the 16
    // pairs, the 4 on the diagonal succeed and the other 12 throw.
    const std::function<void(const QString &)> readers[] = {
        [&](const QString &k) { (void)prefs.getString(k); },
        [&](const QString &k) { (void)prefs.getBool(k); },
        [&](const QString &k) { (void)prefs.getInt(k); },
        [&](const QString &k) { (void)prefs.getStringList(k); },
    };
    const QString keys[] = {QStringLiteral("string"), QStringLiteral("bool"), QStringLiteral("int"),
                            QStringLiteral("list")};
    for (int reader = 0; reader < 4; ++reader) {
        for (int key = 0; key < 4; ++key) {
            SCOPED_TRACE(testing::Message() << "reader " << reader << " key " << keys[key].toStdString());
            if (reader == key)
                EXPECT_NO_THROW(readers[reader](keys[key]));
            else
                EXPECT_THROW(readers[reader](keys[key]), PreferenceTypeError);
        }
    }
}

TEST_F(PreferencesTest, HandEditedValuesOfNoKnownTypeAreTypeErrors)
{
    // One non-string element spoils the whole list, and 1.5 is no integer, while 2.0 has no
    // fraction and reads as 2.
    writeFile(R"({"fraction": 1.5, "null": null, "object": {}, "mixed": ["a", 1], "whole": 2.0})");
    const Preferences prefs(path());
    EXPECT_THROW((void)prefs.getInt(QStringLiteral("fraction")), PreferenceTypeError);
    // The key is present, so a JSON null is a type error and not the empty result that a missing
    // key gives.
    EXPECT_THROW((void)prefs.getString(QStringLiteral("null")), PreferenceTypeError);
    EXPECT_THROW((void)prefs.getBool(QStringLiteral("object")), PreferenceTypeError);
    EXPECT_THROW((void)prefs.getStringList(QStringLiteral("mixed")), PreferenceTypeError);
    EXPECT_EQ(prefs.getInt(QStringLiteral("whole")), 2);
}

TEST_F(PreferencesTest, RemoveAndOverwriteAreKeptAcrossAReload)
{
    {
        Preferences prefs(path());
        prefs.setString(QStringLiteral("a"), QStringLiteral("1"));
        prefs.setString(QStringLiteral("b"), QStringLiteral("2"));
        prefs.remove(QStringLiteral("a"));
        prefs.remove(QStringLiteral("never_there"));
        // Overwriting may change the type: b was the string "2" and is the integer 2 from here on.
        prefs.setInt(QStringLiteral("b"), 2);
    }
    const Preferences prefs(path());
    EXPECT_EQ(prefs.keys(), QStringList{QStringLiteral("b")});
    EXPECT_EQ(prefs.getInt(QStringLiteral("b")), 2);
}

TEST_F(PreferencesTest, ChangedIsSignalledForRealChangesOnly)
{
    Preferences prefs(path());
    QSignalSpy spy(&prefs, &Preferences::changed);
    prefs.setBool(QStringLiteral("flag"), true);
    prefs.setBool(QStringLiteral("flag"), true);
    prefs.remove(QStringLiteral("missing"));
    prefs.remove(QStringLiteral("flag"));
    // Four calls give two signals, for the first setBool and the last remove. Setting the same
    // value and removing an absent key are silent. This is an ASSERT because the lines below index
    // both entries.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("flag"));
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("flag"));
}

TEST_F(PreferencesTest, FileIsOwnerOnlyAndNoTemporaryFilesRemain)
{
    Preferences prefs(path());
    // Several writes in a row, so that a temporary file left behind by any of them would show in
    // the listing below, which includes hidden files.
    for (int i = 0; i < 5; ++i)
        prefs.setInt(QStringLiteral("n"), i);
    prefs.setString(QStringLiteral("s"), QStringLiteral("x"));

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("preferences.json")});
}

TEST_F(PreferencesTest, ExistingLooseFileIsTightenedOnTheNextWrite)
{
    writeFile(R"({"a": "1"})");
    // Mode 0604: others may read. The write below must bring it to 0600 rather than carry the old
    // mode over.
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    Preferences prefs(path());
    prefs.setString(QStringLiteral("a"), QStringLiteral("2"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
}

TEST_F(PreferencesTest, CorruptFileIsKeptAsideAndTheStoreStartsEmpty)
{
    // The array and the bare string are valid JSON, but a store needs an object at the top, so
    // they count as corrupt like the truncated, empty and undecodable contents.
    const QByteArray cases[] = {"{\"a\": ", "[\"a\", \"b\"]", "", "\xff\xfe garbage", "\"text\""};
    for (const QByteArray &content : cases) {
        SCOPED_TRACE(content.toStdString());
        // Clears the previous round's copy, so the comparison below sees this round's bytes.
        QFile::remove(path() + QStringLiteral(".corrupt"));
        writeFile(content);
        {
            Preferences prefs(path());
            EXPECT_TRUE(prefs.keys().isEmpty());
            // The file is moved aside while the store is being built, before anything is written.
            EXPECT_FALSE(QFile::exists(path()));
            EXPECT_EQ(readFile(path() + QStringLiteral(".corrupt")), content);
            prefs.setBool(QStringLiteral("fresh"), true);
        }
        // A second store reads the value back, which shows that the store went on saving normally
        // after the corrupt start.
        EXPECT_EQ(Preferences(path()).getBool(QStringLiteral("fresh")), true);
        QFile::remove(path());
    }
}

TEST_F(PreferencesTest, FailedWriteThrowsAndKeepsTheOldState)
{
    // A regular file where the folder should be: nothing can be written below it.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    Preferences prefs(blocker + QStringLiteral("/preferences.json"));
    QSignalSpy spy(&prefs, &Preferences::changed);
    EXPECT_THROW(prefs.setString(QStringLiteral("a"), QStringLiteral("1")), PreferenceWriteError);
    // The value must not linger in memory when it could not be saved, and no signal may announce
    // it.
    EXPECT_FALSE(prefs.contains(QStringLiteral("a")));
    EXPECT_EQ(spy.count(), 0);
}

TEST(PreferencesPath, LivesInThePerUserDataFolder)
{
    // Asked of Qt at run time because the folder depends on the platform, the user and the
    // application name.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    EXPECT_EQ(Preferences::defaultPath(), folder + QStringLiteral("/preferences.json"));
}

}  // namespace
