/*
 * Checks, value by value, the icon, colour and text that go with a relation label, a relation edge
 * kind or a person's name. Each test passes literals and compares the results, sharing no state
 * with the others. The expected values are spelled out, so changing a keyword, the hash or a
 * colour behind one of these inputs makes a test fail.
 */
#include "models/person_visuals.h"
#include "models/relation_edge_type.h"
#include "models/relation_types.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

TEST(RelationTypeLooks, IconsByPresetKeywordAndHash)
{
    // The leading blank keeps " 家人" from equalling "家人", so it gets family_restroom, the icon of
    // 老家邻居, which also holds 家, and not diversity_3. The exact match therefore sees the label
    // untrimmed.
    const struct {
        QString label;
        const char *icon;
    } cases[] = {
        {QString(), "contacts"},      {"", "contacts"},
        {"我的联系人", "contacts"},   {"家人", "diversity_3"},
        {" 家人", "family_restroom"}, {"老家邻居", "family_restroom"},
        {"投资人", "trending_up"},    {"车友", "directions_car"},
        {"商学院同学", "storefront"}, {"IT顾问", "code"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        EXPECT_EQ(relationTypeIcon(c.label), QLatin1String(c.icon));
    }
    // Keywords are case-sensitive: "it" falls through to the hashed icons.
    EXPECT_NE(relationTypeIcon(QStringLiteral("it")), QStringLiteral("code"));
    // 96354 is 97*31*31 + 98*31 + 99: the codes of a, b and c in a times-31 sum. A different hash
    // could move labels without a keyword to other icons.
    EXPECT_EQ(stableHash(QStringLiteral("abc")), 96354u);
    EXPECT_EQ(stableHash(QString()), 0u);
    EXPECT_EQ(relationTypeIcon(QStringLiteral("abc")), QStringLiteral("rocket_launch"));
}

TEST(RelationTypeLooks, Colours)
{
    constexpr QRgb fallback = 0xFF4A90D9;
    // A fallback unlike the expected colour shows that 其他 has a colour of its own.
    EXPECT_EQ(relationTypeColor(QStringLiteral("其他"), 0xFF000000), 0xFF607D8BU);
    EXPECT_EQ(relationTypeColor(QStringLiteral("家人"), fallback), 0xFFE91E63U);
    EXPECT_EQ(relationTypeColor(QStringLiteral("我的联系人"), fallback), 0xFF9E9E9EU);
    EXPECT_EQ(relationTypeColor(QStringLiteral("供应商"), fallback), 0xFF5C6BC0U);
    // Null and empty labels both hand back the caller's fallback.
    EXPECT_EQ(relationTypeColor(QString(), fallback), fallback);
    EXPECT_EQ(relationTypeColor(QStringLiteral(""), fallback), fallback);
}

TEST(RelationEdgeLooks, MapsFollowTheKindsInOrder)
{
    ASSERT_EQ(kRelationEdgeLabels.size(), 9);
    ASSERT_EQ(kRelationEdgeColors.size(), 9);
    QStringList wires;
    for (const auto &info : RelationEdgeTypes::all())
        wires.append(info.wire);
    // Comparing lists checks order as well as content, so a kind added to all() must come out at
    // the same position in both maps.
    EXPECT_EQ(kRelationEdgeLabels.keys(), wires);
    EXPECT_EQ(kRelationEdgeColors.keys(), wires);
    EXPECT_EQ(kRelationEdgeLabels.value(QStringLiteral("referrer")), QStringLiteral("介绍人"));
    EXPECT_EQ(kRelationEdgeLabels.value(QStringLiteral("my_relation")), QStringLiteral("我的联系人"));
    EXPECT_EQ(kRelationEdgeColors.value(QStringLiteral("referrer")), 0xFF795548U);
    for (const QString &missing : {QString(), QStringLiteral(""), QStringLiteral("my relation")}) {
        EXPECT_FALSE(kRelationEdgeLabels.contains(missing));
        EXPECT_FALSE(kRelationEdgeColors.contains(missing));
    }

    EXPECT_EQ(relationEdgeColor(QStringLiteral("friend")), 0xFF4CAF50U);
    // 朋友 is a label and not a wire name, so the colour lookup falls back. The label lookup below
    // returns such text unchanged, and gives 其他 for null or empty.
    EXPECT_EQ(relationEdgeColor(QStringLiteral("朋友")), 0xFF607D8BU);
    EXPECT_EQ(relationEdgeColor(QString()), 0xFF607D8BU);
    EXPECT_EQ(relationEdgeLabel(QStringLiteral("client")), QStringLiteral("客户"));
    EXPECT_EQ(relationEdgeLabel(QStringLiteral("朋友")), QStringLiteral("朋友"));
    EXPECT_EQ(relationEdgeLabel(QStringLiteral("")), QStringLiteral("其他"));
    EXPECT_EQ(relationEdgeLabel(QString()), QStringLiteral("其他"));
}

TEST(PersonVisuals, InitialsAndAvatarColours)
{
    EXPECT_EQ(initialsOf(QStringLiteral("  ")), QStringLiteral("?"));
    EXPECT_EQ(initialsOf(QStringLiteral(" 同事")), QStringLiteral("同"));
    EXPECT_EQ(initialsOf(QStringLiteral("alice")), QStringLiteral("a"));
    // The first character takes two UTF-16 units; cutting after one QChar would leave half of it.
    const QString outsideBmp = QString::fromUcs4(U"\U0001F600笑");
    EXPECT_EQ(initialsOf(outsideBmp), QString::fromUcs4(U"\U0001F600"));

    const struct {
        QString name;
        QRgb color;
    } cases[] = {
        {"", 0xFF5C6BC0},    {"   ", 0xFF5C6BC0},    {"a", 0xFF26A69A},
        {"abc", 0xFFEC407A}, {" 同事 ", 0xFF8D6E63}, {"abcdefghij", 0xFF29B6F6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(avatarColorFor(c.name), c.color);
    }
}
