/*
 * Turns the money styles and palette tokens into style sheet text. moneyRules passes one rule list
 * through three helpers, each adding rules for its own widget roles, and returns the joined text.
 * A widget is reached by its type and role together, so it must carry the matching role for a rule
 * to apply.
 */
#include "screens/money/money_rules.h"

#include "screens/money/money_entry_styles.h"
#include "screens/money/money_styles.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/style_rules.h"

#include <utility>

namespace theme::rules {

namespace m = metrics;

namespace {

// The statement's search box and summary band.
void addStatementRules(RuleList &css)
{
    css.add(sel("QWidget", Role::SearchBox),
            QStringLiteral("background: %1; border-radius: %2;").arg(palette::searchFill.css(), px(m::radiusSmall)));
    css.add(sel("QWidget", Role::StatementSummary),
            QStringLiteral("background: %1; border-radius: %2;").arg(palette::statementBand.css(), px(m::radiusSmall)));
    // The field paints no background, so the fill of whatever holds it shows through.
    css.add(sel("QLineEdit", Role::BareField), QStringLiteral("background: transparent;"));
}

// The entry form: the category picker's rows and the direction switch.
void addEntryRules(RuleList &css)
{
    const theme::MoneyFormStyle &form = st::moneyForm;
    // The disabled state is named as well, so a disabled row keeps the same text colour as an
    // enabled one.
    css.add(sel("QPushButton", Role::CategoryRow) + QStringLiteral(", ")
                + sel("QPushButton", Role::CategoryRow, ":disabled"),
            QStringLiteral("color: %1;").arg(form.value.color.css()));
    css.add(sel("QPushButton", Role::CategoryRow),
            QStringLiteral("text-align: left; ") + padding(form.pickerRowPadding));
    css.add(sel("QLabel", Role::CategoryNoMatch),
            QStringLiteral("color: %1; padding: %2;").arg(form.placeholder.color.css(), px(form.noMatchPadding)));
    // The base look, with the idle colours; the rules after it replace only the fill and text
    // colour, so the missing border and the radius carry over.
    css.add(sel("QPushButton", Role::DirectionButton),
            QStringLiteral("background: %1; color: %2; border: none; border-radius: %3;")
                .arg(form.directionIdle.css(), form.directionIdleText.css(), px(form.directionRadius)));
    const std::pair<const char *, ColorToken> directions[] = {
        {"expense", palette::expenseFill}, {"income", palette::incomeFill}, {"transfer", palette::primary}};
    // Makes one rule per direction, each asking for selected to be true and direction to match. A
    // selected "income" button gets incomeFill; an unselected one, or one with a direction outside
    // the table, stays idle. The extra conditions make these rules more specific than the base
    // rule, so they win over it.
    for (const auto &[direction, fill] : directions) {
        css.add(sel("QPushButton", Role::DirectionButton, "[selected=\"true\"]")
                    + state("direction", QLatin1String(direction)),
                QStringLiteral("background: %1; color: %2;").arg(fill.css(), palette::onPrimary.css()));
    }
}

// The time range selector: its box, the chips and the preset list.
void addPeriodRules(RuleList &css)
{
    const theme::TimeRangeSelectorStyle &period = st::timeRangeSelector;
    css.add(sel("QFrame", Role::PeriodBox),
            QStringLiteral("background: %1; border: %2 solid %3; border-radius: %4;")
                .arg(period.background.css(), px(period.borderWidth), period.border.css(), px(period.radius)));
    // A chip keeps its fill when hovered or pressed.
    css.add(sel("QPushButton", Role::PeriodChip),
            QStringLiteral("border: none; border-radius: %1; padding: %2 %3; background: %4; color: %5;")
                .arg(px(period.chipRadius), px(period.chipPaddingY), px(period.chipPaddingX), period.chipFill.css(),
                     period.chip.color.css()));
    // A disabled chip loses its fill and shows the box behind it; border, radius and padding still
    // come from the rule above.
    css.add(sel("QPushButton", Role::PeriodChip, ":disabled"),
            QStringLiteral("background: transparent; color: %1;").arg(period.chipInactiveText.css()));
    // The box is the field: the list sits in it without a frame of its own.
    css.add(sel("QComboBox", Role::PeriodPresets),
            QStringLiteral("border: none; background: transparent; min-height: 0; padding: 0 %1;")
                .arg(px(period.presetPaddingX)));
}

}  // namespace

QString moneyRules()
{
    // The three groups style different roles, so their order here does not matter.
    RuleList css;
    addStatementRules(css);
    addEntryRules(css);
    addPeriodRules(css);
    return css.text();
}

}  // namespace theme::rules
