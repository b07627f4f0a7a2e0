/*
 * Fills style sheet templates with sizes and colours from the default records in `st` and joins
 * them into the text for the shared widgets. sharedWidgetRules() owns the RuleList, adds the
 * banner button's rule itself and then lends the list by reference to the picker and field
 * helpers, so the rules come out in call order. Selectors pair a widget class with a Role, so a
 * widget needs both the class (or a subclass) and the role to match.
 */
#include "widgets/date_picker_style.h"
#include "widgets/field_combo_box_style.h"
#include "widgets/offline_banner_style.h"
#include "widgets/text_form_field_style.h"
#include "widgets/theme/style_rules.h"
#include "widgets/time_picker_style.h"
#include "widgets/type_field_style.h"

namespace theme::rules {

namespace {

// Rules for a resting look come before those for its states; a state rule names only what changes
// and inherits the rest.
void addPickerRules(RuleList &css)
{
    const theme::DatePickerStyle &date = st::datePicker;
    // QMargins is built left, top, right, bottom, while the sheet wants top, right, bottom, left:
    // {4, 8, 4, 8} becomes `8px 4px 8px 4px`.
    css.add(sel("QToolButton", Role::DatePickerMonth),
            QStringLiteral("border: none; background: transparent; padding: %1 %2 %3 %4; border-radius: %5;")
                .arg(px(date.monthPadding.top()), px(date.monthPadding.right()), px(date.monthPadding.bottom()),
                     px(date.monthPadding.left()), px(date.monthRadius)));
    css.add(sel("QToolButton", Role::DatePickerMonth, ":hover"),
            QStringLiteral("background: %1;").arg(date.hover.css(date.hoverOpacity)));

    // Without the focus the focus border is clear, so the field keeps its size when it takes the focus.
    const theme::TimePickerStyle &time = st::timePicker;
    // %2 stands twice, so one colour paints both plain and selected digits; with the clear
    // selection background a selection does not show.
    css.add(sel("QSpinBox", Role::TimeDigit),
            QStringLiteral("background: %1; color: %2; border: %3 solid transparent; border-radius: %4; padding: 0;"
                           " min-height: 0; selection-background-color: transparent; selection-color: %2;")
                .arg(time.fieldFill.css(), time.digits.color.css(), px(time.focusBorderWidth), px(time.fieldRadius)));
    // Matches a dynamic property, not Qt's `:focus`, so the widget must be re-polished after a
    // change, as setStyleState() does.
    css.add(sel("QSpinBox", Role::TimeDigit, "[focused=\"true\"]"),
            QStringLiteral("background: %1; color: %2; border-color: %3; selection-color: %2;")
                .arg(time.focusFill.css(), time.focusText.css(), time.focusBorder.css()));
}

void addFieldRules(RuleList &css)
{
    const theme::TextFormFieldStyle &field = st::textFormField;
    css.add(sel("QLineEdit", Role::FormField),
            QStringLiteral("background: %1; border: %2 solid %3; border-radius: %4; padding: 0 %5; font-size: %6;"
                           " color: %7;")
                .arg(field.fill.css(), px(field.borderWidth), field.border.css(), px(field.radius), px(field.paddingX),
                     px(field.textSize), field.text.css()));
    // The same border width as at rest keeps the text from shifting on focus.
    css.add(sel("QLineEdit", Role::FormField, ":focus"),
            QStringLiteral("border: %1 solid %2;").arg(px(field.borderWidth), field.focusBorder.css()));
    css.add(sel("QLabel", Role::FieldError), QStringLiteral("padding-left: %1;").arg(px(field.errorIndent)));

    // The arrow's room is kept clear; FieldComboBox draws the arrow in it.
    css.add(sel("QComboBox", Role::FieldCombo, "::drop-down"),
            QStringLiteral("subcontrol-origin: padding; subcontrol-position: center right; width: %1; border: none;"
                           " background: transparent;")
                .arg(px(st::fieldComboBox.arrowBox)));

    const theme::TypeFieldStyle &type = st::typeField;
    // With no border or padding, the minimum content height is the combo's whole minimum height.
    css.add(sel("QComboBox", Role::FlatCombo),
            QStringLiteral("background: transparent; border: none; padding: 0; min-height: %1;")
                .arg(px(type.comboMinHeight)));
}

}  // namespace

// The shared widgets' rules, built from their default records. These widgets
// take no record of a caller's, so a rule and its widget read the same one.
QString sharedWidgetRules()
{
    RuleList css;
    const theme::OfflineBannerStyle &banner = st::offlineBanner;
    css.add(sel("QPushButton", Role::BannerButton),
            QStringLiteral("min-height: %1; padding: 0 %2;").arg(px(banner.buttonHeight), px(banner.buttonPaddingX)));
    addPickerRules(css);
    addFieldRules(css);
    return css.text();
}

}  // namespace theme::rules
