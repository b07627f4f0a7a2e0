#include "models/task_list_index.h"

#include "models/task_due.h"
#include "models/task_meta.h"
#include "utils/json/json_value.h"

#include <QJsonArray>

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

std::optional<TaskListIndex::DateRead> TaskListIndex::readDate(const QJsonValue &value, DateReads &reads) const
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    // Tasks share their days: each text is parsed once, and local times are
    // turned into instants once (each costs a look at the system's zone).
    const QString text = jsonTextForm(value);
    auto it = reads.constFind(text);
    if (it == reads.cend()) {
        std::optional<DateRead> read;
        if (const std::optional<QDateTime> date = parseIsoDateTime(text))
            read = DateRead{taskDueDay(*date), date->toMSecsSinceEpoch()};
        it = reads.insert(text, read);
    }
    return *it;
}

const QString &TaskListIndex::overdueLabelOf(std::optional<int> daysUntilEnd) const
{
    const int key = daysUntilEnd && *daysUntilEnd < 0 ? *daysUntilEnd : 0;
    auto it = _overdueLabels.constFind(key);
    if (it == _overdueLabels.cend())
        it = _overdueLabels.insert(key, taskOverdueLabel(key < 0 ? std::optional<int>(key) : std::nullopt));
    return *it;
}

bool TaskListIndex::Facts::holds(const Task &other) const
{
    if (record != other)
        return false;
    record = other;
    return true;
}

TaskListIndex::FactsPtr TaskListIndex::read(const Task &task, const QString &id, DateReads &reads) const
{
    auto f = std::make_shared<Facts>();
    f->record = task;
    f->id = id;
    f->status = task.status();
    const std::optional<DateRead> end = readDate(task.value("end_date"), reads);
    const TaskPriority priority = task.priority();
    f->daysUntilEnd = taskDaysUntilEnd(end ? std::optional<qint64>(end->msecs) : std::nullopt, _todayStartMs);
    f->score = taskSortScore(f->status, priority, f->daysUntilEnd);
    f->recurring = task.isRecurring();
    f->priorityColor = TaskPriorities::color(priority);
    // The end date, else the start date.
    const std::optional<DateRead> due = end ? end : readDate(task.value("start_date"), reads);
    f->dueDay = due ? due->day : QString();
    f->overdueLabel = overdueLabelOf(f->daysUntilEnd);
    f->peopleLine = namesSomeone(task);
    f->names = _names;
    return f;
}

namespace {

// Whether linkedPersonIds() is not empty, without the list made: the list's
// items in their text form, the single id as jStr() reads it.
bool linksAnyone(const Task &task)
{
    const QJsonValue ids = task.value("person_ids");
    if (ids.isArray()) {
        const QJsonArray items = ids.toArray();
        if (std::any_of(items.begin(), items.end(), [](const QJsonValue &id) { return !jsonTextForm(id).isEmpty(); }))
            return true;
    }
    return !jStr(task.value("person_id")).isEmpty();
}

}  // namespace

bool TaskListIndex::namesSomeone(const Task &task) const
{
    // As taskPersonNames() has a value: a linked id that is unknown or has a
    // name. Mostly no one is without a name, and no name is looked up.
    if (_unnamed.isEmpty())
        return linksAnyone(task);
    const QStringList ids = task.linkedPersonIds();
    return std::any_of(ids.cbegin(), ids.cend(), [this](const QString &id) { return !_unnamed.contains(id); });
}

const TaskListIndex::Texts &TaskListIndex::Facts::texts() const
{
    if (!_texts) {
        const Task &task = record;
        auto t = std::make_unique<Texts>();
        t->title = task.title();
        t->dueText = taskDueText(task, dueDay);
        if (peopleLine)
            t->personNames = taskPersonNames(task, names);
        t->foldedTitle = t->title.toLower();
        t->foldedDescription = task.description().toLower();
        t->foldedNames = t->personNames.value_or(QString()).toLower();
        _texts = std::move(t);
    }
    return *_texts;
}

bool TaskListIndex::setContext(const PersonNames &names, const QDate &today)
{
    if (today == _today && names == _names)
        return false;
    _byPosition.clear();
    _scores.clear();
    _ranked.clear();
    _byId.clear();
    _byIdKept = false;
    _counts = {};
    _names = names;
    _unnamed.clear();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (it.value().isEmpty())
            _unnamed.insert(it.key());
    }
    _today = today;
    _todayStart = today.startOfDay();
    _todayStartMs = _todayStart.toMSecsSinceEpoch();
    return true;
}

void TaskListIndex::count(const Facts &facts, int by)
{
    _counts.add(facts.status, by);
}

const QHash<QString, TaskListIndex::FactsPtr> &TaskListIndex::byId()
{
    if (!_byIdKept) {
        _byId.clear();
        _byId.reserve(_byPosition.size());
        for (const FactsPtr &f : std::as_const(_byPosition))
            if (!f->id.isEmpty())
                _byId.insert(f->id, f);
        _byIdKept = true;
    }
    return _byId;
}

TaskListIndex::FactsPtr TaskListIndex::factsWithId(const QString &id)
{
    // A task moved far (a tick the cache orders elsewhere) is looked for
    // along the list: making the table costs more than a few looks.
    constexpr int kFewLooks = 2;
    if (!_byIdKept && _looks < kFewLooks) {
        ++_looks;
        // The last of equal ids, as the table keeps it; or one this step replaced.
        const auto it = std::find_if(_byPosition.crbegin(), _byPosition.crend(),
                                     [&](const FactsPtr &facts) { return facts->id == id; });
        if (it != _byPosition.crend())
            return *it;
        const auto gone = std::find_if(_step.changed.crbegin(), _step.changed.crend(),
                                       [&](const auto &change) { return change.second->id == id; });
        return gone == _step.changed.crend() ? nullptr : gone->second;
    }
    return byId().value(id);
}

bool TaskListIndex::replaceAt(qsizetype place, const Task &task, DateReads &reads)
{
    const FactsPtr &here = _byPosition.at(place);
    // A task put before or after moves the ones between by a place: their
    // facts stand next door, and are found without reading the task's id.
    // Next door first while a run of them moves, each a pointer's compare.
    FactsPtr facts = _shifting ? shiftedFacts(place, task) : nullptr;
    if (!facts && here->holds(task)) {
        _shifting = false;
        return true;
    }
    if (!facts)
        facts = shiftedFacts(place, task);
    _shifting = facts != nullptr;
    if (!facts) {
        const QString id = task.id();
        // The task that stood here, changed (a tick), needs no look for it elsewhere.
        facts = id.isEmpty() || id == here->id ? nullptr : factsWithId(id);
        if (!facts || !facts->holds(task)) {
            facts = read(task, id, reads);
            if (!id.isEmpty() && _byIdKept)
                _byId.insert(id, facts);
        }
    }
    const bool samePlace = facts->id == here->id;
    count(*_byPosition.at(place), -1);
    count(*facts, 1);
    _scores[size_t(place)] = facts->score;
    _step.changed.append({place, std::exchange(_byPosition[place], std::move(facts))});
    return samePlace;
}

TaskListIndex::FactsPtr TaskListIndex::shiftedFacts(qsizetype place, const Task &record) const
{
    // The place after still holds its facts; the one before gave them up last.
    if (place + 1 < _byPosition.size() && _byPosition.at(place + 1)->holds(record))
        return _byPosition.at(place + 1);
    if (!_step.changed.isEmpty() && _step.changed.constLast().first == place - 1
        && _step.changed.constLast().second->holds(record))
        return _step.changed.constLast().second;
    return nullptr;
}

void TaskListIndex::update(const QList<Task> &tasks, const PersonNames &names, const QDate &today)
{
    _step = {};
    _looks = 0;
    _shifting = false;
    const bool reread = setContext(names, today);
    DateReads reads;
    // A store change mostly keeps its list: records it did not touch share
    // their data with the last list's, so comparing them costs a pointer's,
    // and the facts of the others are written over in place.
    if (tasks.size() == _byPosition.size()) {
        bool samePlaces = !reread;
        for (qsizetype i = 0; i < tasks.size(); ++i)
            samePlaces = replaceAt(i, tasks[i], reads) && samePlaces;
        finishStep(samePlaces);
        return;
    }
    QList<FactsPtr> byPosition;
    byPosition.reserve(tasks.size());
    _scores.clear();
    _scores.reserve(size_t(tasks.size()));
    _counts = {};
    // A first read (a list's cold open) has nothing to find.
    const QHash<QString, FactsPtr> none;
    const QHash<QString, FactsPtr> &known = _byPosition.isEmpty() ? none : byId();
    for (const Task &task : tasks) {
        const QString id = task.id();
        FactsPtr facts = id.isEmpty() ? nullptr : known.value(id);
        if (!facts || !facts->holds(task))
            facts = read(task, id, reads);
        count(*facts, 1);
        _scores.push_back(facts->score);
        byPosition.append(std::move(facts));
    }
    // Ids the list no longer holds go when the list changed its length.
    _byId.clear();
    _byIdKept = false;
    _byPosition = std::move(byPosition);
    rankAll();
}

void TaskListIndex::finishStep(bool samePlaces)
{
    _step.inPlace = samePlaces;
    if (!samePlaces) {
        _step.changed.clear();
        rankAll();
        return;
    }
    // A few move one by one, each among places that stand by the scores held for them.
    constexpr qsizetype kFewMoves = 64;
    if (_step.changed.size() > kFewMoves) {
        rankAll();
        return;
    }
    for (const auto &[place, oldFacts] : std::as_const(_step.changed))
        _scores[size_t(place)] = oldFacts->score;
    for (const auto &[place, oldFacts] : std::as_const(_step.changed)) {
        _scores[size_t(place)] = _byPosition.at(place)->score;
        rerank(place, oldFacts->score);
    }
}

void TaskListIndex::rankAll()
{
    // Sorted where they stand: the scores beside them are a plain array, and
    // no copy of the keys is made for the sort.
    _ranked.resize(_scores.size());
    std::iota(_ranked.begin(), _ranked.end(), std::uint32_t(0));
    std::sort(_ranked.begin(), _ranked.end(),
              [this](std::uint32_t a, std::uint32_t b) { return before(_scores[a], a, _scores[b], b); });
}

void TaskListIndex::rerank(qsizetype place, int oldScore)
{
    const int score = _scores[size_t(place)];
    if (score == oldScore)
        return;
    // The place still stands where its old score put it.
    const auto scoreOf = [&](std::uint32_t r) { return qsizetype(r) == place ? oldScore : _scores[r]; };
    const auto less = [&](std::uint32_t r, const std::pair<int, qsizetype> &key) {
        return before(scoreOf(r), r, key.first, key.second);
    };
    const auto from = std::lower_bound(_ranked.begin(), _ranked.end(), std::pair(oldScore, place), less);
    if (from == _ranked.end() || qsizetype(*from) != place) {
        rankAll();
        return;
    }
    // Counted with the place's own old slot: it stands before the new key when it moves down.
    const auto to = std::lower_bound(_ranked.begin(), _ranked.end(), std::pair(score, place), less);
    if (to > from)
        std::rotate(from, from + 1, to);
    else
        std::rotate(to, from, from + 1);
}

void TaskListIndex::updateAt(const QList<Task> &tasks, const QList<qsizetype> &places, const PersonNames &names,
                             const QDate &today)
{
    const bool inRange = std::all_of(places.cbegin(), places.cend(),
                                     [&](qsizetype place) { return place >= 0 && place < tasks.size(); });
    if (today != _today || names != _names || tasks.size() != _byPosition.size() || !inRange) {
        update(tasks, names, today);
        return;
    }
    _step = {};
    _looks = 0;
    _shifting = false;
    DateReads reads;
    bool samePlaces = true;
    QList<qsizetype> distinct = places;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (const qsizetype place : std::as_const(distinct))
        samePlaces = replaceAt(place, tasks[place], reads) && samePlaces;
    finishStep(samePlaces);
}

void TaskListIndex::updateMoved(const QList<Task> &tasks, qsizetype from, qsizetype to, const QList<qsizetype> &places,
                                const PersonNames &names, const QDate &today)
{
    const qsizetype size = _byPosition.size();
    const auto inRange = [&](qsizetype place) { return place >= 0 && place < size; };
    QList<qsizetype> distinct = places;
    distinct.append(to);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // The place each changed task had before the move.
    const auto placeBefore = [&](qsizetype place) {
        if (place == to)
            return from;
        if (from < to && place >= from && place < to)
            return place + 1;
        if (to < from && place > to && place <= from)
            return place - 1;
        return place;
    };
    const bool sameTasks = tasks.size() == size && _ranked.size() == size_t(size) && inRange(from) && inRange(to)
        && from != to && std::all_of(distinct.cbegin(), distinct.cend(), [&](qsizetype place) {
                               if (!inRange(place))
                                   return false;
                               const QString id = tasks[place].id();
                               return !id.isEmpty() && id == _byPosition.at(placeBefore(place))->id;
                           });
    if (today != _today || names != _names || !sameTasks) {
        update(tasks, names, today);
        return;
    }
    _step = {};
    _looks = 0;
    _shifting = false;
    const FactsPtr moved = _byPosition.at(from);
    const qsizetype low = std::min(from, to);
    const qsizetype high = std::max(from, to);
    const auto rotateRange = [&](auto begin) {
        if (from < to)
            std::rotate(begin + from, begin + from + 1, begin + to + 1);
        else
            std::rotate(begin + to, begin + from, begin + from + 1);
    };
    rotateRange(_byPosition.begin());
    rotateRange(_scores.begin());
    // The others keep their order among themselves: only their places shift.
    const std::uint32_t step = from < to ? std::uint32_t(-1) : 1;
    _ranked.erase(std::find(_ranked.begin(), _ranked.end(), std::uint32_t(from)));
    for (std::uint32_t &place : _ranked) {
        if (qsizetype(place) >= low && qsizetype(place) <= high)
            place += step;
    }
    const auto less = [this](std::uint32_t r, const std::pair<int, qsizetype> &key) {
        return before(_scores[r], r, key.first, key.second);
    };
    _ranked.insert(std::lower_bound(_ranked.begin(), _ranked.end(), std::pair(moved->score, to), less),
                   std::uint32_t(to));
    DateReads reads;
    for (const qsizetype place : std::as_const(distinct))
        replaceAt(place, tasks[place], reads);
    finishStep(true);
    _step.inPlace = false;
    _step.moved = Move{from, to, moved};
}

QString TaskListIndex::needleOf(const QString &query)
{
    return query.trimmed().toLower();
}

bool TaskListIndex::matches(const Facts &f, const std::optional<QString> &statusFilter, const QString &needle)
{
    if (statusFilter && *statusFilter != TaskStatuses::wire(f.status))
        return false;
    if (needle.isEmpty())
        return true;
    const Texts &t = f.texts();
    return t.foldedTitle.contains(needle) || t.foldedDescription.contains(needle) || t.foldedNames.contains(needle);
}

bool TaskListIndex::before(const Facts &a, qsizetype aPlace, const Facts &b, qsizetype bPlace)
{
    return before(a.score, aPlace, b.score, bPlace);
}

bool TaskListIndex::before(int aScore, qsizetype aPlace, int bScore, qsizetype bPlace)
{
    return aScore != bScore ? aScore > bScore : aPlace < bPlace;
}

QList<TaskListIndex::Shown> TaskListIndex::visible(const std::optional<QString> &statusFilter,
                                                   const QString &query) const
{
    const QString needle = needleOf(query);
    // Ranked already: without a filter no task's facts are looked into.
    const bool all = !statusFilter && needle.isEmpty();
    QList<Shown> kept;
    kept.reserve(all ? qsizetype(_ranked.size()) : 0);
    for (const std::uint32_t place : _ranked) {
        const FactsPtr &facts = _byPosition.at(place);
        if (all || matches(*facts, statusFilter, needle))
            kept.append({facts, qsizetype(place)});
    }
    return kept;
}

TaskOverview TaskListIndex::overview() const
{
    return _counts.overview();
}
