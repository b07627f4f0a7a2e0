#pragma once

#include "dev_router.h"

#include <QList>
#include <QString>

class DevStore;

// Generic per-user JSON collections: "/<path>/" lists and creates,
// "/<path>/{id}" reads, updates (PUT and PATCH both merge) and deletes. A
// delete marks the record inactive, so sync pulls carry it.
class CollectionApi {
public:
    struct Collection {
        QString path;  // "/persons"
        QString table;  // "persons"
        bool itemsEnvelope;  // list replies as {"items": [...], "total", "page", "page_size"}
        QString dateField;  // field that "start_date"/"end_date" filter, "" for none
    };

    explicit CollectionApi(DevStore &store);

    void addRoutes(DevRouter &router);
    const QList<Collection> &collections() const { return _collections; }
    // Creates and updates that the check refuses get a 422 with its detail.
    void setWriteCheck(DevWriteCheck check) { _check = std::move(check); }

private:
    RestReply list(const Collection &col, const DevContext &c);
    RestReply create(const Collection &col, const DevContext &c);
    RestReply read(const Collection &col, const DevContext &c);
    RestReply update(const Collection &col, const DevContext &c);
    RestReply remove(const Collection &col, const DevContext &c);
    // What the write check says of a write; "" without a check.
    QString refusalOf(const Collection &col, const DevContext &c, const QString &id, const QJsonObject &fields) const;
    // The caller's active record, or null.
    const QJsonObject *own(const Collection &col, const DevContext &c) const;

    DevStore &_store;
    QList<Collection> _collections;
    DevWriteCheck _check;
};
