/*
 * Builds the style sheet text for the sign-in page and the account pages from the style records
 * and the palette. Widgets are matched by type and role, and some also by a state or a property
 * value. Both public functions fill a RuleList and return its text; accountRules() does so through
 * one helper per group of pages. A base rule states the full look, and the state rules after it
 * name only what differs, so changing a base rule also changes its states.
 */
#include "screens/me/account_rules.h"

#include "screens/me/account_styles.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/style_rules.h"

#include <utility>

namespace theme::rules {

namespace m = metrics;

namespace {

// The profile form's outlined fields, its code button and its text buttons.
void addEditProfileRules(RuleList &css)
{
    const theme::EditProfileScreenStyle &edit = st::editProfileScreen;
    for (const char *type : {"QLineEdit", "QPlainTextEdit"}) {
        // The top and left paddings stand for both sides of their axis, so fieldPadding has to
        // stay symmetric: {10, 6, 10, 6} gives 6 above and below and 10 at the sides.
        css.add(sel(type, Role::OutlinedField),
                QStringLiteral("background: %1; border: %2 solid %3; border-radius: %4; padding: %5 %6; color: %7;")
                    .arg(palette::surface.css(), px(edit.fieldBorder), palette::textHint.css(), px(edit.fieldRadius),
                         px(edit.fieldPadding.top()), px(edit.fieldPadding.left()), edit.field.color.css()));
        // The border keeps its width and changes only its colour, so the text does not shift when
        // the field gains focus.
        css.add(sel(type, Role::OutlinedField, ":focus"),
                QStringLiteral("border: %1 solid %2;").arg(px(edit.fieldBorder), palette::primary.css()));
    }
    // The general field minimum is for fields without vertical padding: an
    // outlined field states its own, or padding and border would come on top.
    const auto fieldInner = [&edit](int height) {
        // A style sheet's min-height measures the content alone, so border and padding are taken
        // off the wanted outer height. A field of 56 gives 56 - 2 - 6 - 6 = 42, and the code field
        // of 52 gives 38.
        return px(height - 2 * edit.fieldBorder - edit.fieldPadding.top() - edit.fieldPadding.bottom());
    };
    css.add(sel("QLineEdit", Role::OutlinedField), QStringLiteral("min-height: %1;").arg(fieldInner(edit.fieldHeight)));
    // The extra property makes this selector more specific than the one above, so a code field
    // gets its own height and keeps the rest of the outlined look.
    css.add(sel("QLineEdit", Role::OutlinedField, "[sizing=\"code\"]"),
            QStringLiteral("min-height: %1;").arg(fieldInner(edit.codeHeight)));
    css.add(sel("QPushButton", Role::ProfileCodeButton),
            QStringLiteral("background: %1; color: %2; border: none; border-radius: %3;")
                .arg(palette::primary.css(), edit.codeButtonText.color.css(), px(edit.codeButtonRadius)));
    css.add(sel("QPushButton", Role::ProfileCodeButton, ":disabled"),
            QStringLiteral("background: %1;").arg(palette::greyLight.css()));
}

void addPasswordRules(RuleList &css)
{
    const theme::ChangePasswordScreenStyle &password = st::changePasswordScreen;
    // The button stands inside the code field, so it has no fill, border or padding of its own and
    // shows only its text.
    css.add(sel("QPushButton", Role::PasswordCodeButton),
            QStringLiteral("background: transparent; color: %1; border: none; padding: 0; min-width: 0;")
                .arg(password.codeButtonText.color.css()));
    css.add(sel("QPushButton", Role::PasswordCodeButton, ":disabled"),
            QStringLiteral("color: %1;").arg(palette::textHint.css()));
    // A segment whose level matches none of the names below stays unpainted.
    css.add(sel("QWidget", Role::StrengthSegment), QStringLiteral("background: transparent;"));
    // These names must equal the values set in the segment's level property. Qt does not
    // re-evaluate such selectors by itself when a property changes, so the widget has to be
    // polished again after a new level.
    const std::pair<const char *, ColorToken> levels[] = {{"empty", palette::greyLight},
                                                          {"weak", palette::error},
                                                          {"medium", palette::amber},
                                                          {"strong", palette::success}};
    for (const auto &[level, color] : levels) {
        css.add(sel("QWidget", Role::StrengthSegment) + state("level", QLatin1String(level)),
                QStringLiteral("background: %1; border-radius: %2;").arg(color.css(), px(password.segmentRadius)));
    }
}

// Text buttons in another colour keep it in every state.
void addTextButtonRules(RuleList &css)
{
    // The disabled form is named outright because a pseudo-state makes a selector more specific;
    // the plain one alone could lose to a disabled rule set elsewhere.
    css.add(sel("QPushButton", Role::PrimaryTextButton) + QStringLiteral(", ")
                + sel("QPushButton", Role::PrimaryTextButton, ":disabled"),
            QStringLiteral("color: %1;").arg(palette::primary.css()));
    css.add(sel("QPushButton", Role::SecondaryTextButton) + QStringLiteral(", ")
                + sel("QPushButton", Role::SecondaryTextButton, ":disabled"),
            QStringLiteral("color: %1;").arg(palette::textSecondary.css()));
}

// The profile page's sign-out button, the devices sheet and the avatar page.
void addProfileRules(RuleList &css)
{
    const theme::ProfileScreenStyle &me = st::profileScreen;
    // One error colour serves the whole button: full for the text, half for the border, and 0.05
    // and 0.1 as the hover and pressed fills.
    css.add(sel("QPushButton", Role::SignOutButton),
            QStringLiteral("background: transparent; color: %1; border: %2 solid %3; border-radius: %4;")
                .arg(palette::error.css(), px(m::hairline), palette::error.css(0.5), px(me.signOutRadius)));
    css.add(sel("QPushButton", Role::SignOutButton, ":hover"),
            QStringLiteral("background: %1;").arg(palette::error.css(0.05)));
    // Has to follow the hover rule: a button pressed with the mouse is normally hovered too, and
    // between equally specific rules the later one wins.
    css.add(sel("QPushButton", Role::SignOutButton, ":pressed"),
            QStringLiteral("background: %1;").arg(palette::error.css(0.1)));
    const theme::DevicesSheetStyle &devices = st::devicesSheet;
    // As with the outlined fields, top and left stand for both sides, here 1 and 6.
    css.add(sel("QLabel", Role::CurrentChip),
            QStringLiteral("color: %1; background: %2; border-radius: %3; padding: %4 %5;")
                .arg(palette::primary.css(), palette::primary.css(0.1), px(devices.chipRadius),
                     px(devices.chipPadding.top()), px(devices.chipPadding.left())));
    const theme::EditAvatarScreenStyle &avatar = st::editAvatarScreen;
    // Half the badge's size as radius makes it round: 36 gives 18. The busy badge below uses the
    // same radius so that both have one shape.
    css.add(sel("QToolButton", Role::AvatarBadge),
            QStringLiteral("background: %1; border: %2 solid %3; border-radius: %4;")
                .arg(palette::primary.css(), px(avatar.badgeBorder), palette::surface.css(), px(avatar.badge / 2)));
    css.add(sel("QWidget", Role::AvatarBusyBadge),
            QStringLiteral("background: %1; border-radius: %2;").arg(palette::text.css(0.8), px(avatar.badge / 2)));
}

}  // namespace

// Separate from accountRules(), so the sign-in page's roles can be changed without touching the
// other account pages.
QString signInRules()
{
    RuleList css;
    const theme::LoginScreenStyle &login = st::loginScreen;
    css.add(sel("QWidget", Role::LoginCard),
            QStringLiteral("background: %1; border-radius: %2;").arg(palette::surface.css(), px(login.cardRadius)));
    css.add(
        sel("QWidget", Role::LogoDisc),
        QStringLiteral("background: %1; border-radius: %2;").arg(palette::primaryTint.css(), px(login.logoDisc / 2)));
    css.add(sel("QWidget", Role::LoginTabs),
            QStringLiteral("background: %1; border-radius: %2;").arg(palette::primaryTint.css(), px(login.tabsRadius)));
    css.add(sel("QPushButton", Role::LoginTab),
            QStringLiteral("background: transparent; color: %1; border: none; border-radius: %2;")
                .arg(palette::textMuted.css(), px(login.tabRadius)));
    // Matches a selected property that reads as true. Only fill and text colour change; the
    // missing border and the radius come from the base tab rule.
    css.add(sel("QPushButton", Role::LoginTab, "[selected=\"true\"]"),
            QStringLiteral("background: %1; color: %2;").arg(palette::surface.css(), palette::primary.css()));
    css.add(sel("QPushButton", Role::LoginCodeButton),
            QStringLiteral("background: %1; color: %2; border: none; border-radius: %3;")
                .arg(palette::primary.css(), login.codeButtonText.color.css(), px(login.codeButtonRadius)));
    // Disabled, this button keeps a half-transparent primary fill, while the profile's code button
    // turns grey.
    css.add(sel("QPushButton", Role::LoginCodeButton, ":disabled"),
            QStringLiteral("background: %1;").arg(palette::primary.css(0.5)));
    const theme::DebugCodeNoticeStyle &notice = st::debugCodeNotice;
    css.add(sel("QWidget", Role::Notice),
            QStringLiteral("background: %1; border: %2 solid %3; border-radius: %4;")
                .arg(palette::noticeFill.css(), px(notice.border), palette::noticeBorder.css(), px(notice.radius)));
    return css.text();
}

QString accountRules()
{
    RuleList css;
    // The four helpers style different roles, so their order does not matter; the order of rules
    // inside each one does.
    addEditProfileRules(css);
    addPasswordRules(css);
    addTextButtonRules(css);
    addProfileRules(css);
    return css.text();
}

}  // namespace theme::rules
