/*
 * Runs replies about people through their models: the path between two persons, the network around
 * one, and the text a person form shows. Wrong shapes are treated by depth. A reply that is not an
 * object throws FormatError, while wrong fields further inside fall back to empty or default
 * values. The graph test goes one step further and builds a PersonGraph from a parsed network,
 * then reads the degree text of its nodes.
 */
#include "models/person.h"
#include "models/person_graph.h"
#include "models/person_path.h"
#include "utils/json/exceptions.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Each link as "type|label", "-" for none.
QStringList linkTexts(const PersonPath &path)
{
    QStringList out;
    for (const PersonPath::Edge &edge : path.edges())
        out << edge.type().value_or("-") + "|" + edge.label().value_or("-");
    return out;
}

// Each person as "id|name", where a missing part stays empty, so a node with neither reads "|".
QStringList nodeTexts(const PersonPath &path)
{
    QStringList out;
    for (const Person &person : path.nodes())
        out << person.id() + "|" + person.name();
    return out;
}

}  // namespace

// A path reply has three outcomes: a chain, no value when the path is null or absent, and
// FormatError when the reply or the path is of another type. A null reply throws, whereas a null
// path only means that no chain exists.
TEST(PersonPath, TheChainOfEachReplyShape)
{
    // Wraps the two lists the way a reply nests them, under "path". Plain values are accepted so
    // that rows can pass lists of the wrong type.
    const auto chain = [](const QJsonValue &nodes, const QJsonValue &edges) {
        return QJsonObject{{"path", QJsonObject{{"nodes", nodes}, {"edges", edges}}}};
    };
    const struct {
        const char *name;
        QJsonValue reply;
        // Items that are not objects keep their place as blank entries, so the list [3, {id p}]
        // still gives two nodes.
        QStringList nodes;
        // An empty type is kept as empty text, but a label that is empty or only whitespace counts
        // as none. Values that are not text, such as 3 or true, are none for both.
        QStringList links;
    } cases[] = {
        {"well formed",
         chain(QJsonArray{QJsonObject{{"id", "p1"}, {"name", "张三"}}, QJsonObject{{"id", "p2"}, {"name", "李四"}}},
               QJsonArray{QJsonObject{{"type", "friend"}, {"label", "同学"}}}),
         {"p1|张三", "p2|李四"},
         {"friend|同学"}},
        {"ids as numbers and as text",
         chain(QJsonArray{QJsonObject{{"id", 7}}, QJsonObject{{"id", "8"}}, QJsonObject{{"id", 2.5}}}, QJsonArray{}),
         {"7|", "8|", "2.5|"},
         {}},
        {"no lists", QJsonObject{{"path", QJsonObject{}}}, {}, {}},
        {"links without fields",
         chain(QJsonArray{}, QJsonArray{QJsonObject{}, QJsonObject{{"type", QJsonValue::Null}}}),
         {},
         {"-|-", "-|-"}},
        {"blank and empty labels",
         chain(QJsonArray{}, QJsonArray{QJsonObject{{"type", ""}, {"label", ""}}, QJsonObject{{"label", " \t"}}}),
         {},
         {"|-", "-|-"}},
        {"numbers as text", chain(QJsonArray{}, QJsonArray{QJsonObject{{"type", "1"}, {"label", "2"}}}), {}, {"1|2"}},
        {"fields of the wrong type",
         chain(QJsonArray{}, QJsonArray{QJsonObject{{"type", 3}, {"label", true}}}),
         {},
         {"-|-"}},
        {"lists of the wrong type", chain("p1", QJsonObject{{"0", QJsonObject{}}}), {}, {}},
        {"items that are not objects",
         chain(QJsonArray{3, QJsonObject{{"id", "p"}}}, QJsonArray{"friend"}),
         {"|", "p|"},
         {"-|-"}},
    };
    for (const auto &c : cases) {
        const std::optional<PersonPath> path = PersonPath::fromReply(c.reply);
        // An assert, because the path is dereferenced below.
        ASSERT_TRUE(path) << c.name;
        EXPECT_EQ(nodeTexts(*path), c.nodes) << c.name;
        EXPECT_EQ(linkTexts(*path), c.links) << c.name;
    }

    // No chain between the two.
    for (const QJsonObject &none : {QJsonObject{{"path", QJsonValue::Null}}, QJsonObject{}})
        EXPECT_FALSE(PersonPath::fromReply(none)) << ::testing::PrintToString(none);
    // A reply or a chain that is not an object.
    for (const QJsonValue &wrong :
         {QJsonValue(QJsonArray{}), QJsonValue("x"), QJsonValue(), QJsonValue(QJsonObject{{"path", "x"}}),
          QJsonValue(QJsonObject{{"path", 1}}), QJsonValue(QJsonObject{{"path", QJsonArray{}}})})
        EXPECT_THROW(PersonPath::fromReply(wrong), FormatError) << ::testing::PrintToString(wrong);
}

// The network hands its object back unchanged through toJson. The text "{}" is refused: it is not
// parsed as JSON.
TEST(PersonGraphReply, ANetworkIsAnObject)
{
    const QJsonObject network{{"nodes", QJsonArray{}}, {"edges", QJsonArray{}}};
    EXPECT_EQ(PersonNetwork::fromReply(network).toJson(), network);
    for (const QJsonValue &wrong : {QJsonValue(QJsonArray{network}), QJsonValue("{}"), QJsonValue(QJsonValue::Null)})
        EXPECT_THROW(PersonNetwork::fromReply(wrong), FormatError) << ::testing::PrintToString(wrong);
}

// Edges count as listed when "edges" is an array with at least one item, whatever that item is. An
// empty array, a text or an object does not count.
TEST(PersonGraphReply, WhetherTheNetworkListsEdgesAndEachNodesDegree)
{
    const struct {
        QJsonObject reply;
        bool listsEdges;
    } replies[] = {
        {{{"nodes", QJsonArray{}}, {"edges", QJsonArray{QJsonObject{}}}}, true},
        {{{"edges", QJsonArray{"not an edge"}}}, true},
        {{{"edges", QJsonArray{}}}, false},
        {{}, false},
        {{{"edges", QJsonValue::Null}}, false},
        {{{"edges", "[1]"}}, false},
        {{{"edges", QJsonObject{{"0", QJsonObject{}}}}}, false},
    };
    for (const auto &c : replies)
        EXPECT_EQ(PersonGraphs::listsEdges(PersonNetwork(c.reply)), c.listsEdges) << ::testing::PrintToString(c.reply);

    // Distance 0 reads as the user, 1 as a direct relation, and from 2 on the number is shown. The
    // text "2" works like the number.
    const struct {
        QJsonObject data;
        QString degree;
    } nodes[] = {
        {{{"id", "me"}, {"distance", 0}}, "我"},
        {{{"id", 5}, {"distance", 1}}, "直接关系"},
        {{{"id", "p3"}, {"distance", 3}}, "3 度关系"},
        {{{"id", "p4"}, {"distance", "2"}}, "2 度关系"},
    };
    for (const auto &c : nodes) {
        // Only the person is set, since the distance comes with its record.
        GraphNode node;
        node.person = Person(c.data);
        EXPECT_EQ(PersonGraphs::degreeText(node), c.degree) << ::testing::PrintToString(c.data);
    }
    // As the graph holds them: the user, the reply's people and the centre.
    const PersonGraph graph = PersonGraphs::build(PersonGraphInput{
        .reply = PersonNetwork(
            QJsonObject{{"nodes", QJsonArray{QJsonObject{{"id", "p9"}, {"distance", 2}}}}, {"edges", QJsonArray{}}}),
        .meId = "me",
        .meName = "我",
        .personId = "p1",
        .personName = "张三",
    });
    // The reply holds p9 alone, so the build itself adds the user in front and the centre p1 at
    // the end, with p1 as a direct relation.
    QStringList degrees;
    for (const GraphNode &node : graph.nodes)
        degrees << PersonGraphs::degreeText(node);
    EXPECT_EQ(degrees, (QStringList{"我", "2 度关系", "直接关系"}));
}

// The form gets a text for every field, whatever the record holds. A missing, null or empty score
// reads "0", numbers and booleans become text, and an object becomes compact JSON. A list is
// joined with ", " after blank items are dropped, so 张, blank, 三 gives "张, 三".
TEST(Person, TheFormsTextOfEachRecordShape)
{
    const struct {
        const char *name;
        QJsonObject record;
        QStringList texts;  // name, company, title, notes, value score
        // A text is split at commas, trimmed, and its empty pieces dropped: "a, b ,," gives a and
        // b. A lone number becomes a single tag.
        QStringList tags;
    } cases[] = {
        {"well formed",
         {{"id", "p1"},
          {"name", "张三"},
          {"company", "Acme"},
          {"title", "CTO"},
          {"notes", "老同学"},
          {"tags", QJsonArray{"a", "b"}},
          {"value_score", 80}},
         {"张三", "Acme", "CTO", "老同学", "80"},
         {"a", "b"}},
        {"no fields", {}, {"", "", "", "", "0"}, {}},
        {"null fields",
         {{"name", QJsonValue::Null},
          {"company", QJsonValue::Null},
          {"title", QJsonValue::Null},
          {"notes", QJsonValue::Null},
          {"tags", QJsonValue::Null},
          {"value_score", QJsonValue::Null}},
         {"", "", "", "", "0"},
         {}},
        {"empty texts and lists",
         {{"name", ""}, {"notes", QJsonArray{" ", ""}}, {"tags", QJsonArray{}}, {"value_score", ""}},
         {"", "", "", "", "0"},
         {}},
        {"numbers as text",
         {{"id", 3}, {"name", "7"}, {"value_score", "80"}, {"tags", "a, b ,,"}},
         {"7", "", "", "", "80"},
         {"a", "b"}},
        {"other types",
         {{"name", QJsonArray{"张", " ", "三"}},
          {"company", 3},
          {"title", true},
          {"notes", QJsonObject{{"a", 1}}},
          {"tags", 5},
          {"value_score", 2.5}},
         {"张, 三", "3", "true", "{\"a\":1}", "2.5"},
         {"5"}},
    };
    for (const auto &c : cases) {
        const Person::FormText text = Person(c.record).formText();
        // The five fields are compared as one list, so their order here must match the order of
        // the texts in the table.
        EXPECT_EQ((QStringList{text.name, text.company, text.title, text.notes, text.valueScore}), c.texts) << c.name;
        EXPECT_EQ(text.tags, c.tags) << c.name;
    }
}
