#include "money_api.h"

#include "dev_store.h"

#include <QDate>
#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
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

// Amounts are added up in whole cents, so sums carry no binary rounding error.
// None for an amount whose cents do not fit in 64 bits.
std::optional<qint64> cents(const QJsonValue &amount)
{
    const double value = amount.isDouble() ? amount.toDouble() : amount.toString().toDouble();
    const double scaled = std::round(value * 100.0);
    // 2^63 is exact in a double; every double below it converts.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(scaled);
}

// The key of a table's amount: "" for a table without one.
QString amountKeyOf(const QString &table)
{
    if (table == kAccounts)
        return QStringLiteral("initial_balance");
    return table == kTransactions ? QStringLiteral("amount") : QString();
}

// A sum of cents that stays none once an addend is none or the sum leaves 64 bits.
class Cents {
public:
    explicit Cents(std::optional<qint64> start = 0) : _value(start) {}
    void add(std::optional<qint64> c)
    {
        qint64 sum = 0;
        _value = _value && c && !qAddOverflow(*_value, *c, &sum) ? std::optional<qint64>(sum) : std::nullopt;
    }
    std::optional<qint64> value() const { return _value; }

private:
    std::optional<qint64> _value;
};

std::optional<qint64> negated(std::optional<qint64> c)
{
    // A magnitude below 2^63 has a negative; the reverse is not true of the lowest value.
    return c && *c != std::numeric_limits<qint64>::min() ? std::optional<qint64>(-*c) : std::nullopt;
}

std::optional<qint64> magnitude(std::optional<qint64> c)
{
    return c && *c < 0 ? negated(c) : c;
}

double fromCents(qint64 c)
{
    return double(c) / 100.0;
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

// What one transaction does to one account's balance, in cents.
std::optional<qint64> effectOn(const QJsonObject &t, const QString &accountId)
{
    const std::optional<qint64> c = cents(t.value(QStringLiteral("amount")));
    const QString direction = text(t.value(QStringLiteral("direction")));
    Cents effect;
    if (text(t.value(QStringLiteral("account_id"))) == accountId)
        effect.add(direction == QLatin1String("income") ? c : negated(c));
    if (direction == QLatin1String("transfer") && text(t.value(QStringLiteral("target_account_id"))) == accountId)
        effect.add(c);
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

// initial_balance + incomes − expenses − transfers out + transfers in; none
// when that does not fit in 64-bit cents.
std::optional<QJsonObject> withBalance(const DevStore &store, const QString &userId, QJsonObject account)
{
    const QString id = text(account.value(QStringLiteral("id")));
    Cents balance(cents(account.value(QStringLiteral("initial_balance"))));
    for (const QJsonObject &t : activeRecords(store, userId, kTransactions))
        balance.add(effectOn(t, id));
    if (!balance.value())
        return std::nullopt;
    account.insert(QStringLiteral("balance"), fromCents(*balance.value()));
    return account;
}

RestReply accountReply(int status, const std::optional<QJsonObject> &account)
{
    return account ? json(status, *account) : error(422, kUnsummable);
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
    QJsonArray out;
    for (const QJsonObject &r : rows) {
        const std::optional<QJsonObject> account = withBalance(store, c.userId, r);
        if (!account)
            return error(422, kUnsummable);
        out.append(*account);
    }
    return json(200, out);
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

RestReply statement(const DevStore &store, const DevContext &c)
{
    const QJsonObject *account = ownAccount(store, c);
    if (!account)
        return error(404, kNotFound);
    const QString id = c.param(QStringLiteral("id"));
    const QString from = c.request.queryValue(QStringLiteral("start_date")).left(10);
    const QString to = c.request.queryValue(QStringLiteral("end_date")).left(10);

    QHash<QString, QString> categoryNames;
    for (const QString &owner : {kSystem, c.userId})
        for (const QJsonObject &cat : store.records(owner, kCategories))
            categoryNames.insert(text(cat.value(QStringLiteral("id"))), text(cat.value(QStringLiteral("name"))));
    QHash<QString, QString> accountNames;
    for (const QJsonObject &a : store.records(c.userId, kAccounts))
        accountNames.insert(text(a.value(QStringLiteral("id"))), text(a.value(QStringLiteral("name"))));

    QList<QJsonObject> rows = activeRecords(store, c.userId, kTransactions);
    rows.removeIf([&](const QJsonObject &t) { return !touches(t, id); });
    sortByDate(rows);

    Cents running(cents(account->value(QStringLiteral("initial_balance"))));
    Cents income;
    Cents expense;
    for (const QJsonObject &t : rows)
        if (!from.isEmpty() && day(t) < from)
            running.add(effectOn(t, id));
    const std::optional<qint64> startBalance = running.value();

    auto nameOrNull = [](const QHash<QString, QString> &names, const QString &key) {
        const auto it = names.constFind(key);
        return it == names.constEnd() || key.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(*it);
    };
    QJsonArray entries;
    for (const QJsonObject &t : rows) {
        const QString d = day(t);
        if (!inPeriod(d, from, to))
            continue;
        const std::optional<qint64> effect = effectOn(t, id);
        running.add(effect);
        const bool inflow = effect.value_or(0) > 0;
        (inflow ? income : expense).add(magnitude(effect));
        if (!running.value() || !income.value() || !expense.value())
            return error(422, kUnsummable);
        const QString direction = text(t.value(QStringLiteral("direction")));
        QJsonValue counterpart = QJsonValue::Null;
        if (direction == QLatin1String("transfer")) {
            const QString source = text(t.value(QStringLiteral("account_id")));
            counterpart =
                nameOrNull(accountNames, source == id ? text(t.value(QStringLiteral("target_account_id"))) : source);
        }
        const QJsonValue description = t.value(QStringLiteral("description"));
        entries.append(QJsonObject{
            {"date", d},
            {"direction", direction},
            {"amount", t.value(QStringLiteral("amount"))},
            {"running_balance", fromCents(*running.value())},
            {"category_name", nameOrNull(categoryNames, text(t.value(QStringLiteral("category_id"))))},
            {"description", description.isString() ? description : QJsonValue(QJsonValue::Null)},
            {"counterpart_account_name", counterpart},
            {"is_inflow", inflow},
        });
    }
    if (!startBalance)
        return error(422, kUnsummable);
    return json(200,
                QJsonObject{{"total_income", fromCents(*income.value())},
                            {"total_expense", fromCents(*expense.value())},
                            {"period_start_balance", fromCents(*startBalance)},
                            {"period_end_balance", fromCents(*running.value())},
                            {"entries", entries}});
}

RestReply summary(const DevStore &store, const DevContext &c)
{
    const QString from = c.request.queryValue(QStringLiteral("start_date")).left(10);
    const QString to = c.request.queryValue(QStringLiteral("end_date")).left(10);
    Cents income;
    Cents expense;
    for (const QJsonObject &t : activeRecords(store, c.userId, kTransactions)) {
        if (!inPeriod(day(t), from, to))
            continue;
        const QString direction = text(t.value(QStringLiteral("direction")));
        if (direction == QLatin1String("income"))
            income.add(cents(t.value(QStringLiteral("amount"))));
        else if (direction == QLatin1String("expense"))
            expense.add(cents(t.value(QStringLiteral("amount"))));
    }
    Cents balance(income.value());
    balance.add(negated(expense.value()));
    if (!balance.value() || !expense.value())
        return error(422, kUnsummable);
    return json(200,
                QJsonObject{{"total_income", fromCents(*income.value())},
                            {"total_expense", fromCents(*expense.value())},
                            {"balance", fromCents(*balance.value())}});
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
    Cents all;
    for (const QString &t : {kAccounts, kTransactions}) {
        for (const QJsonObject &r : activeRecords(store, userId, t))
            if (t != table || id.isEmpty() || text(r.value(QStringLiteral("id"))) != id)
                all.add(magnitude(cents(r.value(amountKeyOf(t)))));
    }
    QJsonObject record;
    if (const QJsonObject *stored = id.isEmpty() ? nullptr : store.record(table, id))
        record = *stored;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        record.insert(it.key(), it.value());
    if (record.value(QStringLiteral("is_active")).toBool(true))
        all.add(magnitude(cents(record.value(key))));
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
