#pragma once

#include <QString>

class QColor;
class QWidget;

namespace theme {

// Screen looks held by the application style sheet: a screen names the role of
// a widget, the sheet's rule (built from the palette and the style records)
// draws it. Widgets outside the sheet (tests without it) keep Qt's own look.
//
// Every role once, in one list: the enum and the name the sheet's selectors
// match (`[role="name"]`, the enumerator with a lower-case first letter) both
// come from it, so a role and its name cannot drift apart.
#define QUILLMOSS_STYLE_ROLES(X)                                                                                       \
    X(Page) /* page-coloured screen background */                                                                      \
    X(Surface) /* surface-coloured band or screen */                                                                   \
    X(Card) /* surface card with a hairline border */                                                                  \
    X(FlatCard) /* surface card without a border */                                                                    \
    X(ProfileHeader) /* surface band with a divider below */                                                           \
    X(InsightBox) /* tinted box in the state "tone" */                                                                 \
    X(Divider) /* hairline fill */                                                                                     \
    X(SearchBox) /* search-filled rounded box around a bare field */                                                   \
    X(StatementSummary) /* the statement's summary band */                                                             \
    X(BareField) /* line edit without its own fill */                                                                  \
    X(ListSearch) /* the people list's search field */                                                                 \
    X(TaskSearch) /* the task list's search field */                                                                   \
    X(OutlinedField) /* white field with a hint-coloured outline */                                                    \
    X(ClearScroll) /* scroll area whose content shows what is behind it */                                             \
    X(LoginCard)                                                                                                       \
    X(LogoDisc)                                                                                                        \
    X(LoginTabs)                                                                                                       \
    X(LoginTab) /* one tab of the sign-in switch, state "selected" */                                                  \
    X(LoginCodeButton)                                                                                                 \
    X(Notice) /* the yellow notice box */                                                                              \
    X(ProfileCodeButton)                                                                                               \
    X(PasswordCodeButton)                                                                                              \
    X(StrengthSegment) /* state "level": off, empty, weak, medium, strong */                                           \
    X(PrimaryTextButton) /* text button in primary, disabled too */                                                    \
    X(SecondaryTextButton) /* text button in the secondary text colour */                                              \
    X(QuietTextButton) /* the same, with hover and press tints of that colour */                                       \
    X(SignOutButton)                                                                                                   \
    X(CurrentChip)                                                                                                     \
    X(AvatarBadge)                                                                                                     \
    X(AvatarBusyBadge)                                                                                                 \
    X(TodayCard)                                                                                                       \
    X(TodayStripe) /* state "quadrant": the quadrant's key */                                                          \
    X(TodayFade)                                                                                                       \
    X(TodayHeaderButton)                                                                                               \
    X(PomodoroButton)                                                                                                  \
    X(SummaryTab) /* state "selected" */                                                                               \
    X(BannerButton) /* the offline banner's low text button */                                                         \
    /* The shared sheets and the guide's bubble. */                                                                    \
    X(PomodoroMainButton) /* state "phase": focus, break */                                                            \
    X(PomodoroSideButton) /* round tonal icon button beside it */                                                      \
    X(GuideSkipButton)                                                                                                 \
    X(GuideNextButton)                                                                                                 \
    X(CategoryRow) /* flat, left-aligned row of the category picker */                                                 \
    X(CategoryNoMatch)                                                                                                 \
    X(DirectionButton) /* the entry form's direction, states "direction" and "selected" */                             \
    /* Pickers and fields of the shared widgets. */                                                                    \
    X(DatePickerMonth) /* the date picker's month switch */                                                            \
    X(TimeDigit) /* a digit field of the time picker, state "focused" */                                               \
    X(PeriodBox) /* the period chooser's bordered box */                                                               \
    X(PeriodChip) /* a date chip of the period chooser */                                                              \
    X(PeriodPresets) /* the period chooser's preset list, frameless inside the box */                                  \
    X(FormField) /* TextFormField's outlined line edit */                                                              \
    X(FieldError) /* TextFormField's message under the field */                                                        \
    X(FlatCombo) /* TypeField's list, frameless inside the field's frame */                                            \
    X(FieldCombo) /* FieldComboBox: a drop-down in the field frame, its arrow inside the frame */

enum class Role {
#define QUILLMOSS_ROLE_ENUMERATOR(name) name,
    QUILLMOSS_STYLE_ROLES(QUILLMOSS_ROLE_ENUMERATOR)
#undef QUILLMOSS_ROLE_ENUMERATOR
};

#define QUILLMOSS_ROLE_ONE(name) +1
inline constexpr int kRoleCount = 0 QUILLMOSS_STYLE_ROLES(QUILLMOSS_ROLE_ONE);
#undef QUILLMOSS_ROLE_ONE

// The name a role's selectors match.
QString roleName(Role role);

void setRole(QWidget *widget, Role role);

// Sets a state the role's rules read and re-polishes the widget, so a change
// after it is shown takes effect. The name is a dynamic property of its own: a
// name the widget declares as a property (size, enabled …), "role" or
// "variant" is refused with a warning (an assertion in debug builds).
void setStyleState(QWidget *widget, const char *name, const QString &value);
void setStyleState(QWidget *widget, const char *name, bool on);

// A text colour through the widget's palette, in every colour group and in the
// roles a label paints with under any parent (a button's included).
void setTextColor(QWidget *widget, const QColor &color);

}  // namespace theme
