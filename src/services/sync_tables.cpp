#include "services/sync_tables.h"

#include <QHash>

const QStringList &SyncTables::tables()
{
    static const QStringList order{
        QStringLiteral("persons"),      QStringLiteral("person_relation"),
        QStringLiteral("accounts"),     QStringLiteral("transaction_categories"),
        QStringLiteral("transactions"), QStringLiteral("tasks"),
        QStringLiteral("budgets"),
    };
    return order;
}

QStringList SyncTables::fieldsFor(const QString &table)
{
    static const QHash<QString, QStringList> fields{
        {QStringLiteral("persons"),
         {"name", "company", "title", "phone", "email", "wechat", "address", "contacts", "tags", "notes", "category",
          "value_score", "last_contact_date", "introduced_by", "my_relation_type"}},
        {QStringLiteral("person_relation"),
         {"person_id", "related_person_id", "relation_type", "relation_label", "relation_description", "is_directed",
          "is_mutual", "importance"}},
        {QStringLiteral("accounts"),
         {"name", "account_type", "icon", "person_id", "initial_balance", "initial_date", "sort_order"}},
        {QStringLiteral("transaction_categories"), {"parent_id", "name", "direction", "icon", "color", "sort_order"}},
        {QStringLiteral("transactions"),
         {"person_id", "person_ids", "account_id", "target_account_id", "category_id", "direction", "type", "amount",
          "currency", "description", "date", "category", "receipt_image", "tags"}},
        {QStringLiteral("tasks"),
         {"person_id",
          "person_ids",
          "title",
          "description",
          "status",
          "priority",
          "importance",
          "urgency",
          "budget_amount",
          "start_date",
          "end_date",
          "start_time",
          "end_time",
          "is_all_day",
          "reminder",
          "is_recurring",
          "recurrence_pattern",
          "recurrence_interval",
          "calendar_type",
          "lunar_month",
          "lunar_day",
          "notes"}},
        {QStringLiteral("budgets"), {"name", "category", "amount", "period", "start_date", "end_date"}},
    };
    return fields.value(table);
}
