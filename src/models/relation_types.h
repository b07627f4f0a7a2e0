#pragma once

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Material Design icon name for a relation type, known or made up.
QString relationTypeIcon(const QString &label);
// The preset colour of a relation type, the palette's relationOwnType for one of the user's own,
// the fallback for an empty label.
QRgb relationTypeColor(const QString &label, QRgb fallback);
// (31 × h + unit) over the UTF-16 units, kept to 31 bits: the same on every run.
quint32 stableHash(const QString &text);

// The relation kinds between two people, by wire value, in the enum's order.
// Readers handle a missing entry themselves.
template <typename V>
class RelationEdgeMap {
public:
    explicit RelationEdgeMap(QList<std::pair<QString, V>> entries) : _entries(std::move(entries)) {}

    std::optional<V> value(const QString &wire) const
    {
        for (const auto &entry : _entries) {
            if (entry.first == wire)
                return entry.second;
        }
        return std::nullopt;
    }
    bool contains(const QString &wire) const { return value(wire).has_value(); }
    qsizetype size() const { return _entries.size(); }
    QStringList keys() const
    {
        QStringList out;
        for (const auto &entry : _entries)
            out.append(entry.first);
        return out;
    }
    const QList<std::pair<QString, V>> &entries() const { return _entries; }

private:
    QList<std::pair<QString, V>> _entries;
};

const RelationEdgeMap<QString> &relationEdgeLabels();
const RelationEdgeMap<QRgb> &relationEdgeColors();

// Both are built on first use and never change.
inline const RelationEdgeMap<QString> &kRelationEdgeLabels = relationEdgeLabels();
inline const RelationEdgeMap<QRgb> &kRelationEdgeColors = relationEdgeColors();

// The kind's colour; relationOther for an empty text or one that is no kind.
QRgb relationEdgeColor(const QString &kind);
// The kind's label; any other text as itself ("朋友" stays "朋友"); "其他" for an empty text.
QString relationEdgeLabel(const QString &kind);
// The kind, as its wire value, that a relation's type text names: a wire value
// names itself, a kind's label (such as "朋友", which the add dialog sends)
// names that kind; none for any other text.
std::optional<QString> namedRelationEdgeKind(const QString &type);
// The kind a relation's type text stands for: the one it names, else "other".
QString relationEdgeKind(const QString &type);
