/*
 * Keeps the list of relation types in memory and in the preferences. Both load() and save() pass
 * names through clean(), set _current and emit changed(), but load() regroups the names by preset
 * while save() keeps the given order. Handlers of changed() therefore already see the new list in
 * all().
 */
#include "providers/relation_type_store.h"

#include "services/preferences.h"

#include <QSet>

namespace {

const QString kFamily = QStringLiteral("家人");

}  // namespace

RelationTypeStore::RelationTypeStore(Preferences &preferences, QObject *parent)
    : QObject(parent), _preferences(preferences)
{}

const QStringList &RelationTypeStore::defaults()
{
    static const QStringList presets{
        QStringLiteral("我的联系人"), QStringLiteral("家人"), QStringLiteral("亲属"),
        QStringLiteral("朋友"),       QStringLiteral("同学"), QStringLiteral("同事"),
        QStringLiteral("合作伙伴"),   QStringLiteral("客户"), QStringLiteral("其他"),
    };
    return presets;
}

QStringList RelationTypeStore::clean(const QStringList &types)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &entry : types) {
        const QString name = entry.trimmed();
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        out.append(name);
    }
    return out;
}

QStringList RelationTypeStore::load()
{
    const std::optional<QStringList> stored = _preferences.getStringList(listKey);
    // The presets are only shown here; neither the list nor the schema is written.
    if (!stored || stored->isEmpty()) {
        _current = defaults();
        Q_EMIT changed();
        return _current;
    }
    QStringList list = clean(*stored);
    const qint64 schema = _preferences.getInt(schemaKey).value_or(1);
    // A list stored without a schema number counts as version 1 and is upgraded.
    if (schema < kSchemaVersion) {
        if (!list.contains(kFamily))
            list.append(kFamily);
        // The upgrade is kept, so it runs once: a "家人" the user deletes later stays deleted.
        _preferences.setStringList(listKey, list);
        // Written after the list: if this write fails, the next load upgrades again, and the
        // contains() check keeps the name from being added twice.
        _preferences.setInt(schemaKey, kSchemaVersion);
    }
    QStringList ordered;
    for (const QString &preset : defaults()) {
        if (list.contains(preset))
            ordered.append(preset);
    }
    // A stored 同事, 邻居, 朋友 at the current schema becomes 朋友, 同事, 邻居.
    for (const QString &name : list) {
        if (!defaults().contains(name))
            ordered.append(name);
    }
    _current = ordered;
    Q_EMIT changed();
    return ordered;
}

void RelationTypeStore::save(const QStringList &types)
{
    QStringList list = clean(types);
    if (list.isEmpty())
        list = defaults();
    _current = list;
    Q_EMIT changed();
    _preferences.setStringList(listKey, list);
}
