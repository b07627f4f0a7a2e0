#pragma once

#include <QString>
#include <QStringList>

// The tables a sync pulls and pushes, and the fields a push sends for each.
class SyncTables {
public:
    SyncTables() = delete;

    // persons, person_relation, accounts, transaction_categories, transactions,
    // tasks, budgets: the order of every pull and push (referenced rows first).
    static const QStringList &tables();

    // The fields a push sends for the table: its cache columns in table order,
    // less those marked as not pushed (user_id, is_active, created_at,
    // locally_updated, reminder_notified_at); empty for any other name.
    static QStringList fieldsFor(const QString &table);
};
