#include "tasks_api.h"

#include "dev_store.h"

#include <QJsonArray>

#include <algorithm>
#include <array>

using devapi::error;
using devapi::json;
using devapi::readObject;

namespace {

const QString kTable = QStringLiteral("tasks");
const QString kNotFound = QStringLiteral("记录不存在");
const QString kNextReminder = QStringLiteral("next_reminder_at");
const QString kNotified = QStringLiteral("reminder_notified_at");
constexpr qint64 kStaleAfterSecs = 24 * 60 * 60;

QString valueText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

int intOf(const QJsonValue &v, int fallback)
{
    if (v.isDouble())
        return int(v.toDouble());
    bool ok = false;
    const int n = valueText(v).toInt(&ok);
    return ok ? n : fallback;
}

bool linkedToPerson(const QJsonObject &r, const QString &personId)
{
    if (valueText(r.value(QStringLiteral("person_id"))) == personId)
        return true;
    const QJsonArray ids = r.value(QStringLiteral("person_ids")).toArray();
    return std::any_of(ids.begin(), ids.end(), [&](const QJsonValue &v) { return valueText(v) == personId; });
}

QDate dateOf(const QJsonValue &v)
{
    return QDate::fromString(valueText(v).left(10), Qt::ISODate);
}

QTime timeOf(const QJsonValue &v)
{
    const QString text = valueText(v);
    for (const char *format : {"HH:mm", "HH:mm:ss", "H:mm"}) {
        const QTime t = QTime::fromString(text, QLatin1String(format));
        if (t.isValid())
            return t;
    }
    return QTime(9, 0);
}

std::optional<QDateTime> instantOf(const QJsonValue &v)
{
    const QDateTime t = QDateTime::fromString(valueText(v), Qt::ISODateWithMs);
    return t.isValid() ? std::optional<QDateTime>(t) : std::nullopt;
}

QString isoUtc(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODate);
}

// How a repeating task steps from one occurrence to the next.
struct Step {
    enum Unit { None, Days, Months, Years } unit = None;
    int count = 1;

    QDate apply(const QDate &date, qint64 times) const
    {
        switch (unit) {
        case Days:
            return date.addDays(times * count);
        case Months:
            return date.addMonths(int(times * count));
        case Years:
            return date.addYears(int(times * count));
        case None:
            break;
        }
        return date;
    }
};

QString patternOf(const QJsonObject &task)
{
    return valueText(task.value(QStringLiteral("recurrence_pattern"))).toLower();
}

Step stepOf(const QJsonObject &task)
{
    const int interval = std::max(1, intOf(task.value(QStringLiteral("recurrence_interval")), 1));
    const QString pattern = patternOf(task);
    if (pattern == QLatin1String("daily"))
        return {Step::Days, interval};
    if (pattern == QLatin1String("weekly"))
        return {Step::Days, 7 * interval};
    if (pattern == QLatin1String("monthly"))
        return {Step::Months, interval};
    if (pattern == QLatin1String("yearly"))
        return {Step::Years, interval};
    return {};
}

bool isLunarYearly(const QJsonObject &task)
{
    return patternOf(task) == QLatin1String("yearly")
        && valueText(task.value(QStringLiteral("calendar_type"))).toLower() == QLatin1String("lunar");
}

// The task's occurrence dates within [from, to], in order.
QList<QDate> occurrenceDates(const QJsonObject &task, const QJsonObject &reminder, const QDate &from, const QDate &to)
{
    QList<QDate> out;
    if (isLunarYearly(task)) {
        const int month = intOf(task.value(QStringLiteral("lunar_month")), 0);
        const int day = intOf(task.value(QStringLiteral("lunar_day")), 0);
        for (int year = from.year() - 1; year <= to.year() + 1; ++year) {
            const auto date = TasksApi::lunarToSolar(year, month, day);
            if (date && *date >= from && *date <= to)
                out.append(*date);
        }
        return out;
    }
    QDate base = dateOf(reminder.value(QStringLiteral("date")));
    if (!base.isValid())
        base = dateOf(task.value(QStringLiteral("end_date")));
    if (!base.isValid())
        base = dateOf(task.value(QStringLiteral("start_date")));
    if (!base.isValid())
        return out;

    const Step step = stepOf(task);
    if (step.unit == Step::None) {
        if (base >= from && base <= to)
            out.append(base);
        return out;
    }
    // Jump close to the window instead of walking from a distant start.
    qint64 first = 0;
    if (step.unit == Step::Days)
        first = base.daysTo(from) / step.count - 1;
    else if (step.unit == Step::Months)
        first = ((from.year() - base.year()) * 12 + from.month() - base.month()) / step.count - 1;
    else
        first = (from.year() - base.year()) / step.count - 1;
    for (qint64 k = std::max<qint64>(0, first), guard = 0; guard < 5000; ++k, ++guard) {
        const QDate date = step.apply(base, k);
        if (date > to)
            break;
        if (date >= from)
            out.append(date);
    }
    return out;
}

QString shiftedDateText(const QString &text, const QDate &date)
{
    return date.toString(Qt::ISODate) + text.mid(10);
}

struct LunarAnchor {
    int year, month, day;
    int solarYear, solarMonth, solarDay;
};

// Known festival dates; other days of the same lunar month count from them.
constexpr std::array<LunarAnchor, 20> kLunarAnchors{{
    {2024, 1, 1, 2024, 2, 10},  {2024, 5, 5, 2024, 6, 10},  {2024, 7, 7, 2024, 8, 10},  {2024, 8, 15, 2024, 9, 17},
    {2024, 9, 9, 2024, 10, 11}, {2025, 1, 1, 2025, 1, 29},  {2025, 5, 5, 2025, 5, 31},  {2025, 7, 7, 2025, 8, 29},
    {2025, 8, 15, 2025, 10, 6}, {2025, 9, 9, 2025, 10, 29}, {2026, 1, 1, 2026, 2, 17},  {2026, 5, 5, 2026, 6, 19},
    {2026, 7, 7, 2026, 8, 19},  {2026, 8, 15, 2026, 9, 25}, {2026, 9, 9, 2026, 10, 18}, {2027, 1, 1, 2027, 2, 6},
    {2027, 5, 5, 2027, 6, 9},   {2027, 7, 7, 2027, 8, 8},   {2027, 8, 15, 2027, 9, 15}, {2027, 9, 9, 2027, 10, 8},
}};

}  // namespace

std::optional<QDate> TasksApi::lunarToSolar(int year, int month, int day)
{
    // Every lunar month has at least 29 days; the 30th is not known here.
    if (day < 1 || day > 29)
        return std::nullopt;
    for (const LunarAnchor &a : kLunarAnchors) {
        if (a.year == year && a.month == month)
            return QDate(a.solarYear, a.solarMonth, a.solarDay).addDays(day - a.day);
    }
    return std::nullopt;
}

std::optional<QDateTime> TasksApi::nextReminderAt(const QJsonObject &task, const QDateTime &now)
{
    const QJsonValue active = task.value(QStringLiteral("is_active"));
    if (active.isBool() ? !active.toBool() : (active.isDouble() && active.toDouble() == 0))
        return std::nullopt;
    const QString status = valueText(task.value(QStringLiteral("status"))).toLower();
    if (status == QLatin1String("completed") || status == QLatin1String("cancelled"))
        return std::nullopt;
    const QJsonObject reminder = task.value(QStringLiteral("reminder")).toObject();
    const QString type = valueText(reminder.value(QStringLiteral("type")));
    if (type != QLatin1String("time") && type != QLatin1String("before"))
        return std::nullopt;

    const int daysBefore =
        type == QLatin1String("before") ? std::max(0, intOf(reminder.value(QStringLiteral("value")), 0)) : 0;
    const QTime time = timeOf(reminder.value(QStringLiteral("time")));
    const QDate today = now.toLocalTime().date();
    const QList<QDate> dates =
        occurrenceDates(task, reminder, today.addDays(-400), today.addDays(3 * 366 + daysBefore));

    // Reminders before the last acknowledgement are done; a repeating task
    // also owes nothing from before it was made.
    std::optional<QDateTime> floor = instantOf(task.value(kNotified));
    const bool repeating = stepOf(task).unit != Step::None;
    if (repeating) {
        if (const auto created = instantOf(task.value(QStringLiteral("created_at")));
            created && (!floor || *created > *floor))
            floor = created;
    }
    std::optional<QDateTime> due;
    for (const QDate &date : dates) {
        const QDateTime at(date.addDays(-daysBefore), time, Qt::LocalTime);
        if (floor && at <= *floor)
            continue;
        // A missed one-off stays due; a repeating task's missed reminder
        // gives way to the next one after a day.
        if (at <= now)
            due = !repeating || at.secsTo(now) <= kStaleAfterSecs ? std::optional<QDateTime>(at) : std::nullopt;
        else
            return due ? due : std::optional<QDateTime>(at);
    }
    return due;
}

void TasksApi::addRoutes(DevRouter &router)
{
    router.add("GET", QStringLiteral("/tasks"), [this](const DevContext &c) { return list(c); });
    router.add("POST", QStringLiteral("/tasks"), [this](const DevContext &c) { return create(c); });
    router.add("GET", QStringLiteral("/tasks/{id}"), [this](const DevContext &c) { return read(c); });
    router.add("PUT", QStringLiteral("/tasks/{id}"), [this](const DevContext &c) { return update(c); });
    router.add("PATCH", QStringLiteral("/tasks/{id}"), [this](const DevContext &c) { return update(c); });
    router.add("GET", QStringLiteral("/tasks/quadrants"), [this](const DevContext &c) { return quadrants(c); });
    router.add("GET", QStringLiteral("/tasks/reminders"), [this](const DevContext &c) { return reminders(c); });
    router.add("POST", QStringLiteral("/tasks/reminders/ack"), [this](const DevContext &c) { return acknowledge(c); });
    router.add("POST", QStringLiteral("/tasks/{id}/repeat"), [this](const DevContext &c) { return repeat(c); });
    router.add(
        "GET", QStringLiteral("/tasks/lunar-to-solar"), [this](const DevContext &c) { return lunar(c); },
        DevRouter::Access::Public);
}

QJsonObject TasksApi::withReminder(QJsonObject task, const QDateTime &now) const
{
    const auto next = nextReminderAt(task, now);
    task.insert(kNextReminder, next ? QJsonValue(isoUtc(*next)) : QJsonValue(QJsonValue::Null));
    return task;
}

const QJsonObject *TasksApi::own(const DevContext &c) const
{
    const QJsonObject *r = _store.record(kTable, c.param(QStringLiteral("id")));
    if (!r || r->value(QStringLiteral("user_id")).toString() != c.userId
        || !r->value(QStringLiteral("is_active")).toBool())
        return nullptr;
    return r;
}

QList<QJsonObject> TasksApi::activeTasks(const QString &userId) const
{
    QList<QJsonObject> rows = _store.records(userId, kTable);
    rows.removeIf([](const QJsonObject &r) { return !r.value(QStringLiteral("is_active")).toBool(); });
    devapi::sortByKey(
        rows, [](const QJsonObject &r) { return r.value(QStringLiteral("created_at")).toString(); }, std::greater<>());
    return rows;
}

// Filters "status", "priority" and "person_id" (linked tasks); keys without a
// value filter nothing. Newest first, paged by "skip"/"limit".
RestReply TasksApi::list(const DevContext &c)
{
    const RestRequest &q = c.request;
    QList<QJsonObject> rows = activeTasks(c.userId);
    if (const QString person = q.queryValue(QStringLiteral("person_id")); !person.isEmpty())
        rows.removeIf([&](const QJsonObject &r) { return !linkedToPerson(r, person); });
    for (const QString &key : {QStringLiteral("status"), QStringLiteral("priority")}) {
        const QString wanted = q.queryValue(key);
        if (!wanted.isEmpty())
            rows.removeIf([&](const QJsonObject &r) { return valueText(r.value(key)) != wanted; });
    }
    const int skip = std::max(0, intOf(q.queryValue(QStringLiteral("skip")), 0));
    const int limit = std::max(0, intOf(q.queryValue(QStringLiteral("limit")), int(rows.size())));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonArray items;
    for (qsizetype i = skip; i < rows.size() && i < qsizetype(skip) + limit; ++i)
        items.append(withReminder(rows[i], now));
    return json(200, items);
}

RestReply TasksApi::create(const DevContext &c)
{
    QJsonObject body;
    if (!readObject(c.request, body))
        return error(400, QStringLiteral("请求内容必须是 JSON 对象"));
    body.remove(kNextReminder);
    return json(201, withReminder(_store.insertRecord(c.userId, kTable, body), QDateTime::currentDateTimeUtc()));
}

RestReply TasksApi::read(const DevContext &c)
{
    const QJsonObject *r = own(c);
    return r ? json(200, withReminder(*r, QDateTime::currentDateTimeUtc())) : error(404, kNotFound);
}

RestReply TasksApi::update(const DevContext &c)
{
    if (!own(c))
        return error(404, kNotFound);
    QJsonObject body;
    if (!readObject(c.request, body))
        return error(400, QStringLiteral("请求内容必须是 JSON 对象"));
    body.remove(kNextReminder);
    const QJsonObject updated = _store.updateRecord(kTable, c.param(QStringLiteral("id")), body);
    return json(200, withReminder(updated, QDateTime::currentDateTimeUtc()));
}

// The open tasks by importance and urgency; a task without them counts as
// important when its priority is high, and as not urgent.
RestReply TasksApi::quadrants(const DevContext &c)
{
    QList<QJsonObject> rows = activeTasks(c.userId);
    rows.removeIf([](const QJsonObject &r) {
        return valueText(r.value(QStringLiteral("status"))) == QLatin1String("cancelled");
    });
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject &a, const QJsonObject &b) {
        const QString da = valueText(a.value(QStringLiteral("end_date"))),
                      db = valueText(b.value(QStringLiteral("end_date")));
        if (da.isEmpty() != db.isEmpty())
            return db.isEmpty();
        return da < db;
    });
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonObject groups{{QStringLiteral("important_urgent"), QJsonArray()},
                       {QStringLiteral("important_not_urgent"), QJsonArray()},
                       {QStringLiteral("unimportant_urgent"), QJsonArray()},
                       {QStringLiteral("unimportant_not_urgent"), QJsonArray()}};
    for (const QJsonObject &r : rows) {
        QString importance = valueText(r.value(QStringLiteral("importance")));
        if (importance != QLatin1String("important") && importance != QLatin1String("unimportant"))
            importance = valueText(r.value(QStringLiteral("priority"))) == QLatin1String("high")
                ? QStringLiteral("important")
                : QStringLiteral("unimportant");
        const QString urgency = valueText(r.value(QStringLiteral("urgency"))) == QLatin1String("urgent")
            ? QStringLiteral("urgent")
            : QStringLiteral("not_urgent");
        const QString key = importance + QLatin1Char('_') + urgency;
        QJsonArray tasks = groups.value(key).toArray();
        tasks.append(withReminder(r, now));
        groups.insert(key, tasks);
    }
    QJsonObject quadrants;
    for (auto it = groups.begin(); it != groups.end(); ++it)
        quadrants.insert(it.key(), QJsonObject{{QStringLiteral("tasks"), it.value()}});
    return json(200, QJsonObject{{QStringLiteral("quadrants"), quadrants}});
}

// Every task whose reminder is due and not yet acknowledged, once each.
RestReply TasksApi::reminders(const DevContext &c)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonArray due;
    for (const QJsonObject &r : activeTasks(c.userId)) {
        const auto at = nextReminderAt(r, now);
        if (at && *at <= now)
            due.append(withReminder(r, now));
    }
    return json(200, due);
}

RestReply TasksApi::acknowledge(const DevContext &c)
{
    QJsonObject body;
    if (!readObject(c.request, body) || !body.value(QStringLiteral("task_ids")).isArray())
        return error(400, QStringLiteral("task_ids 必须是列表"));
    const QString stamp = isoUtc(QDateTime::currentDateTimeUtc());
    int acknowledged = 0;
    for (const QJsonValue &id : body.value(QStringLiteral("task_ids")).toArray()) {
        const QJsonObject *r = _store.record(kTable, valueText(id));
        if (!r || r->value(QStringLiteral("user_id")).toString() != c.userId)
            continue;
        _store.updateRecord(kTable, valueText(id), QJsonObject{{kNotified, stamp}});
        ++acknowledged;
    }
    return json(200, QJsonObject{{QStringLiteral("acknowledged"), acknowledged}});
}

// Completes a recurring task and makes its next occurrence, dates moved on
// by one step (a lunar anniversary to next year's solar date when known).
RestReply TasksApi::repeat(const DevContext &c)
{
    const QJsonObject *current = own(c);
    if (!current)
        return error(404, kNotFound);
    const Step step = stepOf(*current);
    if (step.unit == Step::None)
        return error(400, QStringLiteral("该任务不是重复任务"));

    QJsonObject next = *current;
    for (const QString &key : {QStringLiteral("id"), QStringLiteral("user_id"), QStringLiteral("created_at"),
                               QStringLiteral("updated_at"), QStringLiteral("is_active"), kNextReminder, kNotified})
        next.remove(key);
    next.insert(QStringLiteral("status"), QStringLiteral("pending"));

    const auto moved = [&](const QDate &date) -> QDate {
        if (isLunarYearly(*current)) {
            const auto lunar = lunarToSolar(date.year() + 1, intOf(current->value(QStringLiteral("lunar_month")), 0),
                                            intOf(current->value(QStringLiteral("lunar_day")), 0));
            if (lunar)
                return *lunar;
        }
        return step.apply(date, 1);
    };
    for (const QString &key : {QStringLiteral("start_date"), QStringLiteral("end_date")}) {
        const QString text = valueText(current->value(key));
        const QDate date = dateOf(current->value(key));
        if (date.isValid())
            next.insert(key, shiftedDateText(text, moved(date)));
    }
    QJsonObject reminder = current->value(QStringLiteral("reminder")).toObject();
    if (const QDate date = dateOf(reminder.value(QStringLiteral("date"))); date.isValid()) {
        reminder.insert(QStringLiteral("date"), moved(date).toString(Qt::ISODate));
        next.insert(QStringLiteral("reminder"), reminder);
    }

    const QString id = c.param(QStringLiteral("id"));
    _store.updateRecord(kTable, id, QJsonObject{{QStringLiteral("status"), QStringLiteral("completed")}});
    return json(201, withReminder(_store.insertRecord(c.userId, kTable, next), QDateTime::currentDateTimeUtc()));
}

RestReply TasksApi::lunar(const DevContext &c)
{
    bool okYear = false, okMonth = false, okDay = false;
    const int year = c.request.queryValue(QStringLiteral("year")).toInt(&okYear);
    const int month = c.request.queryValue(QStringLiteral("month")).toInt(&okMonth);
    const int day = c.request.queryValue(QStringLiteral("day")).toInt(&okDay);
    if (!okYear || !okMonth || !okDay || month < 1 || month > 12 || day < 1 || day > 30)
        return error(400, QStringLiteral("农历日期无效"));
    const auto solar = lunarToSolar(year, month, day);
    if (!solar)
        return error(404, QStringLiteral("暂不支持该农历日期"));
    return json(200,
                QJsonObject{{QStringLiteral("year"), year},
                            {QStringLiteral("lunar_month"), month},
                            {QStringLiteral("lunar_day"), day},
                            {QStringLiteral("solar_date"), solar->toString(Qt::ISODate)}});
}
