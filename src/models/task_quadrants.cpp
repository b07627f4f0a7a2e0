/*
 * Reads, searches and patches the quadrant map of a reply while keeping each entry in the form it
 * came in. Reading goes through recordsOf, which makes a list entry and an object entry look
 * alike; writing handles the two forms apart so that the entry can be put back as it was. Records
 * are matched by id text, and one task may stand under several keys.
 */
#include "models/task_quadrants.h"

#include "models/record_text.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

const QString kTasks = QStringLiteral("tasks");

// The records of an entry in either form; none for any other value.
QJsonArray recordsOf(const QJsonValue &entry)
{
    if (entry.isArray())
        return entry.toArray();
    if (entry.isObject()) {
        const QJsonValue tasks = entry.toObject().value(kTasks);
        if (tasks.isArray())
            return tasks.toArray();
    }
    return {};
}

bool hasId(const QJsonValue &record, const QString &id)
{
    // The object check comes first, so an element of another kind matches no id.
    return record.isObject() && Task(record.toObject()).idText() == id;
}

// Works on its own copy of the array, so the caller must store the result.
QJsonArray withStatus(QJsonArray records, const QString &id, const QString &status)
{
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (hasId(records[i], id)) {
            // JSON objects are values: the record is taken out, changed and written back, or the
            // array would keep the old status. The loop goes on after a match, as the id may occur
            // again.
            QJsonObject record = records[i].toObject();
            record.insert(QStringLiteral("status"), status);
            records[i] = record;
        }
    }
    return records;
}

// A list entry's records with their enum fields lower-cased; others as they are.
QJsonValue normalized(const QJsonValue &entry)
{
    // An entry in object form also passes through here unchanged, so its enum fields keep the case
    // they were sent in.
    if (!entry.isArray())
        return entry;
    QJsonArray records;
    for (const QJsonValue &record : entry.toArray())
        records.append(record.isObject() ? QJsonValue(normalizeEnumFields(record.toObject())) : record);
    return records;
}

}  // namespace

std::optional<TaskQuadrants> TaskQuadrants::fromReply(const QJsonValue &reply)
{
    if (!reply.isObject())
        return std::nullopt;
    const QJsonValue quadrants = reply.toObject().value(QStringLiteral("quadrants"));
    // Absent and null pass this check, and toObject() then gives an empty object, so the result is
    // a view without quadrants and not a failure.
    if (!quadrants.isUndefined() && !quadrants.isNull() && !quadrants.isObject())
        return std::nullopt;
    QJsonObject map;
    const QJsonObject source = quadrants.toObject();
    for (auto it = source.begin(); it != source.end(); ++it)
        map.insert(it.key(), normalized(it.value()));
    return TaskQuadrants(map);
}

QList<Task> TaskQuadrants::tasksOf(const QString &key) const
{
    QList<Task> tasks;
    for (const QJsonValue &record : recordsOf(value(key)))
        tasks << Task(asMap(record));
    return tasks;
}

bool TaskQuadrants::isCompleted(const QString &id) const
{
    for (const QString &key : keys()) {
        for (const QJsonValue &record : recordsOf(value(key))) {
            // The first match settles the answer; later copies of the task are not looked at.
            if (hasId(record, id))
                return Task(record.toObject()).status() == TaskStatus::completed;
        }
    }
    return false;
}

void TaskQuadrants::setStatus(const QString &id, const QString &status)
{
    for (const QString &key : keys()) {
        const QJsonValue entry = value(key);
        if (entry.isArray()) {
            set(key, withStatus(entry.toArray(), id, status));
        } else if (entry.isObject() && entry.toObject().value(kTasks).isArray()) {
            // Only "tasks" is replaced, so the other members of the entry are kept.
            QJsonObject object = entry.toObject();
            object.insert(kTasks, withStatus(object.value(kTasks).toArray(), id, status));
            set(key, object);
        }
    }
}

bool TaskQuadrants::follow(const Task &task)
{
    // An empty id names no task, so nothing is patched.
    const QString id = task.id();
    if (id.isEmpty())
        return false;
    for (const QString &key : keys()) {
        for (const QJsonValue &record : recordsOf(value(key))) {
            if (!hasId(record, id))
                continue;
            if (Task(record.toObject()).status() == task.status())
                return false;
            // The wire text is stored, such as "in_progress", since the records hold JSON and not
            // enum values. One call patches the task under every key, so the search can end here.
            setStatus(id, TaskStatuses::wire(task.status()));
            return true;
        }
    }
    return false;
}
