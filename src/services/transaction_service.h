#pragma once

#include "models/account.h"
#include "models/transaction.h"
#include "models/transaction_category.h"
#include "services/session.h"
#include "services/transaction_values.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class LocalDatabase;

// The client of the server's money endpoints. Transactions, accounts and
// categories are mirrored into the local cache; list reads and transaction
// writes fall back to it when the server cannot be reached. Every operation reads
// the signed-in session's token before its first wait.
class TransactionService {
public:
    explicit TransactionService(LocalDatabase &database) : _database(database) {}
    TransactionService(const TransactionService &) = delete;
    TransactionService &operator=(const TransactionService &) = delete;

    // List reads never throw. Without a token, or when the server cannot be
    // reached or sends no JSON, they answer from the cache; a rejected request
    // gives an empty list (401 also calls the unauthorized hook). A server list
    // leaves out the records the cache cannot keep (ListReplyCache), and one
    // the cache cannot read as a list is answered from the cache. The
    // transactions show what the user saved here and has not pushed over the
    // server's (services/pending_rows.h).
    // The list says where it came from.
    QCoro::Task<TransactionList> fetchTransactions(TransactionQuery query = {});
    // Every transaction the query asks for, as fetchTransactions reads its
    // first page, reading on while the pages are full (query.limit a page, at
    // most listedTransactionsLimit). When a later page cannot be had, the
    // cache's list stands for the whole.
    QCoro::Task<TransactionList> fetchAllTransactions(TransactionQuery query = {});
    // The bound of one paged read, as the task list has.
    static constexpr int listedTransactionsLimit = 100000;
    QCoro::Task<AccountList> fetchAccounts();
    // The cache answers with the user's categories and the shared ones.
    QCoro::Task<QList<TransactionCategory>> getTransactionCategories();

    // The decoded reply; a rejected request throws ApiFailure (401 calls the
    // unauthorized hook first), no reply or a body that is not JSON throws too.
    QCoro::Task<QJsonValue> getSummary(QDate startDate, QDate endDate);

    // The server's reply (a map, or null for an empty body), or without a
    // connection the local record. A rejected request throws ApiFailure; with
    // no one signed in it throws NotSignedInError and keeps nothing.
    QCoro::Task<QJsonValue> createTransaction(TransactionFields fields);
    // The server's record, or when the server cannot take it the id and the sent
    // fields (written to the cache and flagged). A reply that is no map comes back as it is.
    QCoro::Task<QJsonValue> updateTransaction(QString id, TransactionChanges changes);
    // The decoded reply, or {"id", "status": "deleted_locally"} when the server
    // cannot take it. Throws only when the cache fails on the local path or does
    // not hold the transaction.
    QCoro::Task<QJsonValue> deleteTransaction(QString id);

    // A map reply is the record; any other decoded value comes back as it is.
    // These throw on every failure and never touch the cache.
    QCoro::Task<QJsonValue> createAccount(QString name, QString accountType, std::optional<double> initialBalance,
                                          std::optional<QString> personId = std::nullopt,
                                          std::optional<QString> initialDate = std::nullopt);
    QCoro::Task<QJsonValue> updateAccount(QString accountId, AccountChanges changes);
    QCoro::Task<void> deleteAccount(QString accountId);
    QCoro::Task<QJsonValue> createTransactionCategory(QString name, QString direction);

    // 0 without a token and on any failure.
    QCoro::Task<int> getAccountTransactionCount(QString accountId);
    // The count, or none without a token and on any failure (a count that
    // cannot be had must not pass for zero where a delete depends on it).
    QCoro::Task<std::optional<int>> countAccountTransactions(QString accountId);
    // None without a token and on any failure.
    QCoro::Task<std::optional<QJsonObject>> getAccountStatement(QString accountId, QDate startDate, QDate endDate);
    // The reply map; throws on any failure, a reply that is no map included.
    QCoro::Task<QJsonObject> parseTransaction(QString text);

    // "2024-03-05": the day of a date, as the server expects it.
    static QString fmtDate(const QDate &date);

private:
    // One page as the server answered it, before the rows saved here are laid over it.
    struct ServedPage {
        QList<Transaction> transactions;  // those the cache kept
        qsizetype served = 0;  // the records the server sent
        bool accepted = true;  // false after a 401: nothing is shown
    };

    // None when the server could not be had or its reply cannot be read as a
    // list: the cache answers then.
    QCoro::Task<std::optional<ServedPage>> readPage(std::optional<QString> userId, std::optional<QString> tok,
                                                    TransactionQuery query, int skip);
    // The server's rows with the user's unpushed rows laid over them.
    QCoro::Task<TransactionList> shown(std::optional<QString> userId, ServedPage page, TransactionQuery query,
                                       bool morePages);
    // The user's active cached rows, newest date first.
    QCoro::Task<TransactionList> cachedOf(std::optional<QString> userId);
    // The signed-in session's token.
    static const std::optional<QString> &token() { return Session::current().token(); }
    LocalDatabase &database() const { return _database; }
    QJsonObject localRecord(const TransactionFields &fields, const QString &owner) const;
    QJsonValue updateLocally(const QString &id, const QJsonObject &fields);
    QJsonValue deleteLocally(const QString &id);

    LocalDatabase &_database;
};
