#pragma once

#include <QList>
#include <QString>

// Lookups shared by the enum tables: each table lists its entries in
// declaration order, so the first match by wire text wins.
namespace enum_lookup {

template <typename Info>
const Info *byWire(const QList<Info> &table, const QString &wire)
{
    for (const Info &info : table) {
        if (info.wire == wire)
            return &info;
    }
    return nullptr;
}

template <typename Info, typename E>
const Info &byValue(const QList<Info> &table, E value)
{
    for (const Info &info : table) {
        if (info.value == value)
            return info;
    }
    // Every enumerator has a row; an out-of-range cast reads as the first one.
    return table.front();
}

}  // namespace enum_lookup
