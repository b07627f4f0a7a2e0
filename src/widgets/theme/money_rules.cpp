/*
 * Builds the style sheet text for the statement's search box and summary band and for the entry
 * form's category rows and direction switch. One local RuleList passes by reference through two
 * helpers, which append selector and declaration pairs, and its text is then returned. Colours and
 * sizes come from the palette, the metrics and the shared form style.
 */
#include "widgets/theme/metrics.h"
#include "widgets/theme/money_entry_styles.h"
#include "widgets/theme/style_rules.h"

#include <utility>

namespace theme::rules {

namespace p = palette;
namespace m = metrics;

namespace {

// The statement's search box and summary band.
void addStatementRules(RuleList &css)
{
    css.add(sel("QWidget", Role::SearchBox),
            QStringLiteral("background: %1; border-radius: %2;").arg(p::searchFill.css(), px(m::radiusSmall)));
    css.add(sel("QWidget", Role::StatementSummary),
            QStringLiteral("background: %1; border-radius: %2;").arg(p::statementBand.css(), px(m::radiusSmall)));
    css.add(sel("QLineEdit", Role::BareField), QStringLiteral("background: transparent;"));
}

// The entry form: the category picker's rows and the direction switch.
void addEntryRules(RuleList &css)
{
    const theme::MoneyFormStyle &form = st::moneyForm;
    // Listing the :disabled state beside the plain selector gives a disabled row the same value
    // colour as an enabled one.
    css.add(sel("QPushButton", Role::CategoryRow) + QStringLiteral(", ")
                + sel("QPushButton", Role::CategoryRow, ":disabled"),
            QStringLiteral("color: %1;").arg(form.value.color.css()));
    css.add(sel("QPushButton", Role::CategoryRow),
            QStringLiteral("text-align: left; ") + padding(form.pickerRowPadding));
    css.add(sel("QLabel", Role::CategoryNoMatch),
            QStringLiteral("color: %1; padding: %2;").arg(form.placeholder.color.css(), px(form.noMatchPadding)));
    css.add(sel("QPushButton", Role::DirectionButton),
            QStringLiteral("background: %1; color: %2; border: none; border-radius: %3;")
                .arg(form.directionIdle.css(), form.directionIdleText.css(), px(form.directionRadius)));
    // Pairs a value of the widget's "direction" property with the fill shown while that button is
    // selected; the strings must match what the widget sets.
    const std::pair<const char *, ColorToken> directions[] = {
        {"expense", p::expenseFill}, {"income", p::incomeFill}, {"transfer", p::primary}};
    for (const auto &[direction, fill] : directions) {
        // Sets only background and text colour, so the border and radius still come from the idle
        // rule above. For "transfer" the fill 0xFF4A90D9 is written as rgba(74,144,217,255).
        css.add(sel("QPushButton", Role::DirectionButton, "[selected=\"true\"]")
                    + state("direction", QLatin1String(direction)),
                QStringLiteral("background: %1; color: %2;").arg(fill.css(), p::onPrimary.css()));
    }
}

}  // namespace

QString moneyRules()
{
    RuleList css;
    addStatementRules(css);
    addEntryRules(css);
    return css.text();
}

}  // namespace theme::rules
