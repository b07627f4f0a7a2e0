#pragma once

#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace test {

// The ids of records (anything with id()) or of raw rows, in order.
template <typename T>
QStringList idsOf(const QList<T> &records)
{
    QStringList out;
    for (const T &r : records) {
        if constexpr (std::is_same_v<T, QJsonObject>)
            out.append(r.value(QLatin1String("id")).toString());
        else
            out.append(r.id());
    }
    return out;
}

}  // namespace test
