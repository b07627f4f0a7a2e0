#pragma once

#include "models/account.h"
#include "models/account_statement.h"
#include "models/transaction.h"
#include "models/transaction_category.h"
#include "models/transaction_draft.h"
#include "models/transaction_stats_summary.h"
#include "services/shared_read.h"
#include "services/transaction_values.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <optional>

class TransactionService;

// The signed-in user's money data: the transactions on show, the categories and
// the accounts. Transaction loads and writes never throw: they report through
// isOffline(), error() and their result. Account and category writes log and
// pass their failure on; the screens show it.
// Requests carry the signed-in session's token (Session).
class TransactionProvider : public QObject {
    Q_OBJECT
public:
    explicit TransactionProvider(TransactionService &service, QObject *parent = nullptr);

    const QList<Transaction> &transactions() const { return _transactions; }
    const QList<TransactionCategory> &categories() const { return _categories; }
    const QList<Account> &accounts() const { return _accounts; }
    bool isLoading() const { return _isLoading; }
    const std::optional<QString> &error() const { return _error; }
    // The list on show is the cache's, or a write had no answer from the server.
    // A rejected write says the server's reason in error() and is not offline.
    bool isOffline() const { return _isOffline; }
    // Raised by one per transaction created through this store.
    int dataVersion() const { return _dataVersion; }

    // Top-level categories whose direction is exactly "income" / "expense".
    QList<TransactionCategory> incomeCategories() const;
    QList<TransactionCategory> expenseCategories() const;
    QList<TransactionCategory> childrenOf(const QString &categoryId) const;

    // Empties the store for the next user (at sign-out): replies still on their
    // way, reads and additions alike, are dropped.
    void clear();
    // Every transaction of the days (all of them without days), page after
    // page; a load that is overtaken by a later one drops its result.
    QCoro::Task<void> loadTransactions(std::optional<QDate> startDate = std::nullopt,
                                       std::optional<QDate> endDate = std::nullopt);
    // True when the record was saved (on the server, or on this device without a connection).
    QCoro::Task<bool> createTransaction(TransactionFields fields);
    QCoro::Task<bool> updateTransaction(QString id, TransactionChanges changes);
    // True when the delete was taken (by the server or the cache).
    QCoro::Task<bool> deleteTransaction(QString id);

    // Signed out, the request goes without a token (or the cache answers).
    QCoro::Task<void> loadCategories();
    QCoro::Task<void> loadAccounts();
    // The record the server answered with; none when its reply held no record
    // (no object with an "id"). Throws what the service throws.
    QCoro::Task<std::optional<TransactionCategory>> createTransactionCategory(QString name, QString direction);
    QCoro::Task<std::optional<Account>> createAccount(QString accountType, QString name,
                                                      std::optional<QString> personId,
                                                      std::optional<double> initialBalance = std::nullopt,
                                                      std::optional<QString> initialDate = std::nullopt);
    QCoro::Task<std::optional<Account>> updateAccount(QString accountId, AccountChanges changes);
    QCoro::Task<void> deleteAccount(QString accountId);

    // 0 and none stand for any failure; these never notify.
    QCoro::Task<int> getAccountTransactionCount(QString accountId);
    // The count, or none when it cannot be had (a delete must then wait).
    QCoro::Task<std::optional<int>> countAccountTransactions(QString accountId);
    QCoro::Task<std::optional<AccountStatement>> loadAccountStatement(QString accountId, QDate startDate,
                                                                      QDate endDate);
    // Throws on any failure, unlogged (a reply of the wrong kind: FormatError).
    QCoro::Task<TransactionDraft> parseTransaction(QString text);

    // Reads for pages that keep their own figures; the store's lists stay as
    // they are. The list reads never throw (see TransactionService).
    QCoro::Task<QList<Transaction>> fetchTransactions(TransactionQuery query);
    // Every page of the query, query.limit a page.
    QCoro::Task<QList<Transaction>> fetchAllTransactions(TransactionQuery query);
    // Every transaction linked to the person, page after page; from the cache
    // (which holds the user's whole ledger) only those that name the person.
    QCoro::Task<QList<Transaction>> fetchTransactionsOf(QString personId);
    QCoro::Task<AccountList> fetchAccounts();
    QCoro::Task<QList<TransactionCategory>> fetchCategories();
    // The server's totals over the days, none unless its reply is an object;
    // every failure reaches the caller.
    QCoro::Task<std::optional<TransactionStatsSummary>> fetchSummary(QDate startDate, QDate endDate);
    // The day, as written, of the user's earliest transaction (every page
    // read, 1000 a page): where the period chooser's "全部" starts. None without any.
    QCoro::Task<std::optional<QDateTime>> fetchEarliestDay();

    static inline const QString notSyncedText = QStringLiteral("保存失败：未同步到服务器，请检查网络");

Q_SIGNALS:
    void changed();

private:
    void setLoading(bool loading);
    void markOfflineWhenUnreachable(const std::exception &error);

    TransactionService &_service;
    QList<Transaction> _transactions;
    QList<TransactionCategory> _categories;
    QList<Account> _accounts;
    bool _isLoading = false;
    std::optional<QString> _error;
    bool _isOffline = false;
    int _dataVersion = 0;
    quint64 _transactionLoads = 0;
    quint64 _categoryLoads = 0;
    quint64 _accountLoads = 0;
    // The screens waiting on each list's loads.
    SharedRead _transactionRead;
    SharedRead _categoryRead;
    SharedRead _accountRead;
    // Raised by clear(): an addition answered after it belongs to the user before.
    quint64 _clears = 0;
};
