/*
 * Assembles the style sheet text for the people area: each helper appends its rules to one shared
 * list, which is then turned into a string. Sizes come from the style records and colours from the
 * palette, so changes to the look belong there.
 */
#include "screens/people/people_rules.h"

#include "screens/people/people_styles.h"
#include "screens/people/person_list_styles.h"
#include "widgets/theme/style_rules.h"

#include <QColor>

#include <utility>

namespace theme::rules {

namespace {

void addProfileRules(RuleList &css)
{
    const theme::PersonProfileScreenStyle &profile = st::personProfileScreen;
    css.add(sel("QWidget", Role::ProfileHeader),
            QStringLiteral("background: %1; border-bottom: %2 solid %3;")
                .arg(palette::surface.css(), px(profile.headerBorder), palette::divider.css()));
    // One rule per tone, matched through the widget's "tone" value; a value not listed here gets
    // none of these rules. For "amber" that is an amber fill at 0.08 opacity inside a border of 1
    // at 0.22, with a radius of 12.
    const std::pair<const char *, ColorToken> insightTones[] = {{"amber", palette::amber},
                                                                {"coral", palette::coral},
                                                                {"primary", palette::primary},
                                                                {"success", palette::success}};
    for (const auto &[tone, color] : insightTones) {
        css.add(sel("QWidget", Role::InsightBox) + state("tone", QLatin1String(tone)),
                QStringLiteral("background: %1; border: %2 solid %3; border-radius: %4;")
                    .arg(color.css(0.08), px(profile.insightBorder), color.css(0.22), px(profile.insightRadius)));
    }
}

void addListRules(RuleList &css)
{
    // Style sheet heights measure the content without the border, so both borders are subtracted:
    // a height of 40 with a border of 1 would give 38. Equal minimum and maximum fix the height.
    const theme::PersonListStyle &people = st::personList;
    css.add(sel("QLineEdit", Role::ListSearch),
            QStringLiteral("background: %1; border: %2 solid %3; border-radius: %4; padding: 0 %5;"
                           " min-height: %6; max-height: %6; color: %7;")
                .arg(palette::searchFill.css(), px(people.searchBorder), palette::inputBorder.css(),
                     px(people.searchRadius), px(people.searchPaddingX),
                     px(people.searchHeight - 2 * people.searchBorder), people.search.color.css()));
    // Focus changes only the border's colour; keeping its width stops the text from shifting.
    css.add(sel("QLineEdit", Role::ListSearch, ":focus"),
            QStringLiteral("border: %1 solid %2;").arg(px(people.searchBorder), palette::primary.css()));
}

}  // namespace

QString peopleRules()
{
    RuleList css;
    addProfileRules(css);
    addListRules(css);
    return css.text();
}

}  // namespace theme::rules
