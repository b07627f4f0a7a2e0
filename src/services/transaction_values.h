#pragma once

#include "models/account.h"
#include "models/transaction.h"
#include "utils/field_edit.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The plain values the money requests take and give (TransactionService sends
// them, TransactionProvider and the forms pass them on). The member functions
// live beside the requests, in transaction_service.cpp.

// The eleven fields of a new transaction. None is sent as JSON null.
struct TransactionFields {
    double amount = 0.0;  // as the user typed it; never rounded here
    QString direction;  // "expense", "income" or "transfer"
    QString type;  // business, social, daily, gift, other, transfer
    QString description;
    QDateTime date;  // only its day is sent
    std::optional<QString> personId;  // none: the first of personIds
    std::optional<QStringList> personIds;
    std::optional<QString> accountId;
    std::optional<QString> targetAccountId;
    std::optional<QString> categoryId;
    std::optional<QStringList> tags;
};

// The fields an edit sends; fields not given are left out of the request.
struct TransactionChanges {
    std::optional<double> amount;
    std::optional<QString> direction;
    std::optional<QString> type;
    FieldEdit<QString> description;
    std::optional<QDateTime> date;
    FieldEdit<QString> personId;
    FieldEdit<QStringList> personIds;
    FieldEdit<QString> accountId;
    FieldEdit<QString> targetAccountId;
    FieldEdit<QString> categoryId;
    FieldEdit<QStringList> tags;

    // Every field of a form's state; a none clears that field. A missing
    // person id becomes the first of the person ids.
    static TransactionChanges replacing(const TransactionFields &fields);
    // The request body: given fields only, in the order of the eleven.
    QJsonObject toJson() const;
};

// The filters of a transaction list read.
struct TransactionQuery {
    std::optional<QString> personId;
    std::optional<QDate> startDate;
    std::optional<QDate> endDate;
    int limit = 100;  // of a paged read: its page
};

// A transaction list and whether it came from the cache (no token, no
// connection, a rejected request or an unreadable reply) rather than the server.
struct TransactionList {
    QList<Transaction> transactions;
    bool fromCache = false;
};

// An account list and whether it came from the cache. Cached accounts carry
// no balance: the server computes balances and they are not kept.
struct AccountList {
    QList<Account> accounts;
    bool fromCache = false;
};

// What an account edit sends: the name and the type always, the rest when given.
struct AccountChanges {
    QString name;
    QString accountType;
    FieldEdit<QString> personId;  // cleared unlinks the person
    FieldEdit<double> initialBalance;
    FieldEdit<QString> initialDate;  // "yyyy-MM-dd"
};
