#include "models/json_model.h"

#include <algorithm>

namespace {

bool isAscii(QLatin1StringView text)
{
    return std::none_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
}

// The bytes a list of values takes for a text beside its slot: the length and
// the characters, one byte each when ASCII, else two, rounded up to eight.
qsizetype textBytes(const QJsonValue &value)
{
    if (!value.isString())
        return 0;
    const QString text = value.toString();
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    return (8 + text.size() * (ascii ? 1 : 2) + 7) & ~qsizetype(7);
}

// Two values alike as the lists that held them compared them: an integer
// differs from a double of the same number.
bool sameValue(const QJsonValue &a, const QJsonValue &b)
{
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
    return it != _keys.cend() && *it == key ? it - _keys.cbegin() : -1;
}

qsizetype JsonModel::Layout::indexOf(QLatin1StringView key) const
{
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
        if (layout.keys().size() != record.size())
            return false;
        return std::all_of(layout.keys().cbegin(), layout.keys().cend(),
                           [&record](const QString &key) { return record.contains(key); });
    };
    if (_last >= 0 && fits(*_layouts[std::size_t(_last)]))
        return _layouts[std::size_t(_last)];
    for (std::size_t i = 0; i < _layouts.size(); ++i) {
        if (qsizetype(i) != _last && fits(*_layouts[i])) {
            _last = qsizetype(i);
            return _layouts[i];
        }
    }
    _layouts.emplace_back(new Layout(record.keys()));
    _last = qsizetype(_layouts.size()) - 1;
    return _layouts.back();
}

void JsonModel::Packer::fill(JsonModel &model, const QJsonObject &record)
{
    QJsonArray values;
    for (auto it = record.constBegin(); it != record.constEnd(); ++it)
        values.append(it.value());
    // A copy written to holds its list of values at its size (appending grew it by doubling).
    QJsonArray held = values;
    held.begin();
    setPacked(model, layoutOf(record), std::move(held));
}

void JsonModel::setPacked(JsonModel &model, LayoutPtr layout, QJsonArray values)
{
    Q_ASSERT(layout && layout->keys().size() == values.size());
    model._data = QJsonObject();
    model._layout = std::move(layout);
    model._values = std::move(values);
    model._first = 0;
}

void JsonModel::pool(QList<JsonModel> &records)
{
    // A block's texts fill at most one allocation of 16 KiB (its header and
    // end mark aside): the list grows its texts by doubling, so a block cut
    // just short of a power of two holds them without a slack.
    constexpr qsizetype kBlockTexts = 16 * 1024 - 64;
    QJsonArray block;
    qsizetype texts = 0;
    std::vector<std::pair<qsizetype, qsizetype>> members;  // (record, first value)
    const auto finish = [&] {
        if (members.empty())
            return;
        // A copy written to holds its slots at their number.
        QJsonArray held = block;
        held.begin();
        block = QJsonArray();
        for (const auto &[record, first] : members) {
            records[record]._values = held;
            records[record]._first = first;
        }
        members.clear();
        texts = 0;
    };
    for (qsizetype i = 0; i < records.size(); ++i) {
        JsonModel &record = records[i];
        if (!record._layout || record._first != 0 || record._values.size() != record.size() || record.isEmpty())
            continue;
        qsizetype need = 0;
        for (qsizetype v = 0; v < record._values.size(); ++v)
            need += textBytes(record._values.at(v));
        // A record of long texts keeps its own list.
        if (need > kBlockTexts / 4)
            continue;
        if (texts + need > kBlockTexts)
            finish();
        members.emplace_back(i, block.size());
        for (qsizetype v = 0; v < record._values.size(); ++v)
            block.append(record._values.at(v));
        texts += need;
    }
    finish();
}

void JsonModel::ownValues()
{
    if (_first == 0 && _values.size() == _layout->keys().size())
        return;
    QJsonArray own;
    for (qsizetype i = 0; i < size(); ++i)
        own.append(packedAt(i));
    QJsonArray held = own;
    held.begin();
    _values = std::move(held);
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
    const QJsonValue stored = value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
    if (_layout) {
        // A key the record has keeps it packed.
        if (const qsizetype at = _layout->indexOf(QStringView(key)); at >= 0) {
            ownValues();
            _values.replace(at, stored);
            return stored;
        }
        unpack();
    }
    _data.insert(key, stored);
    return stored;
}

QJsonValue JsonModel::remove(const QString &key)
{
    if (_layout) {
        if (_layout->indexOf(QStringView(key)) < 0)
            return QJsonValue(QJsonValue::Null);
        unpack();
    }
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
    _data = toJson();
    _values = QJsonArray();
    _layout.reset();
    _first = 0;
}
