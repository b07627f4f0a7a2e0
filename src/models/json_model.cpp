/*
 * Implements a record that is held in one of two forms: a plain JSON object, or a list of values
 * beside a key list shared with other records. Whether _layout is set decides the form, and the
 * readers, writers and comparisons branch on it. A Packer finds or makes the layout for an object
 * and hands the values over in the same order, so a key's place in the layout, plus _first, is its
 * value's place in the list. Reads and writes to a present key keep a record packed; adding a key,
 * removing one or asking for data() goes through unpack(), after which only _data counts.
 */
#include "models/json_model.h"

#include <algorithm>

namespace {

bool isAscii(QLatin1StringView text)
{
    return std::none_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
}

// Two values alike as the lists that held them compared them: an integer
// differs from a double of the same number.
bool sameValue(const QJsonValue &a, const QJsonValue &b)
{
    // isDouble() is true for integers too; the variant tells them apart, as an integer becomes a
    // qlonglong and a fraction a double.
    if (a.isDouble() && b.isDouble() && a.toVariant().metaType() != b.toVariant().metaType())
        return false;
    return a == b;
}

}  // namespace

JsonModel::Layout::Layout(QStringList keys) : _keys(std::move(keys))
{
    // ASCII keys compared as UTF-16 text are in the order an object keeps them.
    const auto ascii = [](const QString &key) {
        return std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c.unicode() < 0x80; });
    };
    if (!std::all_of(_keys.cbegin(), _keys.cend(), ascii) || !std::is_sorted(_keys.cbegin(), _keys.cend()))
        return;
    // Only sorted ASCII keys get this far. An empty _ascii is the sign by which both indexOf()
    // overloads choose the linear search, so a partly filled list must never be left behind.
    _ascii.reserve(std::size_t(_keys.size()));
    for (const QString &key : std::as_const(_keys))
        _ascii.push_back(key.toStdString());
}

qsizetype JsonModel::Layout::indexOf(QStringView key) const
{
    if (_ascii.empty()) {
        const auto it = std::find_if(_keys.cbegin(), _keys.cend(), [key](const QString &k) { return k == key; });
        return it == _keys.cend() ? -1 : it - _keys.cbegin();
    }
    const auto it = std::lower_bound(_keys.cbegin(), _keys.cend(), key,
                                     [](const QString &k, QStringView wanted) { return QStringView(k) < wanted; });
    // lower_bound yields the first key not below the wanted one, which need not be equal: with
    // keys "id" and "name", "key" lands on "name" at 1 and the answer is -1.
    return it != _keys.cend() && *it == key ? it - _keys.cbegin() : -1;
}

qsizetype JsonModel::Layout::indexOf(QLatin1StringView key) const
{
    // The byte search holds only between ASCII texts. A Latin-1 character above 0x7F is compared
    // as a character against the QString keys instead.
    if (_ascii.empty() || !isAscii(key)) {
        const auto it = std::find_if(_keys.cbegin(), _keys.cend(), [key](const QString &k) { return k == key; });
        return it == _keys.cend() ? -1 : it - _keys.cbegin();
    }
    const std::string_view wanted(key.data(), std::size_t(key.size()));
    const auto it = std::lower_bound(_ascii.cbegin(), _ascii.cend(), wanted);
    return it != _ascii.cend() && *it == wanted ? it - _ascii.cbegin() : -1;
}

JsonModel::LayoutPtr JsonModel::Packer::layoutOf(const QJsonObject &record)
{
    // The same keys as a layout: as many, and each of its keys present.
    const auto fits = [&record](const Layout &layout) {
        // An object has no duplicate keys, so equal counts plus every layout key being present
        // means the two key sets are the same.
        if (layout.keys().size() != record.size())
            return false;
        return std::all_of(layout.keys().cbegin(), layout.keys().cend(),
                           [&record](const QString &key) { return record.contains(key); });
    };
    // The layout used last is tried first, so a run of records with the same keys costs one check
    // each. _last is -1 until the first layout exists.
    if (_last >= 0 && fits(*_layouts[std::size_t(_last)]))
        return _layouts[std::size_t(_last)];
    for (std::size_t i = 0; i < _layouts.size(); ++i) {
        if (qsizetype(i) != _last && fits(*_layouts[i])) {
            _last = qsizetype(i);
            return _layouts[i];
        }
    }
    // keys() lists the keys in the order the object iterates, which is the order fill() collects
    // the values in; the pairing by place rests on that.
    _layouts.emplace_back(new Layout(record.keys()));
    _last = qsizetype(_layouts.size()) - 1;
    return _layouts.back();
}

void JsonModel::Packer::fill(JsonModel &model, const QJsonObject &record)
{
    QJsonArray values;
    for (auto it = record.constBegin(); it != record.constEnd(); ++it)
        values.append(it.value());
    setPacked(model, layoutOf(record), withoutSlack(values));
}

QJsonArray JsonModel::withoutSlack(const QJsonArray &values)
{
    QJsonArray held = values;
    held.begin();  // detaches: the copy is made at the list's size
    return held;
}

void JsonModel::setPacked(JsonModel &model, LayoutPtr layout, QJsonArray values, qsizetype first)
{
    // The list may be longer than the record: with 3 keys and first at 6, it needs at least 9
    // values.
    Q_ASSERT(layout && first >= 0 && first + layout->keys().size() <= values.size());
    model._data = QJsonObject();
    model._layout = std::move(layout);
    model._values = std::move(values);
    model._first = first;
}

// Expects a packed record, since it reads _layout unchecked. With 3 keys and _first at 6, the
// values at 6 to 8 are copied to 0 to 2 of a new list; a list that holds just this record is kept.
void JsonModel::ownValues()
{
    if (_first == 0 && _values.size() == _layout->keys().size())
        return;
    QJsonArray own;
    for (qsizetype i = 0; i < size(); ++i)
        own.append(packedAt(i));
    _values = withoutSlack(own);
    // Reset only after the copy, because packedAt() adds _first to each place.
    _first = 0;
}

QJsonObject JsonModel::asMap(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

bool JsonModel::sharesData(const JsonModel &a, const JsonModel &b)
{
    if (bool(a._layout) != bool(b._layout))
        return false;
    if (!a._layout)
        return sharesData(a._data, b._data);
    static_assert(sizeof(QJsonArray) == sizeof(void *), "a QJsonArray is one shared-data pointer");
    const void *values = &a._values;
    // Neighbours in a pooled list share both layout and list, so _first has to match as well. A
    // false result does not mean the records differ.
    return a._layout == b._layout && a._first == b._first && std::memcmp(values, &b._values, sizeof(QJsonArray)) == 0;
}

bool operator==(const JsonModel &a, const JsonModel &b)
{
    if (JsonModel::sharesData(a, b))
        return true;
    if (a.size() != b.size())
        return false;
    if (!a._layout && !b._layout)
        return a._data == b._data;
    if (a._layout && b._layout) {
        // A packed record holds exactly its layout's keys.
        if (a._layout != b._layout && a._layout->keys() != b._layout->keys())
            return false;
        // Equal key lists put the same key at the same place, so the values can be compared by
        // index, even when the layouts are separate objects.
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!sameValue(a.packedAt(i), b.packedAt(i)))
                return false;
        }
        return true;
    }
    // One packed, one not: each key of the packed one, with its value, in the other.
    const JsonModel &packed = a._layout ? a : b;
    const QJsonObject &whole = a._layout ? b._data : a._data;
    const QStringList &keys = packed._layout->keys();
    // The sizes are known to be equal here, so finding each packed key in the object leaves no
    // room for an extra key there.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const auto it = whole.constFind(keys[i]);
        if (it == whole.constEnd() || it.value() != packed.packedAt(i))
            return false;
    }
    return true;
}

QJsonObject JsonModel::compacted(const QJsonObject &record)
{
    QJsonObject copy = record;
    copy.begin();  // the first write access to a shared object copies its values, to their number
    return copy;
}

void JsonModel::squeeze()
{
    if (!_layout)
        _data = compacted(_data);
}

QJsonValue JsonModel::value(const QString &key) const
{
    if (_layout) {
        const qsizetype at = _layout->indexOf(QStringView(key));
        return at < 0 ? QJsonValue(QJsonValue::Null) : packedAt(at);
    }
    const auto it = _data.constFind(key);
    return it == _data.constEnd() ? QJsonValue(QJsonValue::Null) : it.value();
}

QJsonValue JsonModel::value(const char *key) const
{
    const QLatin1StringView name(key);
    // Keys are ASCII, where Latin-1 and UTF-8 agree; any other goes the long way.
    if (!isAscii(name))
        return value(QString::fromUtf8(key));
    if (_layout) {
        const qsizetype at = _layout->indexOf(name);
        return at < 0 ? QJsonValue(QJsonValue::Null) : packedAt(at);
    }
    const auto it = _data.constFind(name);
    return it == _data.constEnd() ? QJsonValue(QJsonValue::Null) : it.value();
}

QJsonValue JsonModel::set(const QString &key, const QJsonValue &value)
{
    // Inserting an undefined value into a QJsonObject removes the key, so it is turned into null
    // first.
    const QJsonValue stored = value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
    if (_layout) {
        // A key the record has keeps it packed.
        if (const qsizetype at = _layout->indexOf(QStringView(key)); at >= 0) {
            // Must come before the replace: `at` is a place in the layout and matches the list
            // index only once _first is 0. It also keeps the write out of the values of pooled
            // neighbours.
            ownValues();
            _values.replace(at, stored);
            return stored;
        }
        // The layout is const and shared with other records, so a new key cannot be added to it.
        unpack();
    }
    _data.insert(key, stored);
    return stored;
}

QJsonValue JsonModel::remove(const QString &key)
{
    if (_layout) {
        // Checked before unpacking, so removing an absent key leaves the record packed.
        if (_layout->indexOf(QStringView(key)) < 0)
            return QJsonValue(QJsonValue::Null);
        unpack();
    }
    // take() yields undefined for an absent key, which the next line turns into null.
    const QJsonValue old = _data.take(key);
    return old.isUndefined() ? QJsonValue(QJsonValue::Null) : old;
}

QJsonObject JsonModel::toJson() const
{
    if (!_layout)
        return _data;
    QJsonObject whole;
    const QStringList &keys = _layout->keys();
    for (qsizetype i = 0; i < keys.size(); ++i)
        whole.insert(keys[i], packedAt(i));
    return whole;
}

QJsonObject &JsonModel::data()
{
    unpack();
    return _data;
}

void JsonModel::unpack()
{
    if (!_layout)
        return;
    // Built while the layout, values and _first are still in place, since toJson() reads through
    // them; clearing any of them earlier would lose the record.
    _data = toJson();
    _values = QJsonArray();
    _layout.reset();
    _first = 0;
}
