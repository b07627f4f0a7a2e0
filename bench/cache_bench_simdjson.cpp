// The cache bench's simdjson reader, in a file of its own: simdjson's
// On-Demand API runs the kernels the compiler may use for this file, and
// nothing else in the bench sees its headers. Built with the app's options;
// built for AVX2 (-march=x86-64-v3 -mpclmul) it reads no faster here.
#include "cache_cells.h"

#include <simdjson.h>

#include <algorithm>

static_assert(bench::kSimdjsonPadding == simdjson::SIMDJSON_PADDING);

namespace bench {

// The same with simdjson finding the structure, the keys and the strings'
// ends, and the own reader turning what it finds into the stored bytes, so
// that both store the same: strings with escapes (Qt's handling of lone
// surrogates), numbers (the integer rule) and lists (sorted keys, Qt's escapes).
void simdRecords(const QByteArray &text, std::string_view arrayKey, Cells &cells)
{
    static simdjson::ondemand::parser parser;
    simdjson::padded_string copy;
    simdjson::padded_string_view json;
    if (text.capacity() - text.size() >= kSimdjsonPadding) {
        json = simdjson::padded_string_view(text.constData(), size_t(text.size()), size_t(text.capacity()));
    } else {
        copy = simdjson::padded_string(text.constData(), size_t(text.size()));
        json = copy;
    }
    simdjson::ondemand::document doc = parser.iterate(json);
    simdjson::ondemand::array array = arrayKey.empty() ? doc.get_array() : doc.find_field(arrayKey).get_array();
    for (simdjson::ondemand::value element : array) {
        simdjson::ondemand::object record = element.get_object();
        size_t position = 0;
        for (simdjson::ondemand::field field : record) {
            const std::string_view key = field.unescaped_key();
            const int c = cells.columnOf(key, position++);
            if (c < 0)
                continue;
            simdjson::ondemand::value value = field.value();
            switch (value.type()) {
            case simdjson::ondemand::json_type::null:
                cells.null(c);
                break;
            case simdjson::ondemand::json_type::boolean:
                cells.integer(c, bool(value.get_bool()) ? 1 : 0);
                break;
            case simdjson::ondemand::json_type::number: {
                const std::string_view token = value.raw_json_token();
                JsonReader number(QByteArrayView(token.data(), qsizetype(token.size())));
                cells.number(c, number.readNumber());
                break;
            }
            case simdjson::ondemand::json_type::string: {
                std::string_view token = value.raw_json_token();
                while (!token.empty() && token.back() != '"')
                    token.remove_suffix(1);
                const std::string_view raw = token.substr(1, token.size() - 2);
                const bool plain =
                    std::none_of(raw.begin(), raw.end(), [](char ch) { return ch == '\\' || uchar(ch) < 0x20; });
                if (plain) {
                    cells.text(c, raw);
                } else {
                    JsonReader string(QByteArrayView(token.data(), qsizetype(token.size())));
                    cells.buffer.clear();
                    JsonReader::appendText(cells.buffer, string.readString());
                    cells.text(c, cells.buffer);
                }
                break;
            }
            case simdjson::ondemand::json_type::array:
            case simdjson::ondemand::json_type::object: {
                std::string_view raw;
                if (value.type() == simdjson::ondemand::json_type::array) {
                    simdjson::ondemand::array list = value.get_array();
                    raw = list.raw_json();
                } else {
                    simdjson::ondemand::object map = value.get_object();
                    raw = map.raw_json();
                }
                JsonReader list(QByteArrayView(raw.data(), qsizetype(raw.size())));
                cells.buffer.clear();
                list.appendCompact(cells.buffer);
                cells.text(c, cells.buffer);
                break;
            }
            }
        }
        cells.endRow();
    }
}

}  // namespace bench
