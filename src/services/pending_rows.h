#pragma once

#include "services/local_database.h"
#include "utils/json/json_value.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

// What the user saved on this device and the server has not had yet (rows
// created, edited or deleted here, flagged for the next push) stands in a list
// read for the server's copy until it is pushed: a row deleted here is not
// shown, one edited here shows as it is kept here, and one made here joins the
// list where the list's order puts it. Every list read lays them over its
// server rows here, and nowhere else.
namespace PendingRows {

// What a list read asked the server for, as the flagged rows are laid over its answer.
template <typename Record>
struct Overlay {
    QString table;
    // The record as the list gives it, from a cached row.
    std::function<Record(const QJsonObject &)> fromRow;
    // The server's order: whether `a` comes before `b`.
    std::function<bool(const Record &, const Record &)> before;
    // Whether a record belongs to the list asked for (its filters); all do when unset.
    std::function<bool(const Record &)> matches;
    // The page the server gave: the list's first, and whether more may follow it.
    bool firstPage = true;
    bool morePages = false;
    LocalDatabase::NullColumns nulls = LocalDatabase::NullColumns::Kept;
};

// The user's flagged rows of the table, read on the cache's reader; none
// when the cache cannot be read (logged).
QCoro::Task<QList<QJsonObject>> read(LocalDatabase &database, QString userId, QString table,
                                     LocalDatabase::NullColumns nulls);
// Not deleted here (is_active 0).
bool isLive(const QJsonObject &row);
// The flagged row over the server's copy of its record: the cache's columns as
// kept here (an absent one is empty), and what the server gives beyond them
// (a reminder's next time, a count) as it gave it.
QJsonObject overServer(const QString &table, const QJsonObject &server, const QJsonObject &mine);

// The server's page with the flagged rows (as read() gives them) laid over
// it. A flagged row that the page does not hold joins it only where the
// order puts it inside this page, so that it shows on one page only.
template <typename Record>
QList<Record> laidOver(QList<Record> page, const QList<QJsonObject> &rows, const Overlay<Record> &overlay)
{
    if (rows.isEmpty())
        return page;
    QList<Record> mine;
    std::vector<bool> shown;  // the flagged row shows in this list
    QHash<QString, qsizetype> byId;
    for (const QJsonObject &row : rows) {
        byId.insert(jStr(row.value(QLatin1StringView("id"))), mine.size());
        mine.append(overlay.fromRow(row));
        shown.push_back(isLive(row) && (!overlay.matches || overlay.matches(mine.constLast())));
    }
    std::vector<bool> placed(mine.size(), false);
    QList<Record> out;
    out.reserve(page.size() + mine.size());
    for (Record &record : page) {
        const auto found = byId.constFind(jStr(record.value("id")));
        if (found == byId.cend()) {
            out.append(std::move(record));
            continue;
        }
        placed[*found] = true;
        if (shown[*found])
            out.append(overlay.fromRow(overServer(overlay.table, record.toJson(), rows[*found])));
    }
    for (qsizetype i = 0; i < mine.size(); ++i) {
        if (placed[i] || !shown[i])
            continue;
        // The page stands in the list's order: the first row this one comes before.
        const qsizetype at = std::upper_bound(out.cbegin(), out.cend(), mine[i], overlay.before) - out.cbegin();
        // Before this page's first row it belongs to an earlier page; after
        // a full page's last, to a later one.
        if ((at == 0 && !overlay.firstPage) || (at == out.size() && overlay.morePages))
            continue;
        out.insert(at, mine[i]);
    }
    return out;
}

// The server's page with the flagged rows of `userId` laid over it; as it
// came without a user.
template <typename Record>
QCoro::Task<QList<Record>> layOver(LocalDatabase &database, std::optional<QString> userId, QList<Record> page,
                                   Overlay<Record> overlay)
{
    if (!userId)
        co_return page;
    QCoro::Task<QList<QJsonObject>> reading = read(database, *userId, overlay.table, overlay.nulls);
    const QList<QJsonObject> rows = co_await reading;
    co_return laidOver(std::move(page), rows, overlay);
}

}  // namespace PendingRows
