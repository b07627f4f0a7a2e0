/*
 * Answers the task requests with JSON computed from records held in the store, and works out when
 * each task should next remind its user. Handlers fetch records, filter or change them, and pass
 * them through withReminder, which adds the computed reminder time to a copy. That time comes from
 * a chain of helpers: the repetition becomes a Step, the stored series gives a SeriesPlace, and
 * occurrenceDates lists the dates from which nextReminderAt picks one instant. Repeating a task
 * uses the same Step and SeriesPlace, so the dates of a new task agree with the reminders
 * predicted for the old one.
 */
#include "tasks_api.h"

#include "dev_store.h"
#include "lunar_calendar.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>

using devapi::error;
using devapi::json;
using devapi::readObject;

namespace {

// Collection name passed to the store by the handlers that read or write records.
const QString kTable = QStringLiteral("tasks");
const QString kNotFound = QStringLiteral("记录不存在");
// Computed for replies; create and update strip it from request bodies so that an outdated value
// is not stored.
const QString kNextReminder = QStringLiteral("next_reminder_at");
// Written by acknowledge and read by nextReminderAt as the instant up to which reminders are done.
const QString kNotified = QStringLiteral("reminder_notified_at");
// Holds the series' first dates and the step count, written by seriesJson and checked by
// seriesPlaceOf before it is used.
const QString kSeries = QStringLiteral("series_start");
// Applies to repeating tasks only: their missed reminder is still reported exactly 24 hours late,
// but not a second later.
constexpr qint64 kStaleAfterSecs = 24 * 60 * 60;

// Gives scalars one text form, so that an id stored as 7 equals the query text "7". Null, missing
// values, arrays and objects give an empty string.
QString valueText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    // With 17 significant digits a whole number such as 1700000000000 prints without an exponent,
    // so it still compares equal to its usual text.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// Takes JSON numbers as well as numeric text, which lets query values pass through it too. 2.9 as
// a number is cut to 2, while the text "2.9" or an empty text gives the fallback.
int intOf(const QJsonValue &v, int fallback)
{
    if (v.isDouble())
        return int(v.toDouble());
    bool ok = false;
    const int n = valueText(v).toInt(&ok);
    return ok ? n : fallback;
}

// A task without "person_id" yields an empty text there, so an empty `personId` would match it;
// list calls this only with a non-empty one.
bool linkedToPerson(const QJsonObject &r, const QString &personId)
{
    if (valueText(r.value(QStringLiteral("person_id"))) == personId)
        return true;
    // A missing or non-array "person_ids" turns into an empty array, and the search then finds
    // nothing.
    const QJsonArray ids = r.value(QStringLiteral("person_ids")).toArray();
    return std::any_of(ids.begin(), ids.end(), [&](const QJsonValue &v) { return valueText(v) == personId; });
}

// Reads only the first ten characters: "2024-03-05T23:30:00Z" gives 2024-03-05 with no time zone
// conversion. Missing or malformed text gives an invalid QDate, which callers must test.
QDate dateOf(const QJsonValue &v)
{
    return QDate::fromString(valueText(v).left(10), Qt::ISODate);
}

// Tries each format in turn, and falls back to 09:00 when none fits, so a reminder without a
// usable time still has one.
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

// Text without an offset is read as local time, as Qt does for ISO dates; text that does not parse
// gives no instant.
std::optional<QDateTime> instantOf(const QJsonValue &v)
{
    const QDateTime t = QDateTime::fromString(valueText(v), Qt::ISODateWithMs);
    return t.isValid() ? std::optional<QDateTime>(t) : std::nullopt;
}

// Drops fractions of a second, so an acknowledgement at 09:00:00.700 is stored as 09:00:00Z.
QString isoUtc(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODate);
}

// How a repeating task steps from one occurrence to the next.
struct Step {
    // None marks a task that does not repeat; repeat refuses such a task and occurrenceDates gives
    // it at most one date.
    enum Unit { None, Days, Months, Years } unit = None;
    int count = 1;

    // Moves `date` by all steps at once instead of one after another. The difference shows at
    // month ends, where addMonths clamps to the last day: two single steps from 01-31 would end on
    // 03-28, one move of two months on 03-31.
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

// The interval is at least 1, which keeps the divisions by `count` in occurrenceDates off zero and
// the dates moving forward. Weekly with interval 2 becomes 14 days; an unknown pattern becomes
// None.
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

// These tasks still get a Years step from stepOf, so they count as repeating, but their dates are
// looked up in the lunar calendar first.
bool isLunarYearly(const QJsonObject &task)
{
    return patternOf(task) == QLatin1String("yearly")
        && valueText(task.value(QStringLiteral("calendar_type"))).toLower() == QLatin1String("lunar");
}

// The dates that step when a task repeats: its start and due dates and its
// reminder's date.
const QStringList &steppedDates()
{
    static const QStringList keys{QStringLiteral("start_date"), QStringLiteral("end_date"),
                                  QStringLiteral("reminder_date")};
    return keys;
}

// The reminder's date sits inside the "reminder" object, while the other two are top-level fields;
// this hides that difference behind one key.
QDate steppedDate(const QJsonObject &task, const QString &key)
{
    if (key == QLatin1String("reminder_date"))
        return dateOf(task.value(QStringLiteral("reminder")).toObject().value(QStringLiteral("date")));
    return dateOf(task.value(key));
}

// Where a task stands in its series: the dates of the series' first task and
// how many steps on it is. Repeats step from those dates, as the first task's
// own reminders do: monthly from 01-31 gives 02-28, 03-31, 04-30, where
// stepping from the 28th would keep the 28th for good.
struct SeriesPlace {
    QHash<QString, QDate> first;
    int steps = 0;
};

// A series stays the task's own while each of its dates is where the series
// puts it; once one was moved (an edit) or the repetition changed, the series
// starts again at this task.
SeriesPlace seriesPlaceOf(const QJsonObject &task, const Step &step)
{
    // The fallback place: the task's own valid dates at step 0, so the series begins with this
    // task.
    SeriesPlace own;
    for (const QString &key : steppedDates()) {
        if (const QDate date = steppedDate(task, key); date.isValid())
            own.first.insert(key, date);
    }
    const QJsonObject kept = task.value(kSeries).toObject();
    constexpr int kMaxSteps = 100000;
    // The count comes from the stored record, so it is used only within 1 to kMaxSteps; otherwise
    // the task starts its own series.
    const int steps = intOf(kept.value(QStringLiteral("steps")), 0);
    if (step.unit == Step::None || steps < 1 || steps > kMaxSteps)
        return own;
    SeriesPlace series{{}, steps};
    // Each current date must be reproduced from its stored first date. With a first date of
    // 2023-01-31, monthly and steps 1, the task must stand on 2023-02-28; moved to 03-01, it fails
    // the test and starts anew. A date added later has no stored first one and also restarts the
    // series.
    for (auto it = own.first.cbegin(); it != own.first.cend(); ++it) {
        const QDate first = dateOf(kept.value(it.key()));
        if (!first.isValid() || step.apply(first, steps) != it.value())
            return own;
        series.first.insert(it.key(), first);
    }
    return series;
}

// Writes the form that seriesPlaceOf reads back: "steps" beside one ISO date per key, so the two
// must change together.
QJsonObject seriesJson(const SeriesPlace &place)
{
    QJsonObject out{{QStringLiteral("steps"), place.steps}};
    for (auto it = place.first.cbegin(); it != place.first.cend(); ++it)
        out.insert(it.key(), it.value().toString(Qt::ISODate));
    return out;
}

// The task's lunar anniversaries within [from, to], in order.
QList<QDate> lunarOccurrences(const QJsonObject &task, const QDate &from, const QDate &to)
{
    QList<QDate> out;
    const int month = intOf(task.value(QStringLiteral("lunar_month")), 0);
    const int day = intOf(task.value(QStringLiteral("lunar_day")), 0);
    // A lunar year starts within the solar year or late in the one before.
    for (int year = from.year() - 1; year <= to.year(); ++year) {
        const auto date = LunarCalendar::anniversary(year, month, day);
        if (date && *date >= from && *date <= to)
            out.append(*date);
    }
    return out;
}

// The task's occurrence dates within [from, to], in order: from the reminder's
// date, else the due date, else the start date, stepped from the series' first.
QList<QDate> occurrenceDates(const QJsonObject &task, const QDate &from, const QDate &to)
{
    if (isLunarYearly(task))
        return lunarOccurrences(task, from, to);
    QList<QDate> out;
    const Step step = stepOf(task);
    const SeriesPlace place = seriesPlaceOf(task, step);
    QString key;
    // The order of this list is the priority: the first key with a valid date drives all
    // occurrences.
    for (const QString &k :
         {QStringLiteral("reminder_date"), QStringLiteral("end_date"), QStringLiteral("start_date")}) {
        if (place.first.contains(k)) {
            key = k;
            break;
        }
    }
    if (key.isEmpty())
        return out;
    const QDate base = place.first.value(key);
    if (step.unit == Step::None) {
        if (base >= from && base <= to)
            out.append(base);
        return out;
    }
    // Jump close to the window instead of walking from a distant start.
    qint64 first = 0;
    // Estimates the step just before the window. Weekly from 2024-01-01 with `from` 2024-03-01: 60
    // / 7 - 1 = 7, which is 02-19; the loop passes over that and 02-26 and first keeps 03-04.
    // Stepping back one leaves room for the day of the month, which the month and year counts
    // ignore.
    if (step.unit == Step::Days)
        first = base.daysTo(from) / step.count - 1;
    else if (step.unit == Step::Months)
        first = ((from.year() - base.year()) * 12 + from.month() - base.month()) / step.count - 1;
    else
        first = (from.year() - base.year()) / step.count - 1;
    // Starting no lower than place.steps leaves out dates that belong to earlier tasks of the
    // series. The guard ends the loop even if the dates become invalid, since an invalid QDate
    // sorts before valid ones and would not pass `to`.
    for (qint64 k = std::max<qint64>(place.steps, first), guard = 0; guard < 5000; ++k, ++guard) {
        const QDate date = step.apply(base, k);
        if (date > to)
            break;
        if (date >= from)
            out.append(date);
    }
    return out;
}

// Replaces the ten date characters and keeps the rest: "2024-01-31T18:00" moved to 2024-02-29
// becomes "2024-02-29T18:00".
QString shiftedDateText(const QString &text, const QDate &date)
{
    return date.toString(Qt::ISODate) + text.mid(10);
}

}  // namespace

// Turns each occurrence date into a local instant, drops those already dealt with, then walks the
// rest in order to choose between the latest past one and the first future one.
std::optional<QDateTime> TasksApi::nextReminderAt(const QJsonObject &task, const QDateTime &now)
{
    // Only false or 0 switches a task off here; a missing flag counts as active, whereas own and
    // activeTasks require it to be true.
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

    // Only "before" shifts the reminder ahead of the date; a missing or negative value means no
    // shift.
    const int daysBefore =
        type == QLatin1String("before") ? std::max(0, intOf(reminder.value(QStringLiteral("value")), 0)) : 0;
    const QTime time = timeOf(reminder.value(QStringLiteral("time")));
    // Reminder times are local clock times, so the window is counted from the local day, not the
    // UTC one.
    const QDate today = now.toLocalTime().date();
    // The far end grows by daysBefore because the reminder comes that much earlier than its date:
    // with 30 days before, a date 1128 days ahead reminds 1098 days ahead. Dates outside the
    // window give no reminder, including a one-off more than 400 days old.
    const QList<QDate> dates = occurrenceDates(task, today.addDays(-400), today.addDays(3 * 366 + daysBefore));

    // Reminders before the last acknowledgement are done; a repeating task
    // also owes nothing from before it was made.
    std::optional<QDateTime> floor = instantOf(task.value(kNotified));
    const bool repeating = stepOf(task).unit != Step::None;
    // The later of acknowledgement and creation wins. A one-off ignores its creation time, so one
    // entered with a past date is due at once.
    if (repeating) {
        if (const auto created = instantOf(task.value(QStringLiteral("created_at")));
            created && (!floor || *created > *floor))
            floor = created;
    }
    std::optional<QDateTime> due;
    // Each past occurrence overwrites `due`, so a stale one clears it and only the latest counts.
    // For a daily 09:00 task seen at 10:00, today's reminder replaces yesterday's and is returned
    // once tomorrow's is reached.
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
    // Reached when no future occurrence remains in the window, as with an overdue one-off.
    return due;
}

// The handlers capture `this`, so this object must outlive their use by the router.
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
    // This handler reads only the query, neither the user nor the store, so it can be public.
    router.add(
        "GET", QStringLiteral("/tasks/lunar-to-solar"), [this](const DevContext &c) { return lunar(c); },
        DevRouter::Access::Public);
}

// Works on a copy, leaving the stored record alone. The key is present in each result, with null
// when no reminder is ahead or due.
QJsonObject TasksApi::withReminder(QJsonObject task, const QDateTime &now) const
{
    const auto next = nextReminderAt(task, now);
    task.insert(kNextReminder, next ? QJsonValue(isoUtc(*next)) : QJsonValue(QJsonValue::Null));
    return task;
}

// Missing, deleted and other users' tasks all give nullptr, so callers answer the same 404 for
// each. The pointer refers to the store's record; read what is needed from it before writing to
// the store.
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
    // Creation times are compared as text, which gives time order only while they share one
    // format.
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
    // Paging counts the rows left after filtering. Without "limit" all of them fit; negative
    // values become 0, so a negative limit returns an empty list.
    const int skip = std::max(0, intOf(q.queryValue(QStringLiteral("skip")), 0));
    const int limit = std::max(0, intOf(q.queryValue(QStringLiteral("limit")), int(rows.size())));
    // Taken once so that all rows of the reply are judged at the same instant.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonArray items;
    // The sum is widened to qsizetype first, because a large skip plus a large limit could
    // overflow int.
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
    // Ownership is tested before the body is read, so an unknown task gives 404 even with a
    // malformed body.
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
    // Only cancelled tasks are removed; completed ones are still grouped.
    QList<QJsonObject> rows = activeTasks(c.userId);
    rows.removeIf([](const QJsonObject &r) {
        return valueText(r.value(QStringLiteral("status"))) == QLatin1String("cancelled");
    });
    // Earliest due date first, tasks without one last. The sort is stable, so equal dates keep the
    // newest-first order from activeTasks.
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject &a, const QJsonObject &b) {
        const QString da = valueText(a.value(QStringLiteral("end_date"))),
                      db = valueText(b.value(QStringLiteral("end_date")));
        if (da.isEmpty() != db.isEmpty())
            return db.isEmpty();
        return da < db;
    });
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // All four groups exist from the start, so a reply has each key even when no task falls into
    // it.
    QJsonObject groups{{QStringLiteral("important_urgent"), QJsonArray()},
                       {QStringLiteral("important_not_urgent"), QJsonArray()},
                       {QStringLiteral("unimportant_urgent"), QJsonArray()},
                       {QStringLiteral("unimportant_not_urgent"), QJsonArray()}};
    for (const QJsonObject &r : rows) {
        QString importance = valueText(r.value(QStringLiteral("importance")));
        // An explicit importance wins; any other value, or none, is decided by the priority.
        if (importance != QLatin1String("important") && importance != QLatin1String("unimportant"))
            importance = valueText(r.value(QStringLiteral("priority"))) == QLatin1String("high")
                ? QStringLiteral("important")
                : QStringLiteral("unimportant");
        const QString urgency = valueText(r.value(QStringLiteral("urgency"))) == QLatin1String("urgent")
            ? QStringLiteral("urgent")
            : QStringLiteral("not_urgent");
        // The joined text, such as "important_not_urgent", must match one of the keys prepared
        // above.
        const QString key = importance + QLatin1Char('_') + urgency;
        // value() returns a copy of the array, so the extended one has to be put back.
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
        // The result may also be a future reminder, hence the comparison with `now`. Passing the
        // same `now` on makes the reply show the instant that was tested.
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
    // Whole seconds suffice: reminder instants have no fraction, and nextReminderAt also skips one
    // equal to the stamp. Later occurrences of a repeating task stay ahead of it.
    const QString stamp = isoUtc(QDateTime::currentDateTimeUtc());
    int acknowledged = 0;
    // Ids that are unknown or belong to another user are skipped without an error and not counted;
    // an id listed twice is counted twice.
    for (const QJsonValue &id : body.value(QStringLiteral("task_ids")).toArray()) {
        const QJsonObject *r = _store.record(kTable, valueText(id));
        if (!r || r->value(QStringLiteral("user_id")).toString() != c.userId)
            continue;
        _store.updateRecord(kTable, valueText(id), QJsonObject{{kNotified, stamp}});
        ++acknowledged;
    }
    return json(200, QJsonObject{{QStringLiteral("acknowledged"), acknowledged}});
}

namespace {

// The date `key` of the task after `current`: a lunar anniversary's on its
// lunar month and day of the next lunar year, any other the series' first
// date stepped on to `next`'s place.
QDate nextDate(const QJsonObject &current, const QString &key, const Step &step, const SeriesPlace &next)
{
    // The lunar year is taken from the current date, not its solar year: a date in early January
    // still belongs to the previous lunar year, so adding one to the solar year would skip an
    // anniversary. If either lookup has no answer, the solar step below is used.
    if (isLunarYearly(current)) {
        if (const auto year = LunarCalendar::yearOf(steppedDate(current, key))) {
            const auto date =
                LunarCalendar::anniversary(*year + 1, intOf(current.value(QStringLiteral("lunar_month")), 0),
                                           intOf(current.value(QStringLiteral("lunar_day")), 0));
            if (date)
                return *date;
        }
    }
    return step.apply(next.first.value(key), next.steps);
}

// The task after `current`: pending, its dates moved on one step.
QJsonObject nextOccurrence(const QJsonObject &current, const Step &step)
{
    // Starts from a full copy so that other fields carry over, then removes what belongs to the
    // finished record: its identity, timestamps, active flag and reminder state.
    QJsonObject next = current;
    for (const QString &key : {QStringLiteral("id"), QStringLiteral("user_id"), QStringLiteral("created_at"),
                               QStringLiteral("updated_at"), QStringLiteral("is_active"), kNextReminder, kNotified})
        next.remove(key);
    next.insert(QStringLiteral("status"), QStringLiteral("pending"));

    SeriesPlace place = seriesPlaceOf(current, step);
    // The count grows while the first dates stay. From 2023-01-31 monthly, the first repeat stores
    // steps 1 and lands on 02-28; the next reads that back, makes it 2 and lands on 03-31.
    ++place.steps;
    for (const QString &key : {QStringLiteral("start_date"), QStringLiteral("end_date")}) {
        // Only dates the current task has are moved; any time of day after the date is kept.
        if (place.first.contains(key))
            next.insert(key, shiftedDateText(valueText(current.value(key)), nextDate(current, key, step, place)));
    }
    if (place.first.contains(QStringLiteral("reminder_date"))) {
        QJsonObject reminder = current.value(QStringLiteral("reminder")).toObject();
        reminder.insert(QStringLiteral("date"),
                        nextDate(current, QStringLiteral("reminder_date"), step, place).toString(Qt::ISODate));
        next.insert(QStringLiteral("reminder"), reminder);
    }
    // Lunar dates are found from lunar month and day, so a stored series would serve no purpose on
    // the new task.
    if (isLunarYearly(current))
        next.remove(kSeries);
    else
        next.insert(kSeries, seriesJson(place));
    return next;
}

}  // namespace

// Completes a recurring task and makes its next occurrence.
RestReply TasksApi::repeat(const DevContext &c)
{
    const QJsonObject *current = own(c);
    if (!current)
        return error(404, kNotFound);
    const Step step = stepOf(*current);
    if (step.unit == Step::None)
        return error(400, QStringLiteral("该任务不是重复任务"));
    // Built before the first write, since `current` points at the store's own record and the
    // update below changes that record.
    const QJsonObject next = nextOccurrence(*current, step);
    const QString id = c.param(QStringLiteral("id"));
    // Completing the old task also ends its reminders, because nextReminderAt gives none for that
    // status; only the new task reminds from here on.
    _store.updateRecord(kTable, id, QJsonObject{{QStringLiteral("status"), QStringLiteral("completed")}});
    return json(201, withReminder(_store.insertRecord(c.userId, kTable, next), QDateTime::currentDateTimeUtc()));
}

RestReply TasksApi::lunar(const DevContext &c)
{
    bool okYear = false, okMonth = false, okDay = false;
    const int year = c.request.queryValue(QStringLiteral("year")).toInt(&okYear);
    const int month = c.request.queryValue(QStringLiteral("month")).toInt(&okMonth);
    const int day = c.request.queryValue(QStringLiteral("day")).toInt(&okDay);
    // A missing or non-numeric value fails its toInt and gives 400 like an out-of-range one. The
    // year has no range here; a date the calendar cannot convert gives 404 below.
    if (!okYear || !okMonth || !okDay || month < 1 || month > 12 || day < 1 || day > 30)
        return error(400, QStringLiteral("农历日期无效"));
    // Day 30 of a month of 29 days is its last day, as the reminders count it.
    const auto solar = LunarCalendar::anniversary(year, month, day);
    if (!solar)
        return error(404, QStringLiteral("暂不支持该农历日期"));
    return json(200,
                QJsonObject{{QStringLiteral("year"), year},
                            {QStringLiteral("lunar_month"), month},
                            {QStringLiteral("lunar_day"), day},
                            {QStringLiteral("solar_date"), solar->toString(Qt::ISODate)}});
}
