/*
 * Turns a relation type into one of the drawn icons in two steps: relationTypeIcon() gives an icon
 * name for the type, and a fixed table maps that name to a glyph. Several names share a glyph, so
 * different types can look alike apart from their colour.
 */
#include "screens/people/relation_type_glyph.h"

#include "models/relation_types.h"
#include "widgets/theme/icons.h"

#include <QHash>

QIcon relationTypeGlyph(const QString &relationType)
{
    using icons::Icon;
    // Built on the first call and kept for later ones. The keys have to match the strings
    // relationTypeIcon() returns, since an unmatched name falls through to the default.
    static const QHash<QString, Icon> drawn{
        {QStringLiteral("contacts"), Icon::Person},
        {QStringLiteral("person"), Icon::Person},
        {QStringLiteral("diversity_3"), Icon::People},
        {QStringLiteral("family_restroom"), Icon::People},
        {QStringLiteral("people"), Icon::People},
        {QStringLiteral("school"), Icon::Badge},
        {QStringLiteral("menu_book"), Icon::Article},
        {QStringLiteral("work"), Icon::Work},
        {QStringLiteral("work_outline"), Icon::Work},
        {QStringLiteral("business_center"), Icon::Work},
        {QStringLiteral("handshake"), Icon::Handshake},
        {QStringLiteral("keyboard_control"), Icon::GridView},
        {QStringLiteral("receipt_long"), Icon::Receipt},
        {QStringLiteral("savings"), Icon::Wallet},
        {QStringLiteral("account_balance_wallet"), Icon::Wallet},
        {QStringLiteral("account_balance"), Icon::Business},
        {QStringLiteral("storefront"), Icon::Business},
        {QStringLiteral("factory"), Icon::Business},
        {QStringLiteral("home_work"), Icon::Business},
        {QStringLiteral("holiday_village"), Icon::Business},
        {QStringLiteral("star"), Icon::Star},
        {QStringLiteral("favorite"), Icon::FavoriteBorder},
        {QStringLiteral("bolt"), Icon::Bolt},
        {QStringLiteral("public"), Icon::Globe},
        {QStringLiteral("shield"), Icon::Shield},
        {QStringLiteral("verified_user"), Icon::Shield},
        {QStringLiteral("pets"), Icon::Pets},
        {QStringLiteral("bookmark"), Icon::Label},
    };
    // A type whose icon name is "savings" gets Wallet; a name missing from the table gets People.
    return icons::glyph(drawn.value(relationTypeIcon(relationType), Icon::People));
}
