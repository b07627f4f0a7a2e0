#include "providers/person_slices.h"

#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QPromise>

#include <functional>
#include <optional>

namespace {

QList<Person> peopleFrom(int first, int count)
{
    QList<Person> people;
    for (int i = first; i < first + count; ++i)
        people.append(
            Person(QJsonObject{{"id", QStringLiteral("p%1").arg(i)}, {"name", QStringLiteral("人%1").arg(i)}}));
    return people;
}

QStringList idsOf(const QList<QList<Person>> &slices)
{
    QStringList ids;
    for (const QList<Person> &slice : slices) {
        for (const Person &p : slice)
            ids << p.id();
    }
    return ids;
}

QList<qsizetype> sizesOf(const QList<QList<Person>> &slices)
{
    QList<qsizetype> sizes;
    for (const QList<Person> &slice : slices)
        sizes << slice.size();
    return sizes;
}

}  // namespace

// Room made before a slice puts it off to a later turn, or until the room
// made elsewhere is done; the slices taken are the same, in the same order,
// as those taken with no room to make.
TEST(PersonSlices, RoomMadeBeforeASliceTakesTheSameSlicesInTheSameOrder)
{
    using Made = PersonSlices::Room::Made;
    struct Case {
        const char *name;
        // Asked before each slice, with the calls so far.
        std::function<Made(int call)> makesRoom;
    };
    const QList<Case> cases = {
        {"never", [](int) { return Made::none; }},
        {"before every other slice", [](int call) { return call % 2 == 0 ? Made::now : Made::none; }},
        {"twice before each slice", [](int call) { return call % 3 != 2 ? Made::now : Made::none; }},
        {"on a worker before every other slice", [](int call) { return call % 2 == 0 ? Made::underWay : Made::none; }},
        {"in turn and on a worker", [](int call) { return Made(call % 3); }},
    };
    const QList<qsizetype> expectedSizes = {4, 1, 4, 4, 3};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QList<Person>> taken;
        int calls = 0;
        bool tookAfterRoom = false;
        bool roomThisTurn = false;
        // The room made elsewhere: done once the test lets it.
        std::optional<QPromise<void>> underWay;
        PersonSlices slices(
            4,
            [&](QList<Person> slice) {
            tookAfterRoom = tookAfterRoom || roomThisTurn || underWay.has_value();
            taken.append(std::move(slice));
            },
            [&](qsizetype rows) {
            EXPECT_GE(rows, 1);
            EXPECT_LE(rows, 4);
            PersonSlices::Room room{c.makesRoom(calls++), {}};
            roomThisTurn = room.made == Made::now;
            if (room.made == Made::underWay) {
                underWay.emplace();
                underWay->start();
                room.done = underWay->future();
            }
            return room;
        });
        int emptied = 0;
        QObject::connect(&slices, &PersonSlices::emptied, [&] { ++emptied; });

        slices.push(peopleFrom(0, 5));
        slices.push(peopleFrom(5, 11));
        ASSERT_TRUE(test::spinUntil([&] {
            if (underWay) {
                // Seen waiting: nothing was taken since the room was asked for.
                underWay->finish();
                underWay.reset();
            }
            return slices.isEmpty();
        }));

        EXPECT_FALSE(tookAfterRoom) << "a slice waits for a turn after the room was made, or until it is";
        EXPECT_EQ(sizesOf(taken), expectedSizes);
        EXPECT_EQ(idsOf(taken), idsOf({peopleFrom(0, 16)}));
        EXPECT_EQ(emptied, 1);
    }
}
