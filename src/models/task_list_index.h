#pragma once

#include "models/task.h"
#include "models/task_overview.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QRgb>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// What the task list reads of each task, worked out once and kept until the
// task, the day or the people's names change. A task's fields are looked up
// by key in its JSON object, so reading them for thousands of tasks on every
// store change would cost more than the list itself. What the order and a
// card's height need is read for every task; the texts a card shows and a
// search looks into only when first asked for: a list of thousands paints a
// few of them.
class TaskListIndex {
public:
    // The texts of a task, read from its record on first use.
    struct Texts {
        QString title;
        QString dueText;
        std::optional<QString> personNames;
        // Case-folded, for the search.
        QString foldedTitle;
        QString foldedDescription;
        QString foldedNames;
    };
    struct Facts {
        // What the facts were read from: the store's record, shared (see holds()).
        mutable Task record;
        QString id;
        TaskStatus status = TaskStatus::pending;
        int score = 0;
        std::optional<int> daysUntilEnd;
        bool recurring = false;
        QRgb priorityColor = 0;
        QString overdueLabel;
        // The end date, else the start date, as the due line writes the day; "" without one.
        QString dueDay;
        // Whether the card names people: personNames() has a value.
        bool peopleLine = false;
        // The names the people line is read with.
        PersonNames names;

        const Texts &texts() const;
        const QString &title() const { return texts().title; }
        const QString &dueText() const { return texts().dueText; }
        const std::optional<QString> &personNames() const { return texts().personNames; }
        bool dueLine() const { return !dueDay.isEmpty(); }
        // Whether the facts were read from a record equal to `other`; when so
        // they keep `other` in place of their own, so a list read again (equal
        // records, new data) is not held twice, the store's and the index's.
        bool holds(const Task &other) const;

    private:
        mutable std::unique_ptr<const Texts> _texts;
    };
    using FactsPtr = std::shared_ptr<const Facts>;

    // Reads the facts of `tasks`, again only for records that changed (all of
    // them when the day or the names differ from the last call's).
    void update(const QList<Task> &tasks, const PersonNames &names, const QDate &today);
    // As update(), for a list that differs from the last one only at `places`
    // (the store said so): costs what those places cost.
    void updateAt(const QList<Task> &tasks, const QList<qsizetype> &places, const PersonNames &names,
                  const QDate &today);
    // As update(), for a list where one task went from `from` to `to`, the
    // ones between each a place toward `from`, and the records at `places`
    // (places after the move) changed: costs what the places between cost,
    // the facts of none of them read again.
    void updateMoved(const QList<Task> &tasks, qsizetype from, qsizetype to, const QList<qsizetype> &places,
                     const PersonNames &names, const QDate &today);

    // The tasks of `statusFilter` (all when none) whose title, description or
    // linked people's names hold the trimmed, case-folded query, most urgent
    // first; with their facts.
    struct Shown {
        FactsPtr facts;
        qsizetype place = 0;  // in the store's list
    };
    QList<Shown> visible(const std::optional<QString> &statusFilter, const QString &query) const;

    // What the last update() did. In place: the list kept its length and every
    // task its place, and `changed` holds the places whose facts were read
    // again, with the facts they had before. Otherwise the list is new.
    // After updateMoved(): not in place, yet `changed` holds the places
    // (after the move) read again, and `moved` the task that went.
    struct Move {
        qsizetype from = 0;
        qsizetype to = 0;
        FactsPtr facts;  // before the step
    };
    struct Step {
        bool inPlace = false;
        QList<std::pair<qsizetype, FactsPtr>> changed;
        std::optional<Move> moved;
    };
    const Step &lastStep() const { return _step; }
    const FactsPtr &factsAt(qsizetype place) const { return _byPosition.at(place); }

    // The search form of a query, and whether a task's facts pass a filter and it.
    static QString needleOf(const QString &query);
    static bool matches(const Facts &facts, const std::optional<QString> &statusFilter, const QString &needle);
    // The order of visible(): more urgent first, then by place in the store.
    static bool before(const Facts &a, qsizetype aPlace, const Facts &b, qsizetype bPlace);
    static bool before(int aScore, qsizetype aPlace, int bScore, qsizetype bPlace);

    TaskOverview overview() const;

private:
    // A date's text read once for all the tasks of one update: the day as the
    // due line writes it and the instant; none when the text is no date.
    struct DateRead {
        QString day;
        qint64 msecs = 0;
    };
    using DateReads = QHash<QString, std::optional<DateRead>>;
    std::optional<DateRead> readDate(const QJsonValue &value, DateReads &reads) const;
    FactsPtr read(const Task &task, const QString &id, DateReads &reads) const;
    bool namesSomeone(const Task &task) const;
    // The day and the names; true when they differ from the last ones (every task is read again).
    bool setContext(const PersonNames &names, const QDate &today);
    void count(const Facts &facts, int by);
    // The task at `place` takes its facts (read again when its record changed);
    // false when another task now stands there.
    bool replaceAt(qsizetype place, const Task &task, DateReads &reads);
    // The facts of a neighbour of `place` before this step, when read from `record`.
    FactsPtr shiftedFacts(qsizetype place, const Task &record) const;

    // The places in the order of visible(), worked out again after a step
    // that moved tasks; after one in place, only the changed places move.
    void finishStep(bool samePlaces);
    void rankAll();
    void rerank(qsizetype place, int oldScore);

    // "逾期 N 天" once for each N: thousands of tasks late by the same days hold one text.
    const QString &overdueLabelOf(std::optional<int> daysUntilEnd) const;

    mutable QHash<int, QString> _overdueLabels;
    PersonNames _names;
    QDate _today;
    QDateTime _todayStart;
    qint64 _todayStartMs = 0;
    QList<FactsPtr> _byPosition;  // of the last list
    // Ids of people whose name is empty: a task that names only those shows no people line.
    QSet<QString> _unnamed;
    // Beside _byPosition, by place: what the list sorts by, read without a
    // look into each task's facts.
    std::vector<int> _scores;
    std::vector<std::uint32_t> _ranked;  // places, most urgent first
    TaskStatusCounts _counts;  // of _byPosition
    // The facts by id, to find a task that moved: made from _byPosition when
    // first asked for after a list of another length (a cold open asks for
    // none), then kept in step. Tasks without an id are read each time.
    const QHash<QString, FactsPtr> &byId();
    QHash<QString, FactsPtr> _byId;
    bool _byIdKept = false;
    // The facts of an id: along the list for the first looks of a step, then by the table.
    FactsPtr factsWithId(const QString &id);
    int _looks = 0;
    // The last place of the step took its facts from next door.
    bool _shifting = false;
    Step _step;
};
