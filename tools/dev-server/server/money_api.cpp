#include "money_api.h"

#include "dev_store.h"
#include "json_object_text.h"
#include "models/money_amount.h"

#include <QDate>
#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <optional>

using devapi::error;
using devapi::json;
using devapi::readObject;

namespace {

const QString kAccounts = QStringLiteral("accounts");
const QString kTransactions = QStringLiteral("transactions");
const QString kCategories = QStringLiteral("transaction_categories");
const QString kSystem = QStringLiteral("system");
const QString kNotFound = QStringLiteral("记录不存在");

struct SeedCategory {
    const char *id;
    const char *name;
    const char *direction;
    const char *parentId;  // nullptr: top level
};

const SeedCategory kSeedCategories[] = {
    {"sys-food", "餐饮", "expense", nullptr},
    {"sys-food-breakfast", "早餐", "expense", "sys-food"},
    {"sys-food-lunch", "午餐", "expense", "sys-food"},
    {"sys-food-dinner", "晚餐", "expense", "sys-food"},
    {"sys-transport", "交通", "expense", nullptr},
    {"sys-shopping", "购物", "expense", nullptr},
    {"sys-housing", "居住", "expense", nullptr},
    {"sys-fun", "娱乐", "expense", nullptr},
    {"sys-medical", "医疗", "expense", nullptr},
    {"sys-social", "人情往来", "expense", nullptr},
    {"sys-other-expense", "其他支出", "expense", nullptr},
    {"sys-salary", "工资", "income", nullptr},
    {"sys-bonus", "奖金", "income", nullptr},
    {"sys-investment", "理财", "income", nullptr},
    {"sys-other-income", "其他收入", "income", nullptr},
};

// Words that name a category, checked in this order (the first hit wins).
struct Keywords {
    const char *categoryId;
    QStringList words;
};

const QList<Keywords> &categoryKeywords()
{
    static const QList<Keywords> table{
        {"sys-food", {"吃饭", "饭", "餐", "外卖", "咖啡", "奶茶", "早点"}},
        {"sys-transport", {"打车", "地铁", "公交", "加油", "高铁", "机票", "停车"}},
        {"sys-shopping", {"购物", "超市", "买"}},
        {"sys-housing", {"房租", "水电", "物业"}},
        {"sys-fun", {"电影", "游戏", "唱歌"}},
        {"sys-medical", {"医院", "看病", "药"}},
        {"sys-social", {"红包", "礼物", "份子", "请"}},
        {"sys-salary", {"工资", "薪水"}},
        {"sys-bonus", {"奖金"}},
        {"sys-investment", {"利息", "分红", "理财"}},
    };
    return table;
}

const QStringList &incomeWords()
{
    static const QStringList words{"工资", "薪水", "奖金", "收入", "收到", "进账", "利息", "分红"};
    return words;
}

QString text(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    return {};
}

const QString kUnsummable = QStringLiteral("金额超出可合计的范围");

// The key of a table's amount: "" for a table without one.
QString amountKeyOf(const QString &table)
{
    if (table == kAccounts)
        return QStringLiteral("initial_balance");
    return table == kTransactions ? QStringLiteral("amount") : QString();
}

std::optional<qint64> magnitude(std::optional<qint64> c)
{
    if (!c || *c >= 0)
        return c;
    // The lowest value has no positive counterpart.
    return *c != std::numeric_limits<qint64>::min() ? std::optional<qint64>(-*c) : std::nullopt;
}

QString day(const QJsonObject &record, const QString &key = QStringLiteral("date"))
{
    return text(record.value(key)).left(10);
}

bool inPeriod(const QString &d, const QString &from, const QString &to)
{
    return (from.isEmpty() || d >= from) && (to.isEmpty() || d <= to);
}

QList<QJsonObject> activeRecords(const DevStore &store, const QString &userId, const QString &table)
{
    QList<QJsonObject> rows = store.records(userId, table);
    rows.removeIf([](const QJsonObject &r) { return !r.value(QStringLiteral("is_active")).toBool(); });
    return rows;
}

// What one transaction does to one account's balance, in cents: the app's
// own conversion, so every figure here is the one the app works out.
std::optional<qint64> effectOn(const QJsonObject &t, const QString &accountId)
{
    const std::optional<qint64> c = centsOf(t.value(QStringLiteral("amount")));
    const QString direction = text(t.value(QStringLiteral("direction")));
    CentsSum effect;
    if (text(t.value(QStringLiteral("account_id"))) == accountId) {
        if (direction == QLatin1String("income"))
            effect += c;
        else
            effect -= c;
    }
    if (direction == QLatin1String("transfer") && text(t.value(QStringLiteral("target_account_id"))) == accountId)
        effect += c;
    return effect.value();
}

bool touches(const QJsonObject &t, const QString &accountId)
{
    return text(t.value(QStringLiteral("account_id"))) == accountId
        || (text(t.value(QStringLiteral("direction"))) == QLatin1String("transfer")
            && text(t.value(QStringLiteral("target_account_id"))) == accountId);
}

// Oldest first; the creation stamp orders bookings of one day.
void sortByDate(QList<QJsonObject> &rows)
{
    devapi::sortByKey(
        rows, [](const QJsonObject &r) { return std::pair(day(r), text(r.value(QStringLiteral("created_at")))); },
        std::less<>());
}

// The account with its "balance": initial_balance + incomes − expenses −
// transfers out + transfers in; none when that does not fit in 64-bit cents.
std::optional<QByteArray> withBalance(const DevStore &store, const QString &userId, const QJsonObject &account)
{
    const QString id = text(account.value(QStringLiteral("id")));
    CentsSum balance(centsOf(account.value(QStringLiteral("initial_balance"))));
    for (const QJsonObject &t : activeRecords(store, userId, kTransactions))
        balance += effectOn(t, id);
    if (!balance.value())
        return std::nullopt;
    return JsonObjectText(account).insertCents(QStringLiteral("balance"), *balance.value()).text();
}

RestReply accountReply(int status, const std::optional<QByteArray> &account)
{
    return account ? RestReply::json(status, *account) : error(422, kUnsummable);
}

const QJsonObject *ownAccount(const DevStore &store, const DevContext &c)
{
    const QJsonObject *r = store.record(kAccounts, c.param(QStringLiteral("id")));
    if (!r || r->value(QStringLiteral("user_id")).toString() != c.userId
        || !r->value(QStringLiteral("is_active")).toBool())
        return nullptr;
    return r;
}

int transactionCount(const DevStore &store, const QString &userId, const QString &accountId)
{
    int count = 0;
    for (const QJsonObject &t : activeRecords(store, userId, kTransactions))
        count += touches(t, accountId) ? 1 : 0;
    return count;
}

void seedCategories(DevStore &store)
{
    int order = 0;
    for (const SeedCategory &seed : kSeedCategories) {
        ++order;
        const QString id = QString::fromLatin1(seed.id);
        if (store.record(kCategories, id))
            continue;
        store.insertRecord(
            kSystem, kCategories,
            {{"name", QString::fromUtf8(seed.name)},
             {"direction", QString::fromLatin1(seed.direction)},
             {"parent_id",
              seed.parentId ? QJsonValue(QString::fromLatin1(seed.parentId)) : QJsonValue(QJsonValue::Null)},
             {"icon", QJsonValue::Null},
             {"color", QJsonValue::Null},
             {"sort_order", order}},
            id);
    }
}

// --- Handlers -------------------------------------------------------------------

RestReply listCategories(const DevStore &store, const DevContext &c)
{
    QList<QJsonObject> rows = activeRecords(store, kSystem, kCategories) + activeRecords(store, c.userId, kCategories);
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("sort_order")).toInt(1 << 30)
            < b.value(QStringLiteral("sort_order")).toInt(1 << 30);
    });
    QJsonArray out;
    for (const QJsonObject &r : rows)
        out.append(r);
    return json(200, out);
}

RestReply listAccounts(const DevStore &store, const DevContext &c)
{
    QList<QJsonObject> rows = activeRecords(store, c.userId, kAccounts);
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject &a, const QJsonObject &b) {
        const int sa = a.value(QStringLiteral("sort_order")).toInt(0),
                  sb = b.value(QStringLiteral("sort_order")).toInt(0);
        if (sa != sb)
            return sa < sb;
        return text(a.value(QStringLiteral("created_at"))) < text(b.value(QStringLiteral("created_at")));
    });
    QList<QByteArray> out;
    for (const QJsonObject &r : rows) {
        const std::optional<QByteArray> account = withBalance(store, c.userId, r);
        if (!account)
            return error(422, kUnsummable);
        out.append(*account);
    }
    return RestReply::json(200, JsonObjectText::arrayText(out));
}

RestReply createAccount(DevStore &store, const DevContext &c)
{
    QJsonObject body;
    if (!readObject(c.request, body))
        return error(400, QStringLiteral("请求内容必须是 JSON 对象"));
    if (text(body.value(QStringLiteral("name"))).trimmed().isEmpty())
        return error(422, QStringLiteral("账户名称不能为空"));
    body.remove(QStringLiteral("balance"));  // computed here, never stored
    if (const QString refusal = MoneyApi::unsummableWrite(store, c.userId, kAccounts, {}, body); !refusal.isEmpty())
        return error(422, refusal);
    return accountReply(201, withBalance(store, c.userId, store.insertRecord(c.userId, kAccounts, body)));
}

RestReply readAccount(const DevStore &store, const DevContext &c)
{
    const QJsonObject *r = ownAccount(store, c);
    return r ? accountReply(200, withBalance(store, c.userId, *r)) : error(404, kNotFound);
}

RestReply updateAccount(DevStore &store, const DevContext &c)
{
    if (!ownAccount(store, c))
        return error(404, kNotFound);
    QJsonObject body;
    if (!readObject(c.request, body))
        return error(400, QStringLiteral("请求内容必须是 JSON 对象"));
    if (body.contains(QStringLiteral("name")) && text(body.value(QStringLiteral("name"))).trimmed().isEmpty())
        return error(422, QStringLiteral("账户名称不能为空"));
    body.remove(QStringLiteral("balance"));
    const QString id = c.param(QStringLiteral("id"));
    if (const QString refusal = MoneyApi::unsummableWrite(store, c.userId, kAccounts, id, body); !refusal.isEmpty())
        return error(422, refusal);
    return accountReply(200, withBalance(store, c.userId, store.updateRecord(kAccounts, id, body)));
}

RestReply deleteAccount(DevStore &store, const DevContext &c)
{
    if (!ownAccount(store, c))
        return error(404, kNotFound);
    const QString id = c.param(QStringLiteral("id"));
    const int count = transactionCount(store, c.userId, id);
    if (count > 0)
        return error(409, QStringLiteral("该账户有 %1 条交易记录，无法删除").arg(count));
    store.setRecordActive(kAccounts, id, false);
    return json(200, QJsonObject{{"id", id}, {"status", "deleted"}});
}

RestReply countTransactions(const DevStore &store, const DevContext &c)
{
    if (!ownAccount(store, c))
        return error(404, kNotFound);
    return json(200, QJsonObject{{"count", transactionCount(store, c.userId, c.param(QStringLiteral("id")))}});
}

// Names by id of the user's accounts and of the categories the user sees.
struct StatementNames {
    QHash<QString, QString> categories;
    QHash<QString, QString> accounts;

    StatementNames(const DevStore &store, const QString &userId)
    {
        for (const QString &owner : {kSystem, userId})
            for (const QJsonObject &cat : store.records(owner, kCategories))
                categories.insert(text(cat.value(QStringLiteral("id"))), text(cat.value(QStringLiteral("name"))));
        for (const QJsonObject &a : store.records(userId, kAccounts))
            accounts.insert(text(a.value(QStringLiteral("id"))), text(a.value(QStringLiteral("name"))));
    }

    static QJsonValue nameOrNull(const QHash<QString, QString> &names, const QString &key)
    {
        const auto it = names.constFind(key);
        return it == names.constEnd() || key.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(*it);
    }
};

// One statement row of transaction `t` on account `accountId`, with the
// balance after it.
QByteArray statementEntry(const QJsonObject &t, const QString &accountId, qint64 runningBalance, bool inflow,
                          const StatementNames &names)
{
    const QString direction = text(t.value(QStringLiteral("direction")));
    QJsonValue counterpart = QJsonValue::Null;
    if (direction == QLatin1String("transfer")) {
        const QString source = text(t.value(QStringLiteral("account_id")));
        counterpart = StatementNames::nameOrNull(
            names.accounts, source == accountId ? text(t.value(QStringLiteral("target_account_id"))) : source);
    }
    const QJsonValue description = t.value(QStringLiteral("description"));
    return JsonObjectText()
        .insert(QStringLiteral("date"), day(t))
        .insert(QStringLiteral("direction"), direction)
        .insert(QStringLiteral("amount"), t.value(QStringLiteral("amount")))
        .insertCents(QStringLiteral("running_balance"), runningBalance)
        .insert(QStringLiteral("category_name"),
                StatementNames::nameOrNull(names.categories, text(t.value(QStringLiteral("category_id")))))
        .insert(QStringLiteral("description"), description.isString() ? description : QJsonValue(QJsonValue::Null))
        .insert(QStringLiteral("counterpart_account_name"), counterpart)
        .insert(QStringLiteral("is_inflow"), inflow)
        .text();
}

RestReply statement(const DevStore &store, const DevContext &c)
{
    const QJsonObject *account = ownAccount(store, c);
    if (!account)
        return error(404, kNotFound);
    const QString id = c.param(QStringLiteral("id"));
    const QString from = c.request.queryValue(QStringLiteral("start_date")).left(10);
    const QString to = c.request.queryValue(QStringLiteral("end_date")).left(10);
    const StatementNames names(store, c.userId);

    QList<QJsonObject> rows = activeRecords(store, c.userId, kTransactions);
    rows.removeIf([&](const QJsonObject &t) { return !touches(t, id); });
    sortByDate(rows);

    CentsSum running(centsOf(account->value(QStringLiteral("initial_balance"))));
    CentsSum income;
    CentsSum expense;
    for (const QJsonObject &t : rows)
        if (!from.isEmpty() && day(t) < from)
            running += effectOn(t, id);
    const std::optional<qint64> startBalance = running.value();

    QList<QByteArray> entries;
    for (const QJsonObject &t : rows) {
        if (!inPeriod(day(t), from, to))
            continue;
        const std::optional<qint64> effect = effectOn(t, id);
        running += effect;
        const bool inflow = effect.value_or(0) > 0;
        (inflow ? income : expense) += magnitude(effect);
        if (!running.value() || !income.value() || !expense.value())
            return error(422, kUnsummable);
        entries.append(statementEntry(t, id, *running.value(), inflow, names));
    }
    if (!startBalance)
        return error(422, kUnsummable);
    return RestReply::json(200,
                           JsonObjectText()
                               .insertCents(QStringLiteral("total_income"), *income.value())
                               .insertCents(QStringLiteral("total_expense"), *expense.value())
                               .insertCents(QStringLiteral("period_start_balance"), *startBalance)
                               .insertCents(QStringLiteral("period_end_balance"), *running.value())
                               .insertJson(QStringLiteral("entries"), JsonObjectText::arrayText(entries))
                               .text());
}

RestReply summary(const DevStore &store, const DevContext &c)
{
    const QString from = c.request.queryValue(QStringLiteral("start_date")).left(10);
    const QString to = c.request.queryValue(QStringLiteral("end_date")).left(10);
    CentsSum income;
    CentsSum expense;
    for (const QJsonObject &t : activeRecords(store, c.userId, kTransactions)) {
        if (!inPeriod(day(t), from, to))
            continue;
        const QString direction = text(t.value(QStringLiteral("direction")));
        if (direction == QLatin1String("income"))
            income += centsOf(t.value(QStringLiteral("amount")));
        else if (direction == QLatin1String("expense"))
            expense += centsOf(t.value(QStringLiteral("amount")));
    }
    CentsSum balance(income.value());
    balance -= expense.value();
    if (!balance.value() || !expense.value())
        return error(422, kUnsummable);
    return RestReply::json(200,
                           JsonObjectText()
                               .insertCents(QStringLiteral("total_income"), *income.value())
                               .insertCents(QStringLiteral("total_expense"), *expense.value())
                               .insertCents(QStringLiteral("balance"), *balance.value())
                               .text());
}

// A rule-based reading of one line: the last number is the amount, words pick
// the direction and the category, names of the user's people and accounts that
// occur in the line are linked, 今天/昨天/前天 give the date.
RestReply parseLine(const DevStore &store, const DevContext &c)
{
    QJsonObject body;
    if (!readObject(c.request, body) || !body.value(QStringLiteral("text")).isString())
        return error(422, QStringLiteral("请输入要识别的内容"));
    const QString line = body.value(QStringLiteral("text")).toString().trimmed();
    if (line.isEmpty())
        return error(422, QStringLiteral("请输入要识别的内容"));

    static const QRegularExpression number(QStringLiteral("(\\d+(?:\\.\\d+)?)"));
    QJsonValue amount = QJsonValue::Null;
    for (auto it = number.globalMatch(line); it.hasNext();)
        amount = it.next().captured(1).toDouble();

    const bool income =
        std::any_of(incomeWords().begin(), incomeWords().end(), [&](const QString &w) { return line.contains(w); });
    const QString direction = income ? QStringLiteral("income") : QStringLiteral("expense");

    QJsonValue categoryId = QJsonValue::Null;
    for (const Keywords &k : categoryKeywords()) {
        const QJsonObject *cat = store.record(kCategories, QString::fromLatin1(k.categoryId));
        if (!cat || text(cat->value(QStringLiteral("direction"))) != direction)
            continue;
        if (std::any_of(k.words.begin(), k.words.end(), [&](const QString &w) { return line.contains(w); })) {
            categoryId = QString::fromLatin1(k.categoryId);
            break;
        }
    }

    QJsonArray personIds;
    for (const QJsonObject &p : activeRecords(store, c.userId, QStringLiteral("persons"))) {
        const QString name = text(p.value(QStringLiteral("name")));
        if (!name.isEmpty() && line.contains(name))
            personIds.append(p.value(QStringLiteral("id")));
    }
    QJsonValue accountId = QJsonValue::Null;
    for (const QJsonObject &a : activeRecords(store, c.userId, kAccounts)) {
        const QString name = text(a.value(QStringLiteral("name")));
        if (!name.isEmpty() && line.contains(name)) {
            accountId = a.value(QStringLiteral("id"));
            break;
        }
    }

    QJsonValue date = QJsonValue::Null;
    const QDate today = QDate::currentDate();
    if (line.contains(QStringLiteral("前天")))
        date = today.addDays(-2).toString(Qt::ISODate);
    else if (line.contains(QStringLiteral("昨天")))
        date = today.addDays(-1).toString(Qt::ISODate);
    else if (line.contains(QStringLiteral("今天")))
        date = today.toString(Qt::ISODate);

    return json(200,
                QJsonObject{{"amount", amount},
                            {"direction", direction},
                            {"category_id", categoryId},
                            {"person_ids", personIds},
                            {"account_id", accountId},
                            {"date", date},
                            {"note", line},
                            {"source", "规则"}});
}

}  // namespace

QString MoneyApi::unsummableWrite(const DevStore &store, const QString &userId, const QString &table, const QString &id,
                                  const QJsonObject &fields)
{
    const QString key = amountKeyOf(table);
    if (key.isEmpty())
        return {};
    // The magnitudes of all the user's amounts bound every balance, total and
    // running figure: when they add up, so does each of those.
    CentsSum all;
    for (const QString &t : {kAccounts, kTransactions}) {
        for (const QJsonObject &r : activeRecords(store, userId, t))
            if (t != table || id.isEmpty() || text(r.value(QStringLiteral("id"))) != id)
                all += magnitude(centsOf(r.value(amountKeyOf(t))));
    }
    QJsonObject record;
    if (const QJsonObject *stored = id.isEmpty() ? nullptr : store.record(table, id))
        record = *stored;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        record.insert(it.key(), it.value());
    if (record.value(QStringLiteral("is_active")).toBool(true))
        all += magnitude(centsOf(record.value(key)));
    return all.value() ? QString() : kUnsummable;
}

void MoneyApi::addRoutes(DevRouter &router, DevStore &store)
{
    seedCategories(store);
    DevStore *s = &store;
    router.add("GET", "/transactions/summary", [s](const DevContext &c) { return summary(*s, c); });
    router.add("GET", "/transaction-categories", [s](const DevContext &c) { return listCategories(*s, c); });
    router.add("GET", "/accounts", [s](const DevContext &c) { return listAccounts(*s, c); });
    router.add("POST", "/accounts", [s](const DevContext &c) { return createAccount(*s, c); });
    router.add("GET", "/accounts/{id}", [s](const DevContext &c) { return readAccount(*s, c); });
    router.add("PUT", "/accounts/{id}", [s](const DevContext &c) { return updateAccount(*s, c); });
    router.add("PATCH", "/accounts/{id}", [s](const DevContext &c) { return updateAccount(*s, c); });
    router.add("DELETE", "/accounts/{id}", [s](const DevContext &c) { return deleteAccount(*s, c); });
    router.add("GET", "/accounts/{id}/transaction-count",
               [s](const DevContext &c) { return countTransactions(*s, c); });
    router.add("GET", "/accounts/{id}/statement", [s](const DevContext &c) { return statement(*s, c); });
    router.add("POST", "/ai/parse-transaction", [s](const DevContext &c) { return parseLine(*s, c); });
}
