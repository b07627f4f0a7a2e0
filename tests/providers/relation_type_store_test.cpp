/*
 * Checks how a list of relation type names is cleaned, ordered, upgraded and kept in a Preferences
 * file. Each test starts in an empty temporary folder, so the store shows its presets until a load
 * or save. Tests put values under the list and schema keys, call load() or save(), then compare
 * what all() shows with what the file holds. The two can differ in order: load() shows preset
 * names first, while the file keeps the order it was given.
 */
#include "providers/relation_type_store.h"
#include "services/preference_type_error.h"
#include "services/preferences.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

const QStringList kPresets{"我的联系人", "家人", "亲属", "朋友", "同学", "同事", "合作伙伴", "客户", "其他"};

class RelationTypeStoreTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A fresh store on the same file: what the next start reads.
    Preferences reopened() const { return Preferences(path()); }
    QString path() const { return dir.filePath(QStringLiteral("prefs.json")); }

    QTemporaryDir dir;
    // Members are built in this order and destroyed in reverse: the folder exists before the
    // preferences open their path, and the store goes before the preferences it was built on.
    std::unique_ptr<Preferences> prefs = std::make_unique<Preferences>(path());
    RelationTypeStore store{*prefs};
};

}  // namespace

TEST_F(RelationTypeStoreTest, PresetsUntilALoadAndCopiesOnly)
{
    EXPECT_EQ(RelationTypeStore::defaults(), kPresets);
    QStringList all = store.all();
    EXPECT_EQ(all, kPresets);
    all.append(QStringLiteral("改动"));
    EXPECT_EQ(store.all(), kPresets);
}

TEST_F(RelationTypeStoreTest, LoadWithoutAStoredListWritesNothing)
{
    EXPECT_EQ(store.load(), kPresets);
    EXPECT_TRUE(prefs->keys().isEmpty());
    // An empty stored list counts as none: the presets show and no schema number is written.
    prefs->setStringList(RelationTypeStore::listKey, {});
    EXPECT_EQ(store.load(), kPresets);
    EXPECT_FALSE(prefs->contains(RelationTypeStore::schemaKey));
}

TEST_F(RelationTypeStoreTest, OldListIsCleanedUpgradedAndTheUpgradeStored)
{
    // Trimming, then dropping the blank and the repeat, leaves 供应商, 朋友, 同事. The upgrade appends
    // 家人, and that order is what the file keeps.
    prefs->setStringList(RelationTypeStore::listKey, {"  供应商 ", "朋友", "供应商", "", "同事"});

    const QStringList loaded = store.load();

    EXPECT_EQ(loaded, (QStringList{"家人", "朋友", "同事", "供应商"}));
    EXPECT_EQ(store.all(), loaded);
    Preferences next = reopened();
    EXPECT_EQ(next.getStringList(RelationTypeStore::listKey), (QStringList{"供应商", "朋友", "同事", "家人"}));
    EXPECT_EQ(next.getInt(RelationTypeStore::schemaKey), 2);
    RelationTypeStore nextStore(next);
    EXPECT_EQ(nextStore.load(), loaded);

    // Once upgraded, a deleted "家人" stays deleted.
    nextStore.save({"朋友", "供应商"});
    EXPECT_EQ(nextStore.load(), (QStringList{"朋友", "供应商"}));
}

TEST_F(RelationTypeStoreTest, CurrentSchemaIsNotUpgradedAgain)
{
    prefs->setStringList(RelationTypeStore::listKey, {"供应商", "朋友"});
    // With schema 2 already stored, the missing 家人 is not added and the file is left as it was.
    prefs->setInt(RelationTypeStore::schemaKey, 2);
    EXPECT_EQ(store.load(), (QStringList{"朋友", "供应商"}));
    EXPECT_EQ(prefs->getStringList(RelationTypeStore::listKey), (QStringList{"供应商", "朋友"}));
}

TEST_F(RelationTypeStoreTest, SaveKeepsTheGivenOrderAndNeverEmpties)
{
    store.save({"供应商", " 朋友", "朋友"});
    EXPECT_EQ(store.all(), (QStringList{"供应商", "朋友"}));
    EXPECT_EQ(reopened().getStringList(RelationTypeStore::listKey), (QStringList{"供应商", "朋友"}));

    // A list with nothing left after trimming falls back to the presets, which are written out
    // too.
    for (const QStringList &empty : {QStringList{}, QStringList{" ", "", "\t"}}) {
        store.save(empty);
        EXPECT_EQ(store.all(), kPresets);
        EXPECT_EQ(reopened().getStringList(RelationTypeStore::listKey), kPresets);
    }
}

TEST_F(RelationTypeStoreTest, PreferenceErrorsReachTheCallerAndKeepTheList)
{
    prefs->setString(RelationTypeStore::listKey, QStringLiteral("not a list"));
    EXPECT_THROW(store.load(), PreferenceTypeError);
    EXPECT_EQ(store.all(), kPresets);
}

TEST_F(RelationTypeStoreTest, LoadsSavesAndResetsNotify)
{
    QSignalSpy spy(&store, &RelationTypeStore::changed);
    store.save({QStringLiteral("客户")});
    store.load();
    // Back to the presets.
    store.save({});
    // One signal each for the save, the load and the reset, although the load finds the list
    // already shown.
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(RelationTypeStoreTest, EachStoreKeepsTheListOfItsOwnPreferences)
{
    store.save({"供应商"});
    Preferences otherPrefs(dir.filePath(QStringLiteral("other.json")));
    RelationTypeStore other(otherPrefs);
    EXPECT_EQ(other.all(), kPresets);
    EXPECT_EQ(other.load(), kPresets);
    EXPECT_EQ(store.all(), (QStringList{"供应商"}));
}
