/*
 * Checks that a list model which follows a store's change signals ends up with the same rows as
 * one built in one go from the store's people. Each case starts a new store with the same eight
 * people, applies one Change to it and compares text dumps of the rows. The first test also pins
 * how many full rebuilds a change costs, the second which model signals it sends. The rows are
 * built once before the store's signal is connected, since following starts from rows that already
 * match the store.
 */
#include "screens/people/person_list_rows.h"

#include "providers/person_provider.h"
#include "providers/relation_type_store.h"
#include "screens/people/person_list_model.h"
#include "services/app_services.h"
#include "services/person_service.h"

#include "support/async_test.h"
#include "support/model_signals.h"
#include "support/person_page_fixture.h"
#include "support/person_records.h"
#include "support/qt_printers.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

namespace {

// An empty name becomes "人" and the id, so p2 shows as "人p2"; an empty relation leaves the key out
// of the record altogether.
QJsonObject person(const QString &id, const QString &relation, const QString &name = {})
{
    QJsonObject record{{"id", id}, {"name", name.isEmpty() ? QStringLiteral("人") + id : name}, {"user_id", "u1"}};
    if (!relation.isEmpty())
        record.insert("my_relation_type", relation);
    return record;
}

// Groups of every kind: listed types, my contacts (alone), two labels of the user's own.
QList<QJsonObject> startingPeople()
{
    // p4, p5 and p7 are each alone in their group, so moving or deleting one takes its header
    // along. Only p1 has a second line and a relation count.
    QJsonObject p1 = person("p1", "朋友", "张三");
    p1.insert("company", "星河");
    p1.insert("title", "经理");
    p1.insert("relation_count", 3);
    return {p1,
            person("p2", "客户"),
            person("p3", "朋友"),
            person("p4", ""),
            person("p5", "自定义甲"),
            person("p6", "客户"),
            person("p7", "自定义乙"),
            person("p8", "朋友")};
}

using Change = std::function<void(PersonProvider &)>;

// The store handed its people again, with one key of one person set anew.
Change edited(const char *id, const char *key, const QJsonValue &value)
{
    // The captures are copies because the Change runs after edited() has returned. id and key are
    // copied as pointers only, so pass text that outlives the Change, such as a literal.
    return [=](PersonProvider &store) {
        QList<QJsonObject> records;
        for (const Person &p : store.loadedPersons())
            records << p.toJson();
        for (QJsonObject &r : records) {
            if (r.value("id").toString() == QLatin1String(id))
                r.insert(QLatin1String(key), value);
        }
        store.setAll(test::people(records));
    };
}

Change picked(const QList<QJsonObject> &people)
{
    return [=](PersonProvider &store) { store.upsertPersons(test::people(people)); };
}

Change handed(const QList<QJsonObject> &people)
{
    return [=](PersonProvider &store) { store.setAll(test::people(people)); };
}

Change added(const QString &name)
{
    return [=](PersonProvider &store) { test::await(store.addPerson(NewPerson{name})); };
}

Change updated(const QString &id, const QString &relation)
{
    return [=](PersonProvider &store) { test::await(store.updatePerson(id, relation, PersonChanges{})); };
}

Change deleted(const QString &id)
{
    return [=](PersonProvider &store) { test::await(store.deletePerson(id)); };
}

// The second change meets rows already followed through the first, so a row position left wrong by
// the first shows up here.
Change both(const Change &first, const Change &then)
{
    return [=](PersonProvider &store) {
        first(store);
        then(store);
    };
}

// What a row shows, its key and its record, one line per row.
QStringList dump(const PersonListModel &model)
{
    QStringList lines;
    for (const PersonListRow &row : model.rows()) {
        if (row.kind == PersonListRow::Kind::Section) {
            lines << QStringLiteral("%1 %2:%3 %4").arg(row.key, row.label).arg(row.count).arg(row.color, 0, 16);
            continue;
        }
        // The record goes in as JSON beside the texts shown, so a row that looks right but holds
        // an old record still makes the dumps differ.
        lines << QStringLiteral("%1 %2|%3|%4|%5|%6 %7")
                     .arg(row.key, row.name(), row.subtitle())
                     .arg(row.relationCount())
                     .arg(row.initials())
                     .arg(row.avatarColor(), 0, 16)
                     .arg(QString::fromUtf8(QJsonDocument(row.person.toJson()).toJson(QJsonDocument::Compact)));
    }
    return lines;
}

// Signed in; the rows follow a person store of each case's own, and no page is shown.
class PersonListRowsTest : public PersonPageFixture {
protected:
    PersonListRowsTest() : PersonPageFixture(Start::bare) { signIn(); }

    struct Outcome {
        // The rows before the change; those of a list that followed the
        // store, and of one worked out from its people, after it.
        QStringList before;
        QStringList followed;
        QStringList fresh;
        // How often the list that followed worked every row out again.
        int rebuilds = 0;
    };

    Outcome followAndRebuild(const Change &change, QStringList *seen = nullptr)
    {
        PersonProvider store(ctx.services().persons());
        store.setAll(test::people(startingPeople()));
        PersonListModel followed;
        PersonListRows following(followed, types);
        // Must come before the connect, and is itself counted as a rebuild.
        following.rebuild(store.persons());
        QObject::connect(&store, &PersonProvider::personsChanged,
                         [&](const PersonsChange &c) { following.follow(c, store.persons()); });
        const QStringList before = dump(followed);
        // Recording starts after the first build, so `told` holds only the signals of the change.
        test::ModelSignals told(followed);
        change(store);
        if (seen)
            *seen = told.seen;
        PersonListModel fresh;
        // A temporary is enough here: the rows it works out stay in `fresh`.
        PersonListRows(fresh, types).rebuild(store.persons());
        // The first build is taken off the count: a change followed row by row gives 1 - 1 = 0,
        // one that needs a rebuild 2 - 1 = 1.
        return {before, dump(followed), dump(fresh), following.rebuilds() - 1};
    }

    RelationTypeStore types{*ctx.preferences};
};

}  // namespace

TEST_F(PersonListRowsTest, AStoreChangeShowsTheRowsAFullRebuildGives)
{
    ctx.server.onJson("DELETE", "/persons/*", 200, QJsonObject{{"ok", true}});
    ctx.server.onJson("PUT", "/persons/p6", 200, person("p6", "朋友", "改名"));
    // The added person therefore comes back as n1 in 客户, whatever name was sent.
    ctx.server.onJson("POST", "/persons/", 201, person("n1", "客户"));
    // `types` is shared by the cases, so those after this one run with 客户 before 朋友. The case
    // pairs it with picked() so that the person store reports a change as well.
    const Change typesReordered = [this](PersonProvider &) { types.save({"客户", "朋友"}); };
    const QList<QJsonObject> repeated{person("p0", "朋友"), person("p0", "客户"), QJsonObject(), person("p1", "朋友")};
    QList<QJsonObject> repeatedRenamed = repeated;
    // Only the first of the two p0 is renamed, so the id alone does not say whose row changed.
    repeatedRenamed[0].insert("name", "改名");

    // What the change cannot follow row by row (a group that is not shown, groups
    // out of order, ids that do not tell people apart) is worked out again.
    const struct {
        const char *name;
        Change change;
        int rebuilds;
    } cases[] = {
        {"renamed", edited("p3", "name", "新名字"), 0},
        {"a second line", edited("p8", "company", "蓝海"), 0},
        {"a relation count", edited("p1", "relation_count", 0), 0},
        {"moved to a shown group", edited("p3", "my_relation_type", "客户"), 0},
        {"moved out of a group it was alone in", edited("p4", "my_relation_type", "朋友"), 0},
        {"moved to a group not shown yet", edited("p2", "my_relation_type", "同事"), 1},
        {"moved to the front of the user's own labels", edited("p1", "my_relation_type", "自定义乙"), 1},
        {"added in front", picked({person("p0", "朋友")}), 0},
        {"several in front", picked({person("x1", "客户"), person("x2", "朋友"), person("x3", "客户")}), 0},
        {"added in front to a new group", picked({person("p0", "家人")}), 1},
        {"added in front of an own label met later", picked({person("p0", "自定义乙")}), 1},
        {"added by the store", added("新人"), 0},
        {"updated into another group", updated("p6", "朋友"), 0},
        {"removed", deleted("p3"), 0},
        {"removed the last of its group", deleted("p4"), 0},
        {"removed the first of an own label", deleted("p5"), 0},
        {"removed, then one after it renamed", both(deleted("p3"), edited("p8", "name", "新名字")), 0},
        {"relation types in another order", both(typesReordered, picked({person("p0", "客户")})), 1},
        {"a repeated id and one without any", both(handed(repeated), handed(repeatedRenamed)), 2},
    };
    for (const auto &c : cases) {
        const Outcome outcome = followAndRebuild(c.change);
        // Without this, a change that did nothing would pass the comparison with the fresh rows.
        EXPECT_NE(outcome.followed, outcome.before) << c.name;
        EXPECT_EQ(outcome.followed, outcome.fresh) << c.name;
        EXPECT_EQ(outcome.rebuilds, c.rebuilds) << c.name;
    }
}

TEST_F(PersonListRowsTest, AChangeReachesOnlyTheRowsItTouched)
{
    // Rows: 0 我的联系人, 1 p4, 2 朋友, 3 p1, 4 p3, 5 p8, 6 客户, 7 p2, 8 p6, then the own labels.
    const struct {
        const char *name;
        Change change;
        // The signals in the order sent, with row numbers as they stand at that moment. For p8:
        // row 5 goes and 朋友 at 2 gets a new count; 客户 has moved up from 6 to 5, with p2 at 6 and
        // p6 at 7, so p8 goes in at 8 and the header at 5 changes.
        QStringList expected;
    } cases[] = {
        {"renamed", edited("p3", "name", "新名字"), {"changed 4-4"}},
        {"added in front of its group", picked({person("p0", "客户")}), {"insert 7-7", "changed 6-6"}},
        {"moved to another group",
         edited("p8", "my_relation_type", "客户"),
         {"remove 5-5", "changed 2-2", "insert 8-8", "changed 5-5"}},
    };
    for (const auto &c : cases) {
        QStringList seen;
        const Outcome outcome = followAndRebuild(c.change, &seen);
        EXPECT_EQ(seen, c.expected) << c.name;
        EXPECT_EQ(outcome.followed, outcome.fresh) << c.name;
        EXPECT_EQ(outcome.rebuilds, 0) << c.name;
    }
}
