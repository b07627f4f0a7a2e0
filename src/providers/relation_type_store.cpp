#include "providers/relation_type_store.h"

#include "services/preferences.h"

#include <QSet>

namespace {

const QString kFamily = QStringLiteral("家人");

}  // namespace

RelationTypeStore &RelationTypeStore::instance()
{
    static RelationTypeStore store;
    return store;
}

const QStringList &RelationTypeStore::defaults()
{
    static const QStringList presets{
        QStringLiteral("我的联系人"), QStringLiteral("家人"), QStringLiteral("亲属"),
        QStringLiteral("朋友"),       QStringLiteral("同学"), QStringLiteral("同事"),
        QStringLiteral("合作伙伴"),   QStringLiteral("客户"), QStringLiteral("其他"),
    };
    return presets;
}

QStringList &RelationTypeStore::cache()
{
    static QStringList current = defaults();
    return current;
}

QStringList RelationTypeStore::all()
{
    return cache();
}

void RelationTypeStore::resetForTesting()
{
    cache() = defaults();
    Q_EMIT instance().changed();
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

QStringList RelationTypeStore::load(Preferences &preferences)
{
    const std::optional<QStringList> stored = preferences.getStringList(listKey);
    if (!stored || stored->isEmpty()) {
        cache() = defaults();
        Q_EMIT instance().changed();
        return cache();
    }
    QStringList list = clean(*stored);
    const qint64 schema = preferences.getInt(schemaKey).value_or(1);
    if (schema < kSchemaVersion) {
        if (!list.contains(kFamily))
            list.append(kFamily);
        // The upgrade is kept, so it runs once: a "家人" the user deletes later stays deleted.
        preferences.setStringList(listKey, list);
        preferences.setInt(schemaKey, kSchemaVersion);
    }
    QStringList ordered;
    for (const QString &preset : defaults()) {
        if (list.contains(preset))
            ordered.append(preset);
    }
    for (const QString &name : list) {
        if (!defaults().contains(name))
            ordered.append(name);
    }
    cache() = ordered;
    Q_EMIT instance().changed();
    return ordered;
}

QStringList RelationTypeStore::load()
{
    return load(Preferences::instance());
}

void RelationTypeStore::save(const QStringList &types, Preferences &preferences)
{
    QStringList list = clean(types);
    if (list.isEmpty())
        list = defaults();
    cache() = list;
    Q_EMIT instance().changed();
    preferences.setStringList(listKey, list);
}

void RelationTypeStore::save(const QStringList &types)
{
    save(types, Preferences::instance());
}
