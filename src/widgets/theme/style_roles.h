#pragma once

#include <QString>

class QColor;
class QWidget;

namespace theme {

// Screen looks held by the application style sheet: a screen names the role of
// a widget, the sheet's rule (built from the palette and the style records)
// draws it. Widgets outside the sheet (tests without it) keep Qt's own look.
enum class Role {
    Page,  // page-coloured screen background
    Surface,  // surface-coloured band or screen
    Card,  // surface card with a hairline border
    FlatCard,  // surface card without a border
    ProfileHeader,  // surface band with a divider below
    InsightBox,  // tinted box in the state "tone"
    Divider,  // hairline fill
    SearchBox,  // search-filled rounded box around a bare field
    StatementSummary,  // the statement's summary band
    BareField,  // line edit without its own fill
    ListSearch,  // the people list's search field
    TaskSearch,  // the task list's search field
    OutlinedField,  // white field with a hint-coloured outline
    ClearScroll,  // scroll area whose content shows what is behind it
    LoginCard,
    LogoDisc,
    LoginTabs,
    LoginTab,  // one tab of the sign-in switch, state "selected"
    LoginCodeButton,
    Notice,  // the yellow notice box
    ProfileCodeButton,
    PasswordCodeButton,
    StrengthSegment,  // state "level": off, empty, weak, medium, strong
    PrimaryTextButton,  // text button in primary, disabled too
    SecondaryTextButton,  // text button in the secondary text colour
    QuietTextButton,  // the same, with hover and press tints of that colour
    SignOutButton,
    CurrentChip,
    AvatarBadge,
    AvatarBusyBadge,
    TodayCard,
    TodayStripe,  // state "quadrant": the quadrant's key
    TodayFade,
    TodayHeaderButton,
    PomodoroButton,
    SummaryTab,  // state "selected"
    RelationChip,  // a checkable chip tinted when checked in its relation colour, state "tone"
    BannerButton,  // the offline banner's low text button
    // The shared sheets and the guide's bubble.
    PomodoroMainButton,  // state "phase": focus, break
    PomodoroSideButton,  // round tonal icon button beside it
    GuideSkipButton,
    GuideNextButton,
    CategoryRow,  // flat, left-aligned row of the category picker
    CategoryNoMatch,
    DirectionButton,  // the entry form's direction, states "direction" and "selected"

    // Pickers and fields of the shared widgets.
    DatePickerMonth,  // the date picker's month switch
    TimeDigit,  // a digit field of the time picker, state "focused"
    PeriodBox,  // the period chooser's bordered box
    PeriodChip,  // a date chip of the period chooser
    PeriodPresets,  // the period chooser's preset list, frameless inside the box
    FormField,  // TextFormField's outlined line edit
    FieldError,  // TextFormField's message under the field
    FlatCombo,  // TypeField's list, frameless inside the field's frame
};

void setRole(QWidget *widget, Role role);

// Sets a state the role's rules read and re-polishes the widget, so a change
// after it is shown takes effect. The name is a dynamic property of its own: a
// name the widget declares as a property (size, enabled …), "role" or
// "variant" is refused with a warning (an assertion in debug builds).
void setStyleState(QWidget *widget, const char *name, const QString &value);
void setStyleState(QWidget *widget, const char *name, bool on);

// The "tone" state value that names a colour of the palette.
QString toneOf(const QColor &color);

// A text colour through the widget's palette, in every colour group and in the
// roles a label paints with under any parent (a button's included).
void setTextColor(QWidget *widget, const QColor &color);

}  // namespace theme
