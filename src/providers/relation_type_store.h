#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class Preferences;

// The user's own relation types ("my relation" to a person, kept in the
// person's "my_relation_type"): nine presets that the user may rename, delete
// or extend. The current list lives in memory, the presets until load() reads
// the stored one from the preferences it was given.
class RelationTypeStore : public QObject {
    Q_OBJECT
public:
    // `preferences` outlive the store.
    explicit RelationTypeStore(Preferences &preferences, QObject *parent = nullptr);

    static inline const QString listKey = QStringLiteral("relation_types_list");
    static inline const QString schemaKey = QStringLiteral("relation_types_schema");
    // Version 2 added the preset "家人".
    static constexpr qint64 kSchemaVersion = 2;

    // "我的联系人" first: screens use it for a person without a relation type.
    static const QStringList &defaults();
    static inline const QString kNoRelation = QStringLiteral("我的联系人");

    // A copy of the current list.
    QStringList all() const { return _current; }
    // Reads the stored list (upgrading it to the current schema and storing the
    // upgrade), makes it current and returns a copy: presets first, in their
    // order, then the user's own. Preference errors reach the caller and leave
    // the current list as it was.
    QStringList load();
    // Cleans the list (nothing left: the presets), makes it current at once and
    // stores it in the order given. A failed write reaches the caller.
    void save(const QStringList &types);
    // Trimmed, no empty entries, first occurrence of each name, order kept.
    static QStringList clean(const QStringList &types);

Q_SIGNALS:
    // The current list was loaded or saved.
    void changed();

private:
    Preferences &_preferences;
    QStringList _current = defaults();
};
