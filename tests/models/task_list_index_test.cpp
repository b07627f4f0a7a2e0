/*
 * Checks an index that turns a list of tasks, the people's names and a day into ranked, filtered
 * rows and counts. A change reaches it through update, which finds the differences itself,
 * updateAt, which is told the changed places, or updateMoved, which is told of a move. Most tests
 * keep one index through such changes and compare it with a new one that read the final list from
 * nothing. Comparing facts pointers shows which tasks were read again, and lastStep() tells how
 * the last change was followed.
 */
#include "models/task_list_index.h"

#include "models/task_status.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <functional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Passed to each update as today, so scores and overdue labels don't depend on the real date.
const QDate kToday(2026, 3, 10);

// An empty id is left out of the record, which makes a task without an id. Status defaults to
// pending unless the caller gives one. The fields come by value, so these inserts don't reach the
// caller's object.
Task task(const QString &id, const QString &title, QJsonObject fields = {})
{
    if (!id.isEmpty())
        fields.insert("id", id);
    fields.insert("title", title);
    if (!fields.contains("status"))
        fields.insert("status", "pending");
    return Task(fields);
}

QStringList titles(const QList<TaskListIndex::Shown> &shown)
{
    QStringList out;
    for (const TaskListIndex::Shown &s : shown)
        out << s.facts->title();
    return out;
}

// Held, so that facts read again are never taken for the ones before at the same address.
TaskListIndex::FactsPtr factsOf(const TaskListIndex &index, const QString &title)
{
    // No status filter and no search, so every task is looked at. Titles must be unique within a
    // test, as the first match wins.
    for (const TaskListIndex::Shown &s : index.visible(std::nullopt, QString()))
        if (s.facts->title() == title)
            return s.facts;
    return nullptr;
}

}  // namespace

TEST(TaskListIndex, ReadsAgainOnlyWhatChanged)
{
    // The third task has no id, so the index can't rely on ids alone to recognise a task it has
    // read.
    QList<Task> tasks{task("a", "A", {{"priority", "high"}}), task("b", "B", {{"person_ids", QJsonArray{"p1"}}}),
                      task("", "No id")};
    const PersonNames names{{"p1", QStringLiteral("张三")}};
    TaskListIndex index;
    index.update(tasks, names, kToday);
    const auto a = factsOf(index, "A");
    const auto b = factsOf(index, "B");
    const auto noId = factsOf(index, "No id");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->personNames(), QStringLiteral("张三"));

    // One task edited in place, one moved: the others keep their facts, one
    // without an id too (moved by a place).
    QList<Task> next = tasks;
    next[1].set("title", "B2");
    // The list is now B2, No id, A: A went from place 0 to 2 and No id from 2 to 1. Keeping both
    // facts shows that a new place alone doesn't cause another read.
    next.move(0, 2);
    index.update(next, names, kToday);
    EXPECT_EQ(factsOf(index, "A"), a);
    EXPECT_EQ(factsOf(index, "No id"), noId);
    // A search by the exact old title finds nothing, so the edited task was read again and its
    // earlier facts are no longer listed.
    EXPECT_EQ(factsOf(index, "B"), nullptr);
    ASSERT_NE(factsOf(index, "B2"), nullptr);
    EXPECT_EQ(titles(index.visible(std::nullopt, "b2")), QStringList{"B2"});
    // The search is trimmed, ignores case and also covers the names of linked people, who are not
    // in the title.
    EXPECT_EQ(titles(index.visible(std::nullopt, " 张三 ")), QStringList{"B2"});

    // Another day or other names: everything is read again.
    index.update(next, names, kToday.addDays(1));
    EXPECT_NE(factsOf(index, "A"), a);
    const auto aTomorrow = factsOf(index, "A");
    // Only the name behind p1 changes here, yet A, which links nobody, is read again too.
    index.update(next, PersonNames{{"p1", QStringLiteral("李四")}}, kToday.addDays(1));
    EXPECT_NE(factsOf(index, "A"), aTomorrow);
    EXPECT_EQ(titles(index.visible(std::nullopt, "李四")), QStringList{"B2"});
}

TEST(TaskListIndex, TasksLateByTheSameDaysShareTheirLabelsText)
{
    // All-day tasks, so only the date decides how late they are.
    const auto due = [](const char *day) { return QJsonObject{{"end_date", day}, {"is_all_day", true}}; };
    const QList<Task> tasks{task("a", "A", due("2026-03-07")), task("b", "B", due("2026-03-07")),
                            task("c", "C", due("2026-03-09")), task("d", "D", due("2026-03-12")), task("e", "E")};
    TaskListIndex index;
    index.update(tasks, {}, kToday);
    const auto a = factsOf(index, "A");
    const auto b = factsOf(index, "B");
    const auto c = factsOf(index, "C");
    // Also guards the dereferences below against a title that was not found.
    ASSERT_TRUE(a && b && c && factsOf(index, "D") && factsOf(index, "E"));
    // From the 7th to the 10th is three days and from the 9th it is one. The future date and the
    // missing date both give an empty label.
    EXPECT_EQ(a->overdueLabel, QStringLiteral("逾期 3 天"));
    EXPECT_EQ(c->overdueLabel, QStringLiteral("逾期 1 天"));
    EXPECT_EQ(factsOf(index, "D")->overdueLabel, QString(""));
    EXPECT_EQ(factsOf(index, "E")->overdueLabel, QString(""));
    // Equal text is not enough here: isSharedWith is true only when both strings use the same
    // buffer, so many equally late tasks cost one string.
    EXPECT_TRUE(a->overdueLabel.isSharedWith(b->overdueLabel));
    EXPECT_FALSE(a->overdueLabel.isSharedWith(c->overdueLabel));
}

TEST(TaskListIndex, FiltersRanksAndCounts)
{
    // The order agrees with taskSortScore: low and due today is 1520, high without a date 100, low
    // without a date 20, and the last two are -1000 each. Such equals stay in list order, so Done
    // comes before Cancelled.
    const QList<Task> tasks{
        task("low", "Low", {{"priority", "low"}}),
        task("due", "Due today", {{"priority", "low"}, {"end_date", kToday.toString(Qt::ISODate)}}),
        task("done", "Done", {{"status", "completed"}}),
        task("", "Busy", {{"status", "in_progress"}, {"priority", "high"}}),
        task("gone", "Cancelled", {{"status", "cancelled"}}),
    };
    TaskListIndex index;
    index.update(tasks, {}, kToday);
    EXPECT_EQ(titles(index.visible(std::nullopt, QString())),
              (QStringList{"Due today", "Busy", "Low", "Done", "Cancelled"}));
    EXPECT_EQ(titles(index.visible(QStringLiteral("in_progress"), QString())), QStringList{"Busy"});
    EXPECT_EQ(titles(index.visible(std::nullopt, "DUE")), QStringList{"Due today"});
    const TaskOverview overview = index.overview();
    // Low and Due today are pending; the cancelled task is in none of the three counts.
    EXPECT_EQ(overview.pending, 2);
    EXPECT_EQ(overview.inProgress, 1);
    EXPECT_EQ(overview.completed, 1);
}

namespace {

// What a list shows, row by row, and its counts: an index kept up to date
// must give what one that reads the list afresh gives.
QStringList shownOf(const TaskListIndex &index, const std::optional<QString> &status = std::nullopt)
{
    QStringList rows;
    for (const TaskListIndex::Shown &s : index.visible(status, QString())) {
        const TaskListIndex::Facts &f = *s.facts;
        // Score, due text and names are in the row besides the title, so a stale value in one of
        // them shows up even when the order is right. A dash stands for a task with no names line.
        rows << QStringLiteral("%1 %2 %3 %4 %5 [%6]")
                    .arg(f.title(), TaskStatuses::wire(f.status))
                    .arg(f.score)
                    .arg(f.dueText(), f.personNames().value_or(QStringLiteral("-")), f.record.id());
    }
    // Counts go last, so one list comparison covers rows and totals together.
    const TaskOverview o = index.overview();
    rows << QStringLiteral("counts %1 %2 %3").arg(o.pending).arg(o.inProgress).arg(o.completed);
    return rows;
}

// The same in short, for many lists: the places in the order shown, then the counts.
QList<int> orderOf(const TaskListIndex &index)
{
    // Holds numbers only, which is much cheaper to build and compare than the texts of shownOf.
    QList<int> order;
    for (const TaskListIndex::Shown &s : index.visible(std::nullopt, QString()))
        order << int(s.place);
    const TaskOverview o = index.overview();
    order << o.pending << o.inProgress << o.completed;
    return order;
}

}  // namespace

TEST(TaskListIndex, AChangeAtSomePlacesReadsThoseAndShowsWhatAFreshReadShows)
{
    const QList<Task> start{
        task("a", "A", {{"priority", "high"}}),
        task("b", "B", {{"person_ids", QJsonArray{"p1"}}, {"end_date", kToday.toString(Qt::ISODate)}}),
        task("c", "C", {{"status", "in_progress"}}),
        task("d", "D", {{"status", "completed"}}),
        task("e", "E", {{"priority", "low"}}),
    };
    const PersonNames names{{"p1", QStringLiteral("张三")}};
    // Each case edits a copy of the same start list. Places may be told unsorted and twice: {4, 2,
    // 4} must be read as {2, 4}. A place told without a real change must not be read at all.
    // Adding and removing shift the later places, so those cases go through update.
    const struct {
        const char *name;
        std::function<void(QList<Task> &)> change;
        QList<qsizetype> places;  // the store's word; none: the list was laid out anew
        QList<qsizetype> read;  // the places read again
    } cases[] =
        {
            {"renamed", [](QList<Task> &t) { t[1].set("title", "B2"); }, {1}, {1}},
            {"ticked", [](QList<Task> &t) { t[0].set("status", "completed"); }, {0}, {0}},
            {"ticked back", [](QList<Task> &t) { t[3].set("status", "pending"); }, {3}, {3}},
            {"moved by priority", [](QList<Task> &t) { t[4].set("priority", "high"); }, {4}, {4}},
            {"two at once, one said twice",
             [](QList<Task> &t) {
        t[2].set("status", "cancelled");
        t[4].set("title", "E2");
             },
             {4, 2, 4},
             {2, 4}},
            {"said but unchanged", [](QList<Task> &) {}, {2}, {}},
            {"added",
             [](QList<Task> &t) {
        t.prepend(task("f", "F", {{"status", "completed"}}));
             },
             {},
             {}},
      {"removed", [](QList<Task> &t) { t.removeAt(2); }, {}, {}},
      };
    for (const auto &c : cases) {
        TaskListIndex kept;
        kept.update(start, names, kToday);
        QList<Task> next = start;
        c.change(next);
        if (c.places.isEmpty())
            kept.update(next, names, kToday);
        else
            kept.updateAt(next, c.places, names, kToday);
        TaskListIndex fresh;
        fresh.update(next, names, kToday);
        EXPECT_EQ(shownOf(kept), shownOf(fresh)) << c.name;
        // A filtered view is compared too, since a ticked task must also enter or leave the
        // completed rows, which the unfiltered list alone would not show.
        EXPECT_EQ(shownOf(kept, QStringLiteral("completed")), shownOf(fresh, QStringLiteral("completed"))) << c.name;
        // The checks below are about told places and don't apply to a list laid out anew.
        if (c.places.isEmpty())
            continue;
        QList<qsizetype> read;
        for (const auto &[place, old] : kept.lastStep().changed)
            read << place;
        // A right result is not enough: the index must have got there by adjusting what it had.
        EXPECT_TRUE(kept.lastStep().inPlace) << c.name;
        EXPECT_EQ(read, c.read) << c.name;
    }
}

TEST(TaskListIndex, TicksThatMoveTasksAcrossOthersKeepTheOrderOfAFreshRead)
{
    // Many tasks of equal urgency, so that a moved task passes others and lands among its equals by place.
    static const char *const priorities[] = {"high", "medium", "low"};
    // One in four tasks has an end date, from two days ago to two days ahead; for i = 16 the
    // offset is 16 % 5 - 2 = -1. The other thirty have no date and differ by priority alone, which
    // leaves long runs of equal scores.
    QList<Task> tasks;
    for (int i = 0; i < 40; ++i) {
        QJsonObject fields{{"priority", priorities[i % 3]}};
        if (i % 4 == 0)
            fields.insert("end_date", kToday.addDays(i % 5 - 2).toString(Qt::ISODate));
        tasks << task(QStringLiteral("t%1").arg(i), QStringLiteral("T%1").arg(i), fields);
    }
    TaskListIndex kept;
    kept.update(tasks, {}, kToday);
    // Toggles between pending and completed, so a place that returns in a later step is ticked
    // back. The list is captured by reference and keeps the effect of earlier steps.
    const auto tick = [&tasks](qsizetype place) {
        const bool done = tasks[place].status() == TaskStatus::completed;
        tasks[place].set("status", done ? "pending" : "completed");
    };
    // Steps build on each other. Both ends, neighbours and an unsorted group occur, and six of the
    // eight places come back later, leaving only 1 and 20 completed at the end.
    const QList<QList<qsizetype>> steps{{0}, {39}, {17}, {0}, {5, 6}, {38, 1, 20}, {17}, {39}, {5}, {6, 38}};
    int n = 0;
    for (const QList<qsizetype> &places : steps) {
        for (const qsizetype place : places)
            tick(place);
        // Told the places, or left to find them.
        if (n++ % 2 == 0)
            kept.updateAt(tasks, places, {}, kToday);
        else
            kept.update(tasks, {}, kToday);
        // Stops at the first failure, because later steps start from this state.
        ASSERT_TRUE(kept.lastStep().inPlace);
        TaskListIndex fresh;
        fresh.update(tasks, {}, kToday);
        ASSERT_EQ(shownOf(kept), shownOf(fresh)) << "after step " << n;
    }
}

TEST(TaskListIndex, TwoPlacesChangedInOneStepShowWhatAFreshReadShowsForEverySmallList)
{
    // Every list of two to four tasks, each low, medium, high or done, with
    // two places changed to another of those in one step: a place's old score
    // must stand while the other place moves, or the ranks come out of order.
    const char *const kindNames[] = {"low", "medium", "high", "completed"};
    constexpr int kKinds = 4;
    constexpr int kMaxSize = 4;
    // The id depends on the place alone and the title on the kind too. Switching kind is thus an
    // edit of the same task, and the record differs even in its text.
    Task tasks[kMaxSize][kKinds];  // by place and kind; a changed task is another record
    for (int place = 0; place < kMaxSize; ++place) {
        for (int kind = 0; kind < kKinds; ++kind) {
            // The fourth kind is a low priority task that is completed.
            QJsonObject fields{{"priority", kind < 3 ? kindNames[kind] : "low"}};
            if (kind == 3)
                fields.insert("status", "completed");
            tasks[place][kind] = task(QStringLiteral("t%1").arg(place),
                                      QStringLiteral("T%1 %2").arg(place).arg(kindNames[kind]), fields);
        }
    }
    // A list as a number: the kind at each place is one digit in base kKinds.
    const auto kindsOf = [](int code, int size) {
        // The first place is the lowest digit: code 27 with size 3 gives 3, 2, 1, which is
        // completed, high, medium.
        QList<int> kinds;
        for (int i = 0; i < size; ++i, code /= kKinds)
            kinds << code % kKinds;
        return kinds;
    };
    const auto listOf = [&](const QList<int> &kinds) {
        QList<Task> list;
        for (qsizetype place = 0; place < kinds.size(); ++place)
            list << tasks[place][kinds[place]];
        return list;
    };
    const auto named = [&](const QList<int> &kinds) {
        QStringList out;
        for (const int kind : kinds)
            out << QLatin1String(kindNames[kind]);
        return out.join(QLatin1Char(' ')).toStdString();
    };
    int cases = 0;
    for (int size = 2; size <= kMaxSize; ++size) {
        // Four to the power of the size: 16, 64 and 256 lists.
        int lists = 1;
        for (int i = 0; i < size; ++i)
            lists *= kKinds;
        // Each index serves twice: copied, as the state before a change, and through its order, as
        // the expected result for changes that end in that list.
        QList<TaskListIndex> read(lists);  // each list read afresh
        QList<QList<int>> shown(lists);
        for (int code = 0; code < lists; ++code) {
            read[code].update(listOf(kindsOf(code, size)), {}, kToday);
            shown[code] = orderOf(read[code]);
        }
        for (int code = 0; code < lists; ++code) {
            const QList<int> before = kindsOf(code, size);
            for (int first = 0; first < size; ++first) {
                for (int second = first + 1; second < size; ++second) {
                    // One number covers both new kinds: the remainder is for the first place and
                    // the quotient for the second.
                    for (int change = 0; change < kKinds * kKinds; ++change) {
                        QList<int> after = before;
                        after[first] = change % kKinds;
                        after[second] = change / kKinds;
                        // Three new kinds remain for each of the two places, so 9 of the 16
                        // changes are run.
                        if (after[first] == before[first] || after[second] == before[second])
                            continue;  // one place alone is changed: the other tests have that
                        // Reverses kindsOf: going from the last place down leaves the first one as
                        // the lowest digit, so the code finds the list read afresh.
                        int afterCode = 0;
                        for (int i = size - 1; i >= 0; --i)
                            afterCode = afterCode * kKinds + after[i];
                        // Works on a copy, since read[code] must stay as it was for the changes
                        // still to come.
                        TaskListIndex kept = read[code];
                        kept.updateAt(listOf(after), {first, second}, {}, kToday);
                        ++cases;
                        // The cheap comparison runs in every case. Full texts are built only on a
                        // mismatch, and the test then ends, so the output shows one pair of lists.
                        if (orderOf(kept) != shown[afterCode]) {
                            EXPECT_EQ(shownOf(kept), shownOf(read[afterCode]))
                                << named(before) << " to " << named(after);
                            return;
                        }
                    }
                }
            }
        }
    }
    // Guards against loops that skip too much. Sizes 2, 3 and 4 have 1, 3 and 6 pairs of places,
    // so (16 + 192 + 1536) * 9 = 15696 cases must have run.
    EXPECT_EQ(cases, (16 * 1 + 64 * 3 + 256 * 6) * 9);
}

TEST(TaskListIndex, APeopleLineIsKnownWithoutItsTextAsTheTextWouldHaveIt)
{
    // In the first map p2 is known but has an empty name; in the second p2 is missing. The first
    // leaves the person out of the line, the second counts them as deleted.
    const PersonNames named{{"p1", QStringLiteral("张三")}, {"p2", QString()}, {"p3", QStringLiteral("李四")}};
    const PersonNames allNamed{{"p1", QStringLiteral("张三")}, {"p3", QStringLiteral("李四")}};
    // Blank ids count as nobody. The word for deleted people goes after the real names: p2 comes
    // before p3 in the ids, yet the line reads 李四 first.
    const struct {
        const char *what;
        QJsonObject links;
        std::optional<QString> withUnnamed;  // the names line with p2 known but nameless
        std::optional<QString> withAllNamed;
    } cases[] = {
        {"no one", {}, std::nullopt, std::nullopt},
        {"blank ids only", {{"person_ids", QJsonArray{"", ""}}, {"person_id", ""}}, std::nullopt, std::nullopt},
        {"a named person", {{"person_id", "p1"}}, QStringLiteral("张三"), QStringLiteral("张三")},
        {"a nameless person", {{"person_ids", QJsonArray{"p2"}}}, std::nullopt, QStringLiteral("已删除联系人")},
        {"nameless and named",
         {{"person_ids", QJsonArray{"p2", "p3"}}},
         QStringLiteral("李四"),
         QStringLiteral("李四、已删除联系人")},
        {"someone unknown",
         {{"person_ids", QJsonArray{"p9"}}},
         QStringLiteral("已删除联系人"),
         QStringLiteral("已删除联系人")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Pairs each map with the column expected for it; pointers keep the maps from being
        // copied.
        for (const auto &[names, expected] : {std::pair{&named, c.withUnnamed}, std::pair{&allNamed, c.withAllNamed}}) {
            TaskListIndex index;
            index.update({task("t", "T", c.links)}, *names, kToday);
            const TaskListIndex::Facts &f = *index.factsAt(0);
            // The flag must agree with the text being there, so that a caller can ask whether a
            // line is shown without building it.
            EXPECT_EQ(f.peopleLine, expected.has_value());
            EXPECT_EQ(f.personNames(), expected);
        }
    }
}

TEST(TaskListIndex, AListReadAgainIsHeldOnceTheStoresRecordsInPlaceOfItsOwn)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "reads the heap through glibc's mallinfo2";
#else
    const auto heapBytes = [] {
        // uordblks counts the bytes in use in the arenas and hblkhd those in blocks mapped on
        // their own; large buffers may be in either. As doubles, differences may go below zero
        // without wrapping.
        const struct mallinfo2 info = mallinfo2();
        return double(info.uordblks) + double(info.hblkhd);
    };
    // As a cache read makes them: each list read again is new data, equal to the last.
    const auto readList = [] {
        QList<Task> tasks;
        // Descriptions of 3000 characters make the records outweigh the index's own data by far,
        // so holding two sets of them can't pass unnoticed.
        for (int i = 0; i < 2000; ++i)
            tasks.append(task(QString::number(i), QStringLiteral("Task %1").arg(i),
                              {{"description", QString(3000, QLatin1Char('a' + i % 26))}}));
        return tasks;
    };
    TaskListIndex index;
    index.update(readList(), {}, kToday);  // that list is gone: the index alone holds its records
    const auto a = factsOf(index, "Task 7");
    // Measured while the index is the only holder of the first list's records, so this level
    // includes one full set.
    const double held = heapBytes();
    const QList<Task> again = readList();
    const double list = heapBytes() - held;
    // The new list needs at least a byte per character, 2000 * 3000 in all. A smaller figure means
    // the allocations don't go through the heap being measured, and the limit below would prove
    // nothing.
    if (list < 2000 * 3000)
        GTEST_SKIP() << "the heap is not glibc's to read here";

    index.update(again, {}, kToday);
    // The facts stay, read from the records before; the records before are let go.
    EXPECT_EQ(factsOf(index, "Task 7"), a);
    // One set came with the new list and one must have gone. If the index kept its old records,
    // the growth would be about the whole of list and not under a quarter of it.
    EXPECT_LT(heapBytes() - held, list / 4);
    // The same facts object now gives the new list's equal record, and the search below still
    // works after the swap.
    EXPECT_EQ(a->record, again[7]);
    EXPECT_EQ(titles(index.visible(std::nullopt, "task 1999")), QStringList{"Task 1999"});
#endif
}

TEST(TaskListIndex, ATaskMovedInTheStoresListShowsWhatAFreshReadShows)
{
    // Equal scores among many, so that the places of the tasks passed decide their order.
    QList<Task> start;
    // Places 0, 3, 6 and 9 are high, place 7 is completed and the rest are medium, all without
    // dates, so scores tie within each group.
    for (int i = 0; i < 12; ++i) {
        QJsonObject fields{{"priority", i % 3 == 0 ? "high" : "medium"}};
        if (i == 7)
            fields.insert("status", "completed");
        start << task(QStringLiteral("t%1").arg(i), QStringLiteral("T%1").arg(i), fields);
    }
    // Takes the list by value, so each case starts from the same untouched list.
    const auto moved = [](QList<Task> list, qsizetype from, qsizetype to) {
        list.move(from, to);
        return list;
    };
    // Changes and told places count after the move. With 1 moved to 6, the tasks between slide up
    // by one, so t[3] is the task that began at 4. In the last case the task really ends at 6
    // while the index is told 5; it must notice this and still show the right rows.
    const struct {
        const char *name;
        qsizetype from;
        qsizetype to;
        std::function<void(QList<Task> &)> change;  // on the list after the move
        QList<qsizetype> places;  // the store's word: places after the move
        bool followed;  // at the move's cost, or the list read anew
    } cases[] = {
        {"ticked, moved down", 0, 9, [](QList<Task> &t) { t[9].set("status", "completed"); }, {9}, true},
        {"ticked back, moved up", 7, 1, [](QList<Task> &t) { t[1].set("status", "pending"); }, {1}, true},
        {"moved to the end", 2, 11, [](QList<Task> &t) { t[11].set("status", "cancelled"); }, {11}, true},
        {"moved first, unchanged", 5, 0, [](QList<Task> &) {}, {}, true},
        {"moved, one between renamed", 1, 6, [](QList<Task> &t) { t[3].set("title", "Renamed"); }, {3}, true},
        {"moved, one outside ticked", 3, 5, [](QList<Task> &t) { t[10].set("status", "completed"); }, {10}, true},
        {"told a move it did not make", 3, 5, [](QList<Task> &t) { t.move(5, 6); }, {}, false},
    };
    for (const auto &c : cases) {
        TaskListIndex kept;
        kept.update(start, {}, kToday);
        QList<Task> next = moved(start, c.from, c.to);
        c.change(next);
        kept.updateMoved(next, c.from, c.to, c.places, {}, kToday);
        TaskListIndex fresh;
        fresh.update(next, {}, kToday);
        EXPECT_EQ(shownOf(kept), shownOf(fresh)) << c.name;
        EXPECT_EQ(orderOf(kept), orderOf(fresh)) << c.name;
        // An empty moved means that the index didn't follow the move but read the list anew.
        EXPECT_EQ(kept.lastStep().moved.has_value(), c.followed) << c.name;
        if (!c.followed)
            continue;
        EXPECT_EQ(kept.lastStep().moved->from, c.from) << c.name;
        // Compared by id, because a ticked task no longer equals its record in start.
        EXPECT_EQ(kept.lastStep().moved->facts->record.id(), start[c.from].id()) << c.name;
        QList<qsizetype> read;
        for (const auto &[place, old] : kept.lastStep().changed)
            read << place;
        // The moved task is not read again just for its new place: moved first and unchanged must
        // give an empty list here.
        EXPECT_EQ(read, c.places) << c.name;
        // The next change, told by place, starts from what the move left.
        next[0].set("title", "Again");
        kept.updateAt(next, {0}, {}, kToday);
        fresh.update(next, {}, kToday);
        EXPECT_EQ(shownOf(kept), shownOf(fresh)) << c.name;
    }
}
