/*
 * Keeps a user's transactions, categories and accounts in memory, fetches and changes them through
 * TransactionService coroutines, and emits changed() so that views read the lists again. The store
 * may be destroyed, cleared or asked for a newer load while a reply is awaited, so loads and
 * writes first test a QPointer to it and then, where it matters, compare a counter copied before
 * the wait. Loads replace a whole list, while writes patch the entry concerned. The reads at the
 * end hand their result straight to the caller: they use no member after the await and emit
 * nothing.
 */
#include "providers/transaction_provider.h"

#include "models/money_amount.h"
#include "services/server_reachability.h"
#include "services/session.h"
#include "services/shared_read.h"
#include "services/transaction_service.h"
#include "utils/app_error.h"
#include "utils/json/exceptions.h"

#include <QDebug>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>

#include <exception>
#include <type_traits>

namespace {

// Tests for the key alone, not its value: {"id": null} passes, while {}, an array or a null reply
// does not.
bool isRecord(const QJsonValue &value)
{
    return value.isObject() && value.toObject().contains(QStringLiteral("id"));
}

// Awaits a write, logging its failure before the caller gets it.
template <typename T>
QCoro::Task<T> logged(QCoro::Task<T> write, const char *what)
{
    // `what` is a bare pointer read after the wait, so it has to outlive the coroutine; the
    // callers pass string literals. The try must enclose the co_await, because that is where the
    // task's stored exception is thrown again.
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(write);
        else
            co_return co_await std::move(write);
    } catch (const std::exception &e) {
        qWarning().noquote() << "TransactionProvider:" << what << "error:" << e.what();
        // A bare throw keeps the exception's dynamic type, which `throw e` would slice to
        // std::exception, so the caller can still tell the kinds of failure apart.
        throw;
    }
}

}  // namespace

// The service is held by reference and must outlive the store. Nothing is fetched here: the lists
// stay empty until the first load or addition.
TransactionProvider::TransactionProvider(TransactionService &service, QObject *parent)
    : QObject(parent), _service(service)
{}

// This can raise the flag but not lower it: a rejection that arrives while the tab is already
// offline leaves it offline. A write that gets through, a load or clear() sets it anew.
void TransactionProvider::markOfflineWhenUnreachable(const std::exception &error)
{
    // A rejection, a reply without a record or a failed cache write leaves the
    // server reachable: only a request that had no answer makes the tab offline.
    if (AppError::isUnreachable(error) || ServerReachability::lastWentUnanswered())
        _isOffline = true;
}

// Emits even when the flag keeps its value, so the callers also use it as their notification.
// Handlers connected directly run inside this call, so lists, error and offline flag must be set
// before the closing setLoading(false).
void TransactionProvider::setLoading(bool loading)
{
    _isLoading = loading;
    Q_EMIT changed();
}

// Builds a new list on each call, in the order of _categories. The comparison is case-sensitive,
// so a category with any other direction text appears in neither this list nor the expense one.
QList<TransactionCategory> TransactionProvider::incomeCategories() const
{
    QList<TransactionCategory> out;
    for (const TransactionCategory &c : _categories)
        if (!c.parentId() && c.direction() == QLatin1String("income"))
            out.append(c);
    return out;
}

QList<TransactionCategory> TransactionProvider::expenseCategories() const
{
    QList<TransactionCategory> out;
    for (const TransactionCategory &c : _categories)
        if (!c.parentId() && c.direction() == QLatin1String("expense"))
            out.append(c);
    return out;
}

// Goes one level down: the children of a child are not gathered.
QList<TransactionCategory> TransactionProvider::childrenOf(const QString &categoryId) const
{
    QList<TransactionCategory> out;
    for (const TransactionCategory &c : _categories)
        if (c.parentId() == categoryId)
            out.append(c);
    return out;
}

void TransactionProvider::clear()
{
    // Raising the counters is what drops reads under way: a load sent as number 4 finds 5 on its
    // return and leaves the lists alone. Without this the previous user's rows would fill the
    // emptied store.
    ++_transactionLoads;
    ++_categoryLoads;
    ++_accountLoads;
    ++_clears;
    _transactions.clear();
    _categories.clear();
    _accounts.clear();
    _error.reset();
    _isOffline = false;
    // Raised, not reset to 0, so that a view comparing it with the number it last saw notices the
    // change.
    ++_dataVersion;
    // A load made stale above returns without touching the loading flag, so it has to be lowered
    // here. It comes last because it also announces the emptied lists.
    setLoading(false);
}

// --- Transactions ---------------------------------------------------------------

QCoro::Task<void> TransactionProvider::loadTransactions(std::optional<QDate> startDate, std::optional<QDate> endDate)
{
    // First: a read that a handler of changed() starts is not this one's.
    const SharedRead::Load read = _transactionRead.begin();
    // Read before the wait, since the session may change before the reply comes. Without a user,
    // cached rows do not count as being offline.
    const bool hasUser = Session::current().userId().has_value();
    // Taken before setLoading() emits: if a handler starts another load, that one gets the higher
    // number and this one gives way to it.
    const quint64 load = ++_transactionLoads;
    // The old value is kept because an abandoned load must put it back: if cached rows were on
    // show, they still are.
    const bool wasOffline = std::exchange(_isOffline, false);
    setLoading(true);
    TransactionQuery query;
    query.startDate = startDate;
    query.endDate = endDate;
    const QPointer<TransactionProvider> self(this);
    TransactionList result;
    bool cancelled = false;
    try {
        // The lambda refers to `query` and the coroutine keeps it in its frame across the wait, so
        // it must stay a local declared outside the try.
        auto reply = read.send([&] { return _service.fetchAllTransactions(query); });
        result = co_await std::move(reply);
    } catch (const CancelledError &) {
        // Only noted here, because what to do depends on the two checks below: a cancelled load
        // that was also overtaken must not touch flags the later load now owns.
        cancelled = true;
    }
    // Has to precede the counter check, which already reads a member of the store.
    if (!self)
        co_return;
    if (load != _transactionLoads)
        co_return;  // a later load owns the list and the flag
    if (cancelled || read.abandoned()) {
        // The screens that asked went first: the list stays as it was.
        _isOffline = wasOffline;
        setLoading(false);
        co_return;
    }
    // Cached rows on show are the offline state, whatever made the request fail.
    _isOffline = result.fromCache && hasUser;
    _transactions.clear();
    for (const Transaction &t : result.transactions)
        _transactions.append(Transaction(JsonModel::asMap(t)));
    // Emits after the list is filled, so handlers see the new rows together with the offline flag.
    setLoading(false);
}

// The result tells whether the record was saved, not whether it is on show: it stays true when the
// store was destroyed or cleared during the wait.
QCoro::Task<bool> TransactionProvider::createTransaction(TransactionFields fields)
{
    _error.reset();
    setLoading(true);
    bool saved = false;
    const QPointer<TransactionProvider> self(this);
    const quint64 clears = _clears;
    try {
        const QJsonValue result = co_await _service.createTransaction(fields);
        if (!self)
            co_return isRecord(result);
        if (isRecord(result)) {
            // If _clears was 2 at the start and clear() made it 3, the record is left out of the
            // list, yet the call still returns true and raises _dataVersion. Otherwise the record
            // goes first, whatever its date.
            if (clears == _clears)
                _transactions.prepend(Transaction(result.toObject()));
            // Kept in the cache because the server could not be reached: still offline.
            _isOffline = ServerReachability::lastWentUnanswered();
            ++_dataVersion;
            saved = true;
        } else {
            // The server answered, without a record: not an outage.
            _error = notSyncedText;
        }
    } catch (const std::exception &e) {
        // The error text and offline flag are members, so a store that is gone must be ruled out
        // before either is written.
        if (!self)
            co_return false;
        _error = AppError::reason(e, QStringLiteral("创建失败，请稍后重试"));
        markOfflineWhenUnreachable(e);
    }
    setLoading(false);
    co_return saved;
}

// An id that is not in the list changes nothing on show, but the call still returns true once a
// record came back. Unlike a creation, an update leaves _dataVersion as it is.
QCoro::Task<bool> TransactionProvider::updateTransaction(QString id, TransactionChanges changes)
{
    _error.reset();
    setLoading(true);
    bool saved = false;
    const QPointer<TransactionProvider> self(this);
    try {
        const QJsonValue result = co_await _service.updateTransaction(id, changes);
        if (!self)
            co_return isRecord(result);
        if (isRecord(result)) {
            for (Transaction &t : _transactions) {
                if (t.id() == id) {
                    // A local update answers with the sent fields only: keep the rest on show.
                    QJsonObject merged = JsonModel::asMap(t);
                    // Kept in a named local because begin() and end() must come from the same
                    // object; two calls of toObject() would give iterators into different
                    // temporaries. With {id: 7, amount: 5, note: "a"} on show and a reply of {id:
                    // 7, amount: 8}, the entry becomes {id: 7, amount: 8, note: "a"}. A null in
                    // the reply does overwrite the old value.
                    const QJsonObject reply = result.toObject();
                    for (auto it = reply.begin(); it != reply.end(); ++it)
                        merged.insert(it.key(), it.value());
                    t = Transaction(merged);
                    break;
                }
            }
            _isOffline = ServerReachability::lastWentUnanswered();
            saved = true;
        } else {
            _error = notSyncedText;
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return false;
        _error = AppError::reason(e, QStringLiteral("更新失败，请稍后重试"));
        markOfflineWhenUnreachable(e);
    }
    setLoading(false);
    co_return saved;
}

QCoro::Task<bool> TransactionProvider::deleteTransaction(QString id)
{
    setLoading(true);
    bool deleted = false;
    const QPointer<TransactionProvider> self(this);
    try {
        // There is no reply to examine: returning without an exception counts as deleted, which is
        // why a destroyed store still answers true below.
        co_await _service.deleteTransaction(id);
        if (!self)
            co_return true;
        _transactions.removeIf([&](const Transaction &t) { return t.id() == id; });
        _isOffline = ServerReachability::lastWentUnanswered();
        deleted = true;
    } catch (const std::exception &e) {
        if (!self)
            co_return false;
        _error = AppError::reason(e, QStringLiteral("删除失败，请稍后重试"));
        markOfflineWhenUnreachable(e);
    }
    setLoading(false);
    co_return deleted;
}

// --- Categories and accounts ------------------------------------------------------

QCoro::Task<void> TransactionProvider::loadCategories()
{
    // Unlike loadTransactions(), this touches neither the loading nor the offline flag, and views
    // hear of it once, when the new list is in place. Until then, and after a cancelled or
    // overtaken load, the old categories stay on show.
    const SharedRead::Load read = _categoryRead.begin();
    const quint64 load = ++_categoryLoads;
    const QPointer<TransactionProvider> self(this);
    QList<TransactionCategory> result;
    try {
        auto reply = read.send([this] { return _service.getTransactionCategories(); });
        result = co_await std::move(reply);
    } catch (const CancelledError &) {
        co_return;  // the screens that asked went first
    }
    if (!self || read.abandoned())
        co_return;
    if (load != _categoryLoads)
        co_return;
    _categories.clear();
    for (const TransactionCategory &c : result)
        _categories.append(TransactionCategory(JsonModel::asMap(c)));
    Q_EMIT changed();
}

QCoro::Task<void> TransactionProvider::loadAccounts()
{
    const SharedRead::Load read = _accountRead.begin();
    const quint64 load = ++_accountLoads;
    const QPointer<TransactionProvider> self(this);
    QList<Account> result;
    try {
        auto reply = read.send([this] { return _service.fetchAccounts(); });
        AccountList list = co_await std::move(reply);
        // Only the accounts are taken from the reply, so this load has no effect on isOffline().
        result = std::move(list.accounts);
    } catch (const CancelledError &) {
        co_return;  // the screens that asked went first
    }
    if (!self || read.abandoned())
        co_return;
    if (load != _accountLoads)
        co_return;
    _accounts.clear();
    for (const Account &a : result)
        _accounts.append(Account(JsonModel::asMap(a)));
    Q_EMIT changed();
}

// A failure leaves through logged() before the list is touched. The caller gets the created record
// even if the store has since gone or been cleared; in those cases it is just not added to the
// list.
QCoro::Task<std::optional<TransactionCategory>> TransactionProvider::createTransactionCategory(QString name,
                                                                                               QString direction)
{
    const QPointer<TransactionProvider> self(this);
    const quint64 clears = _clears;
    const QJsonValue result = co_await logged(_service.createTransactionCategory(name, direction), "create category");
    if (!isRecord(result))
        co_return std::nullopt;
    const TransactionCategory created(result.toObject());
    if (self && clears == _clears) {
        _categories.append(created);
        Q_EMIT changed();
    }
    co_return created;
}

QCoro::Task<std::optional<Account>> TransactionProvider::createAccount(QString accountType, QString name,
                                                                       std::optional<QString> personId,
                                                                       std::optional<double> initialBalance,
                                                                       std::optional<QString> initialDate)
{
    const QPointer<TransactionProvider> self(this);
    const quint64 clears = _clears;
    // The service takes the name before the type, the reverse of this method's own order. Both are
    // QStrings, so the compiler would not notice a swap.
    const QJsonValue result = co_await logged(
        _service.createAccount(name, accountType, initialBalance, personId, initialDate), "create account");
    if (!isRecord(result))
        co_return std::nullopt;
    const Account created(result.toObject());
    if (self && clears == _clears) {
        _accounts.append(created);
        Q_EMIT changed();
    }
    co_return created;
}

QCoro::Task<std::optional<Account>> TransactionProvider::updateAccount(QString accountId, AccountChanges changes)
{
    const QPointer<TransactionProvider> self(this);
    const QJsonValue result = co_await logged(_service.updateAccount(accountId, changes), "update account");
    if (!isRecord(result))
        co_return std::nullopt;
    const Account updated(result.toObject());
    if (self) {
        for (Account &a : _accounts) {
            if (a.id() == accountId) {
                // The reply replaces the entry whole, where updateTransaction() merges: a field
                // the reply lacks is gone from the account on show.
                a = updated;
                break;
            }
        }
        Q_EMIT changed();
    }
    co_return updated;
}

QCoro::Task<void> TransactionProvider::deleteAccount(QString accountId)
{
    const QPointer<TransactionProvider> self(this);
    // A failure is thrown from here, so the account stays in the list and changed() is not
    // emitted.
    co_await logged(_service.deleteAccount(accountId), "delete account");
    if (!self)
        co_return;
    _accounts.removeIf([&](const Account &a) { return a.id() == accountId; });
    Q_EMIT changed();
}

// --- Pass-through reads -----------------------------------------------------------

QCoro::Task<int> TransactionProvider::getAccountTransactionCount(QString accountId)
{
    co_return co_await _service.getAccountTransactionCount(accountId);
}

QCoro::Task<std::optional<int>> TransactionProvider::countAccountTransactions(QString accountId)
{
    co_return co_await _service.countAccountTransactions(accountId);
}

QCoro::Task<std::optional<AccountStatement>> TransactionProvider::loadAccountStatement(QString accountId,
                                                                                       QDate startDate, QDate endDate)
{
    std::optional<QJsonObject> reply = co_await _service.getAccountStatement(accountId, startDate, endDate);
    if (!reply)
        co_return std::nullopt;
    co_return AccountStatement(std::move(*reply));
}

QCoro::Task<TransactionDraft> TransactionProvider::parseTransaction(QString text)
{
    const QJsonObject reply = co_await _service.parseTransaction(text);
    co_return TransactionDraft::fromReply(reply);
}

// The caller gets the rows without fromCache, so it cannot tell the cache's answer from the
// server's. The explicit move is needed because a member of a local is not moved by itself on
// co_return; the list would be copied.
QCoro::Task<QList<Transaction>> TransactionProvider::fetchTransactions(TransactionQuery query)
{
    TransactionList list = co_await _service.fetchTransactions(std::move(query));
    co_return std::move(list.transactions);
}

QCoro::Task<QList<Transaction>> TransactionProvider::fetchAllTransactions(TransactionQuery query)
{
    TransactionList list = co_await _service.fetchAllTransactions(std::move(query));
    co_return std::move(list.transactions);
}

QCoro::Task<QList<Transaction>> TransactionProvider::fetchTransactionsOf(QString personId)
{
    TransactionQuery query;
    // Copied, not moved: the filter below still needs the id after the wait.
    query.personId = personId;
    TransactionList list = co_await _service.fetchAllTransactions(std::move(query));
    // The person is matched here for cached rows: asked for "b", a row linked to ["a", "b"] stays
    // and one linked to ["a"] goes. The server's rows are passed on as they came.
    if (list.fromCache)
        list.transactions.removeIf([&personId](const Transaction &t) { return !t.personIds().contains(personId); });
    co_return std::move(list.transactions);
}

QCoro::Task<AccountList> TransactionProvider::fetchAccounts()
{
    co_return co_await _service.fetchAccounts();
}

QCoro::Task<QList<TransactionCategory>> TransactionProvider::fetchCategories()
{
    co_return co_await _service.getTransactionCategories();
}

QCoro::Task<std::optional<TransactionStatsSummary>> TransactionProvider::fetchSummary(QDate startDate, QDate endDate)
{
    const QJsonValue reply = co_await _service.getSummary(startDate, endDate);
    co_return TransactionStatsSummary::fromReply(reply);
}

QCoro::Task<std::optional<QDateTime>> TransactionProvider::fetchEarliestDay()
{
    // Every page: the server lists the newest first, so the earliest is on the last.
    TransactionQuery all;
    // This is the size of a page, not a cap on the total: 2500 transactions are read as 1000, 1000
    // and 500.
    all.limit = 1000;
    const TransactionList any = co_await _service.fetchAllTransactions(all);
    // fromCache is not looked at, so cached rows give the day just as the server's do.
    co_return earliestDayAsWritten(any.transactions);
}
