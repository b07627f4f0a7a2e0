#pragma once

#include <QExplicitlySharedDataPointer>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QSharedData>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// A record read from the server or the cache: one JSON object, owned by value.
// Server field names live in the record types: their getters read through the
// tolerant readers of utils/json/json_value.h, and callers use the getters.
//
// A record of many alike (a cache read's rows) may be held packed: its values
// alone, beside one list of keys shared by every record that has the same
// keys, instead of an object that repeats every key. It reads, compares and
// converts as the object it was made from; a write of a new key, a removal or
// data() turn it back into that object.
class JsonModel {
public:
    // The keys of packed records, in the order an object of them iterates.
    class Layout : public QSharedData {
    public:
        explicit Layout(QStringList keys);
        const QStringList &keys() const { return _keys; }
        // The key's place; -1 when absent.
        qsizetype indexOf(QStringView key) const;
        qsizetype indexOf(QLatin1StringView key) const;

    private:
        QStringList _keys;
        // When the keys are sorted ASCII: the same as bytes, looked up by halves.
        std::vector<std::string> _ascii;
    };
    using LayoutPtr = QExplicitlySharedDataPointer<const Layout>;

    // Packs the records of one read: the records with the same keys share one
    // layout. For one thread at a time.
    class Packer {
    public:
        // The record as a `Record` (a JsonModel), packed.
        template <typename Record>
        Record pack(const QJsonObject &record)
        {
            Record packed;
            fill(packed, record);
            return packed;
        }

    private:
        void fill(JsonModel &model, const QJsonObject &record);
        LayoutPtr layoutOf(const QJsonObject &record);
        std::vector<LayoutPtr> _layouts;
        qsizetype _last = -1;
    };

    JsonModel() = default;
    explicit JsonModel(QJsonObject data) : _data(std::move(data)) {}

    // The values in a list of their own, its slots at their number: appending
    // grew them by doubling, and a copy written to holds no slack.
    static QJsonArray withoutSlack(const QJsonArray &values);

    // A `Record` (a JsonModel) of the layout's keys with these values, one
    // for each key in its order, held as they are.
    template <typename Record>
    static Record packed(LayoutPtr layout, QJsonArray values)
    {
        Record record;
        setPacked(record, std::move(layout), std::move(values));
        return record;
    }
    // The same with its values from `first` on in a list shared by
    // neighbours (a list apiece costs as much again as a short record's
    // values). A write to a key it has takes its values into a list of its own.
    template <typename Record>
    static Record packed(LayoutPtr layout, QJsonArray values, qsizetype first)
    {
        Record record;
        setPacked(record, std::move(layout), std::move(values), first);
        return record;
    }

    // A top-level copy of a map value; an empty map for anything else.
    static QJsonObject asMap(const QJsonValue &value);
    static QJsonObject asMap(const JsonModel &model) { return model.toJson(); }

    // Whether the two share their data, as copies of one object do: equal
    // without a walk through their values.
    static bool sharesData(const QJsonObject &a, const QJsonObject &b)
    {
        static_assert(sizeof(QJsonObject) == sizeof(void *), "a QJsonObject is one shared-data pointer");
        return std::memcmp(static_cast<const void *>(&a), static_cast<const void *>(&b), sizeof(QJsonObject)) == 0;
    }
    // The same for two records, packed or not: copies of one record share.
    static bool sharesData(const JsonModel &a, const JsonModel &b);

    // An equal copy that holds its list of values in storage of their own size
    // (a record built key by key grew it by doubling): for records kept long
    // and by the thousand. sharesData() does not take it for the record.
    static QJsonObject compacted(const QJsonObject &record);
    // The same in place for a record; a packed one is held at its size already.
    void squeeze();

    // The value under key; null (not undefined) when absent.
    QJsonValue value(const QString &key) const;
    // The same for a key written in the source: looked up as it stands,
    // without a QString made for every read.
    QJsonValue value(const char *key) const;
    // Stores the value and yields it. An undefined value is stored as null, so
    // the key is present afterwards.
    QJsonValue set(const QString &key, const QJsonValue &value);
    // Removes the key and yields its old value, null when absent.
    QJsonValue remove(const QString &key);

    QStringList keys() const { return _layout ? _layout->keys() : _data.keys(); }
    bool contains(const QString &key) const { return _layout ? _layout->indexOf(key) >= 0 : _data.contains(key); }
    qsizetype size() const { return _layout ? _layout->keys().size() : _data.size(); }
    bool isEmpty() const { return size() == 0; }

    // The record as one map (a copy: a packed record is made into one).
    QJsonObject toJson() const;
    // The wrapped map itself, to write to; a packed record is unpacked first.
    QJsonObject &data();

    // Equal keys and values.
    friend bool operator==(const JsonModel &a, const JsonModel &b);
    friend bool operator!=(const JsonModel &a, const JsonModel &b) { return !(a == b); }

private:
    static void setPacked(JsonModel &model, LayoutPtr layout, QJsonArray values, qsizetype first = 0);
    void unpack();
    // A pooled record's values into a list of its own, before a write.
    void ownValues();
    QJsonValue packedAt(qsizetype place) const { return _values.at(_first + place); }

    QJsonObject _data;  // the record, unless packed
    QJsonArray _values;  // packed: the values, in the layout's order, from _first on
    LayoutPtr _layout;  // set while packed
    qsizetype _first = 0;  // where the values start in _values: past 0 when pooled
};
