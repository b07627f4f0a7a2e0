/*
 * Checks JsonReader on UTF-8 strings, nesting depth and compact text, with Qt's own JSON parser as
 * the yardstick for the last two. Small helpers run the reader over one whole text up to finish()
 * and, where only acceptance matters, turn a FormatError into a bool. The count of containers
 * entered stands in for the work done, so cost is checked without measuring time.
 */
#include "utils/json/exceptions.h"
#include "utils/json/json_reader.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <string>

namespace {

// The string value of `json` (one JSON string), as the reader hands it out.
QByteArray stringOf(const QByteArray &json)
{
    JsonReader reader(json);
    const JsonReader::String string = reader.readString();
    reader.finish();
    return string.raw.toByteArray();
}

// Only a FormatError counts as a refusal; another exception passes through and fails the test.
bool refused(const QByteArray &json)
{
    try {
        stringOf(json);
    } catch (const FormatError &) {
        return true;
    }
    return false;
}

}  // namespace

TEST(JsonReaderTest, LongRunsOfChineseKeepEveryByte)
{
    // Every character here takes three bytes in UTF-8: 23 characters make 69 bytes, and five
    // repeats make 345.
    const QByteArray run = QStringLiteral("整理季度报告并发给团队，顺便问问最近的工作情况").toUtf8().repeated(5);
    for (const QByteArray &text :
         {run, "ab" + run + "cd", run + QByteArray("\xf0\x9f\x98\x80"), QByteArray("\xe0\xa0\x80") + run,
          run + QByteArray("\xed\x9f\xbf"), run + QByteArray("\xef\xbf\xbd\xee\x80\x80")}) {
        EXPECT_EQ(stringOf("\"" + text + "\""), text);
    }
}

TEST(JsonReaderTest, BrokenUtf8AfterAChineseRunIsRefused)
{
    const QByteArray run = QStringLiteral("联系人联系人联系人").toUtf8();
    const struct {
        const char *name;
        QByteArray tail;
    } cases[] = {
        {"cut short", "\xe4\xb8"},
        {"cut short before the quote", "\xe4"},
        {"a continuation missing", "\xe4\x41\x80"},
        {"the last continuation missing", "\xe4\xb8\x41"},
        {"an encoded surrogate", "\xed\xa0\x80"},
        {"an overlong form", "\xe0\x80\x80"},
        {"a lone continuation", "\x80"},
        {"above U+10FFFF", "\xf4\x90\x80\x80"},
    };
    for (const auto &c : cases) {
        // Here the closing quote follows the broken bytes directly; in the next check a valid
        // character does, so the error must be found in the middle of a text as well as at its
        // end.
        EXPECT_TRUE(refused("\"" + run + c.tail + "\"")) << c.name;
        EXPECT_TRUE(refused("\"" + run + c.tail + run + "\"")) << c.name << ", then more";
    }
}

namespace {

bool readerTakes(const QByteArray &json)
{
    try {
        JsonReader reader(json);
        reader.skipValue();
        reader.finish();
    } catch (const FormatError &) {
        return false;
    }
    return true;
}

bool qtTakes(const QByteArray &json)
{
    // fromJson() does not throw; this struct is the only place where it says why a text was
    // refused.
    QJsonParseError error{};
    QJsonDocument::fromJson(json, &error);
    return error.error == QJsonParseError::NoError;
}

// The innermost value counts as one level, so only levels - 1 wrappers go around it: three levels
// of "[" around "[]" give "[[[]]]".
QByteArray nested(int levels, const QByteArray &open, const QByteArray &innermost, const QByteArray &close)
{
    QByteArray text;
    for (int i = 1; i < levels; ++i)
        text += open;
    text += innermost;
    for (int i = 1; i < levels; ++i)
        text += close;
    return text;
}

}  // namespace

// The nesting limit counts an empty innermost container as a level, as Qt does.
TEST(JsonReaderTest, NestingIsLimitedAsQtLimitsIt)
{
    // The limit itself must pass and one level more must fail, which catches a limit that is off
    // by one either way.
    for (const int levels : {JsonReader::maxDepth, JsonReader::maxDepth + 1}) {
        SCOPED_TRACE(levels);
        const QByteArray cases[] = {
            nested(levels, "[", "[]", "]"),       nested(levels, "[", "{}", "]"),  nested(levels, "{\"a\":", "{}", "}"),
            nested(levels, "{\"a\":", "[]", "}"), nested(levels, "[", "[1]", "]"),
        };
        for (const QByteArray &text : cases) {
            EXPECT_EQ(readerTakes(text), levels <= JsonReader::maxDepth) << text.left(12).constData();
            // Ties maxDepth to the limit of the Qt in use, so the two cannot drift apart
            // unnoticed.
            EXPECT_EQ(readerTakes(text), qtTakes(text)) << text.left(12).constData();
        }
    }
}

namespace {

std::string compactOf(const QByteArray &json, qsizetype *entered = nullptr)
{
    JsonReader reader(json);
    std::string compact;
    reader.appendCompact(compact);
    reader.finish();
    if (entered)
        *entered = reader.containersEntered();
    return compact;
}

// A text Qt refuses gives a null document and hence an empty string, so this is of use only for
// texts Qt takes.
std::string qtCompact(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).toJson(QJsonDocument::Compact).toStdString();
}

// Expects a count of at least 1: "{}" three times gives "[{},{},{}]".
QByteArray sideBySide(const QByteArray &value, int count)
{
    QByteArray text = "[" + value;
    for (int i = 1; i < count; ++i)
        text += "," + value;
    return text + "]";
}

}  // namespace

// Deep nesting costs what it weighs: the compact text of a value enters each
// of its arrays and objects once (as a plain read does), whatever the order of
// the keys around them, and is Qt's.
TEST(JsonReaderTest, CompactTextReadsEachLevelOnce)
{
    // The map has its keys out of order on purpose: QJsonObject keeps keys sorted, so the compact
    // text must say {"a":1,"b":2}.
    const QByteArray list = R"(["甲",1,{"b":2,"a":1},[]])";
    // A depth of 1000 puts 999 maps around the list. The lists of maps have 499 wrappers of two
    // containers each, 998 in all.
    const struct {
        const char *name;
        QByteArray text;
    } cases[] = {
        {"maps in key order", nested(1000, R"({"a":)", list, "}")},
        {"maps out of key order", nested(1000, R"({"b":0,"a":)", list, "}")},
        {"a key given twice", nested(1000, R"({"a":0,"a":)", list, "}")},
        {"keys with escapes", nested(1000, R"({"\u0061":)", list, R"(,"\n":1})")},
        {"a map after the nested one", nested(1000, R"({"a":)", list, R"(,"b":{"d":1,"c":[2]}})")},
        {"lists of maps", nested(500, R"([{"b":0,"a":)", list, "}]")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qsizetype entered = 0;
        EXPECT_EQ(compactOf(c.text, &entered), qtCompact(c.text));
        JsonReader plain(c.text);
        plain.skipValue();
        // A plain skip enters each container once. Reading a nested value again at each level, for
        // instance to sort keys, would push the count above that.
        EXPECT_EQ(entered, plain.containersEntered());
    }
}

// An empty array or object gives its level back: thousands side by side are
// as deep as one, for the reader and its compact text as for Qt.
TEST(JsonReaderTest, EmptyContainersSideBySideAreOneLevelEach)
{
    for (const QByteArray &empty : {QByteArray("{}"), QByteArray("[]")}) {
        SCOPED_TRACE(empty.constData());
        // More siblings than the nesting limit allows levels, so a level not given back would make
        // the reader refuse the text.
        const QByteArray text = sideBySide(empty, 2000);
        ASSERT_TRUE(qtTakes(text));
        EXPECT_TRUE(readerTakes(text));
        std::string compact;
        EXPECT_NO_THROW(compact = compactOf(text));
        EXPECT_EQ(compact, qtCompact(text));
    }
}
