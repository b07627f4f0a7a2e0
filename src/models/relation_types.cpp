/*
 * Gives relation labels their icons and colours, and translates between the wire values, labels
 * and colours of relation kinds. Two vocabularies meet here: the relationType functions take a
 * display label, preset or made up, while relationEdgeColor and relationEdgeLabel look up a wire
 * value. namedRelationEdgeKind bridges them by accepting either form. The edge maps are derived
 * from RelationEdgeTypes::all(), so kinds are added there and not here.
 */
#include "models/relation_types.h"

#include "models/relation_edge_type.h"
#include "utils/colors/palette.h"

#include <array>

namespace {

constexpr QRgb kOwnTypeColor = palette::relationOwnType.argb;
constexpr QRgb kUnknownKindColor = palette::relationOther.argb;

struct PresetLook {
    const char16_t *label;
    const char *icon;
    QRgb color;
};

// Keyed by the Chinese label, not the wire value: "friend" is no preset, "朋友" is.
constexpr std::array kPresetLooks{
    PresetLook{u"家人", "diversity_3", palette::relationFamily.argb},
    PresetLook{u"亲属", "family_restroom", palette::relationRelative.argb},
    PresetLook{u"朋友", "people", palette::relationFriend.argb},
    PresetLook{u"同学", "school", palette::relationClassmate.argb},
    PresetLook{u"同事", "work", palette::relationColleague.argb},
    PresetLook{u"合作伙伴", "business_center", palette::relationPartner.argb},
    PresetLook{u"客户", "handshake", palette::relationClient.argb},
    PresetLook{u"其他", "keyboard_control", palette::relationOther.argb},
    PresetLook{u"我的联系人", "contacts", palette::relationMyContacts.argb},
};

// The whole label must match, untrimmed. The pointer refers to a constant array, so it stays
// valid; null means the label is not a preset.
const PresetLook *presetLook(const QString &label)
{
    for (const PresetLook &look : kPresetLooks) {
        if (label == QStringView(look.label))
            return &look;
    }
    return nullptr;
}

// A text fragment and the icon it stands for. Several fragments may share an icon.
struct Keyword {
    const char16_t *keyword;
    const char *icon;
};

// Tried in order; the first keyword the label contains gives the icon.
constexpr std::array kKeywords{
    Keyword{u"家", "family_restroom"},
    Keyword{u"亲", "family_restroom"},
    Keyword{u"爸", "family_restroom"},
    Keyword{u"妈", "family_restroom"},
    Keyword{u"哥", "family_restroom"},
    Keyword{u"姐", "family_restroom"},
    Keyword{u"弟", "family_restroom"},
    Keyword{u"妹", "family_restroom"},
    Keyword{u"叔", "family_restroom"},
    Keyword{u"姨", "family_restroom"},
    Keyword{u"舅", "family_restroom"},
    Keyword{u"投资", "trending_up"},
    Keyword{u"股", "trending_up"},
    Keyword{u"金融", "account_balance"},
    Keyword{u"银", "account_balance"},
    Keyword{u"保险", "verified_user"},
    Keyword{u"贷", "savings"},
    Keyword{u"借", "savings"},
    Keyword{u"账", "receipt_long"},
    Keyword{u"财", "account_balance_wallet"},
    Keyword{u"供", "storefront"},
    Keyword{u"商", "storefront"},
    Keyword{u"厂", "factory"},
    Keyword{u"货", "inventory_2"},
    Keyword{u"采", "shopping_cart"},
    Keyword{u"医", "local_hospital"},
    Keyword{u"护", "local_hospital"},
    Keyword{u"健康", "favorite"},
    Keyword{u"教", "school"},
    Keyword{u"师", "school"},
    Keyword{u"学", "school"},
    Keyword{u"培", "menu_book"},
    Keyword{u"律", "gavel"},
    Keyword{u"法", "gavel"},
    Keyword{u"政", "account_balance"},
    Keyword{u"公务", "account_balance"},
    Keyword{u"媒", "campaign"},
    Keyword{u"推广", "campaign"},
    Keyword{u"技", "code"},
    Keyword{u"开发", "code"},
    Keyword{u"IT", "code"},
    Keyword{u"车", "directions_car"},
    Keyword{u"司机", "directions_car"},
    Keyword{u"餐", "restaurant"},
    Keyword{u"食", "restaurant"},
    Keyword{u"厨", "restaurant"},
    Keyword{u"房", "home_work"},
    Keyword{u"物业", "home_work"},
    Keyword{u"旅", "flight_takeoff"},
    Keyword{u"游", "flight_takeoff"},
    Keyword{u"伙", "handshake"},
    Keyword{u"合", "handshake"},
    Keyword{u"邻", "holiday_village"},
    Keyword{u"居", "holiday_village"},
};
// Guards against a row lost or added by accident; change the number together with the table.
static_assert(kKeywords.size() == 54);

// The order and the count both matter: the label's hash modulo the count picks the entry, so any
// change gives existing labels other icons.
constexpr std::array kFallbackIcons{
    "person", "star",      "bookmark",      "work_outline", "emoji_events", "public",     "favorite",          "bolt",
    "eco",    "build",     "brush",         "camera_alt",   "palette",      "music_note", "sports_basketball", "pets",
    "place",  "lightbulb", "rocket_launch", "verified",     "shield",       "spa",        "celebration",       "forum",
};
static_assert(kFallbackIcons.size() == 24);

}  // namespace

quint32 stableHash(const QString &text)
{
    quint32 h = 0;
    for (const QChar c : text)
        h = (31u * h + c.unicode()) & 0x7FFFFFFFu;
    return h;
}

QString relationTypeIcon(const QString &label)
{
    if (label.isEmpty())
        return QStringLiteral("contacts");
    // Presets go before keywords, or "合作伙伴" would match "伙" and lose its own icon.
    if (const PresetLook *look = presetLook(label))
        return QString::fromLatin1(look->icon);
    // Table order decides, not the position in the label: "家教" contains both "家" and "教" and gets
    // the family icon, as "家" is listed first. Matching is case-sensitive, so "it" does not match
    // "IT".
    for (const Keyword &row : kKeywords) {
        if (label.contains(QStringView(row.keyword)))
            return QString::fromLatin1(row.icon);
    }
    // The same unknown label keeps the same icon on every run: "ab" hashes to 3105, 3105 % 24 = 9,
    // which is "build".
    return QString::fromLatin1(kFallbackIcons[stableHash(label) % kFallbackIcons.size()]);
}

QRgb relationTypeColor(const QString &label, QRgb fallback)
{
    if (label.isEmpty())
        return fallback;
    if (const PresetLook *look = presetLook(label))
        return look->color;
    // Keywords affect the icon alone; a label that is not a preset gets this colour even when a
    // keyword matches.
    return kOwnTypeColor;
}

const RelationEdgeMap<QString> &relationEdgeLabels()
{
    // A function-local static, because the header's inline references call this during start-up.
    static const RelationEdgeMap<QString> map = [] {
        QList<std::pair<QString, QString>> entries;
        for (const RelationEdgeTypeInfo &info : RelationEdgeTypes::all())
            entries.append({info.wire, info.label});
        return RelationEdgeMap<QString>(entries);
    }();
    return map;
}

const RelationEdgeMap<QRgb> &relationEdgeColors()
{
    static const RelationEdgeMap<QRgb> map = [] {
        QList<std::pair<QString, QRgb>> entries;
        for (const RelationEdgeTypeInfo &info : RelationEdgeTypes::all())
            entries.append({info.wire, info.color});
        return RelationEdgeMap<QRgb>(entries);
    }();
    return map;
}

QRgb relationEdgeColor(const QString &kind)
{
    // Only wire values parse, so "朋友" gets the colour of an unknown kind. Pass a label through
    // relationEdgeKind first to get "friend" and its colour.
    const auto type = RelationEdgeTypes::tryParse(kind);
    return type ? RelationEdgeTypes::color(*type) : kUnknownKindColor;
}

QString relationEdgeLabel(const QString &kind)
{
    if (kind.isEmpty())
        return QStringLiteral("其他");
    const auto type = RelationEdgeTypes::tryParse(kind);
    return type ? RelationEdgeTypes::label(*type) : kind;
}

std::optional<QString> namedRelationEdgeKind(const QString &type)
{
    for (const RelationEdgeTypeInfo &info : RelationEdgeTypes::all()) {
        // An empty text needs no guard, as no row has an empty wire value or label.
        if (type == info.wire || type == info.label)
            return info.wire;
    }
    return std::nullopt;
}

QString relationEdgeKind(const QString &type)
{
    // Always yields a known wire value, but hides whether the text named one; use
    // namedRelationEdgeKind where that matters.
    return namedRelationEdgeKind(type).value_or(RelationEdgeTypes::wire(RelationEdgeType::other));
}
