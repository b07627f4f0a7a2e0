#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QStringList>

namespace test {

// What a model tells its views, one line a signal, in order: "insert 1-1",
// "remove 3-4", "changed 0-0", "reset". Listens while it lives.
class ModelSignals : public QObject {
public:
    explicit ModelSignals(const QAbstractItemModel &model)
    {
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int a, int b) { seen << QStringLiteral("insert %1-%2").arg(a).arg(b); });
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int a, int b) { seen << QStringLiteral("remove %1-%2").arg(a).arg(b); });
        connect(&model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &a, const QModelIndex &b) {
            seen << QStringLiteral("changed %1-%2").arg(a.row()).arg(b.row());
        });
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { seen << QStringLiteral("reset"); });
    }

    QStringList seen;
};

}  // namespace test
