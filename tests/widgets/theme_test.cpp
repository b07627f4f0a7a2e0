/*
 * Checks that the style roles, the application style sheet, the palette, the fonts and the tinted
 * icons agree with one another. Role tests walk the enum and look for a matching selector in the
 * sheet text. State tests install the application look, polish real widgets and read the resulting
 * colours back from their palettes. The walks by integer value rely on the enum being contiguous
 * from 0, which the test of role names verifies.
 */
#include "app/app_theme.h"
#include "screens/money/money_entry_styles.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include "support/app_look.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>

#include <iterator>

namespace {

TEST(Theme, StyleSheetHasEveryTokenResolved)
{
    const QString css = appStyleSheet();
    // Tokens are written with an @ in the sheet's source, so one left in the result marks a token
    // that was not replaced.
    EXPECT_FALSE(css.contains(QLatin1Char('@'))) << css.toStdString();
    EXPECT_TRUE(css.contains(palette::primary.css()));
    EXPECT_TRUE(css.contains(palette::inputFill.css()));
}

TEST(Theme, EveryScreenRoleHasARule)
{
    const QString css = appStyleSheet();
    QWidget widget;
    // Covers the enum from 0 up to and including DirectionButton; the next test takes the range
    // from DatePickerMonth to FlatCombo.
    for (int i = 0; i <= static_cast<int>(theme::Role::DirectionButton); ++i) {
        theme::setRole(&widget, static_cast<theme::Role>(i));
        const QString name = widget.property("role").toString();
        // Stops here on an empty name, since the search below would then look for a selector with
        // no role in it.
        ASSERT_FALSE(name.isEmpty()) << i;
        EXPECT_TRUE(css.contains(QStringLiteral("[role=\"%1\"]").arg(name))) << name.toStdString();
    }
}

TEST(Theme, EveryPickerAndFieldRoleHasARule)
{
    const QString css = appStyleSheet();
    QWidget widget;
    for (int i = static_cast<int>(theme::Role::DatePickerMonth); i <= static_cast<int>(theme::Role::FlatCombo); ++i) {
        theme::setRole(&widget, static_cast<theme::Role>(i));
        const QString name = widget.property("role").toString();
        ASSERT_FALSE(name.isEmpty()) << i;
        EXPECT_TRUE(css.contains(QStringLiteral("[role=\"%1\"]").arg(name))) << name.toStdString();
    }
}

// A role's name is its enumerator with a lower-case first letter, no two roles
// share one, and the sheet names no role that does not exist.
TEST(Theme, RoleNamesFollowTheEnum)
{
    // The role list macro expands once per role into an enumerator and its spelling, so LoginTab
    // gives the pair Role::LoginTab and "LoginTab". A role added to the list is tested without
    // touching this table.
    const struct {
        theme::Role role;
        const char *spelling;
    } roles[] = {
#define QUILLMOSS_ROLE_CASE(name) {theme::Role::name, #name},
        QUILLMOSS_STYLE_ROLES(QUILLMOSS_ROLE_CASE)
#undef QUILLMOSS_ROLE_CASE
    };
    ASSERT_EQ(std::size(roles), static_cast<size_t>(theme::kRoleCount));
    QSet<QString> names;
    QWidget widget;
    for (size_t i = 0; i < std::size(roles); ++i) {
        QString expected = QString::fromLatin1(roles[i].spelling);
        expected[0] = expected[0].toLower();
        // The value must equal the position in the list; the tests that cast a loop counter to a
        // role depend on it.
        EXPECT_EQ(static_cast<size_t>(roles[i].role), i) << roles[i].spelling;
        EXPECT_EQ(theme::roleName(roles[i].role), expected);
        theme::setRole(&widget, roles[i].role);
        EXPECT_EQ(widget.property("role").toString(), expected);
        names.insert(expected);
    }
    // A set drops duplicates, so its size matches the role count only when no two names are equal.
    EXPECT_EQ(names.size(), theme::kRoleCount);
    // Two names spelled out by hand, so the naming rule is also checked against text that the loop
    // above did not compute.
    EXPECT_EQ(theme::roleName(theme::Role::LoginTab), QStringLiteral("loginTab"));
    EXPECT_EQ(theme::roleName(theme::Role::FlatCombo), QStringLiteral("flatCombo"));

    const QString css = appStyleSheet();
    // Captures what stands between the quotes of a role selector: [role="loginTab"] yields
    // loginTab.
    const QRegularExpression selector(QStringLiteral("\\[role=\"([^\"]*)\"\\]"));
    QSet<QString> named;
    // The loop header has no increment because next() in the body advances the iterator.
    for (auto it = selector.globalMatch(css); it.hasNext();) {
        const QString name = it.next().captured(1);
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
        named.insert(name);
    }
    EXPECT_EQ(named, names);  // and every role has a rule
}

// The theme names no area: an area's role rules come from the app, and the
// look the widget tests install is the app's sheet itself.
TEST(Theme, TheAreasRulesComeFromTheApp)
{
    const QString loginTab = QStringLiteral("[role=\"%1\"]").arg(theme::roleName(theme::Role::LoginTab));
    // The theme's own sheet, given a null string for the app's rules, must not mention the role;
    // the app's sheet must.
    EXPECT_FALSE(theme::applicationStyleSheet(QString()).contains(loginTab));
    EXPECT_TRUE(appStyleSheet().contains(loginTab));
    const test::AppLook look;
    EXPECT_EQ(qApp->styleSheet(), appStyleSheet());
}

// A state change after the widget is shown re-polishes it: the sheet's rule
// for the new state takes over.
TEST(Theme, StyleStateSwitchesTheRule)
{
    const test::AppLook look;
    QPushButton tab(QStringLiteral("账号登录"));
    theme::setRole(&tab, theme::Role::LoginTab);
    theme::setStyleState(&tab, "selected", false);
    tab.show();
    tab.ensurePolished();
    EXPECT_EQ(tab.palette().color(QPalette::ButtonText), palette::textMuted.color());
    // Nothing polishes the button by hand from here on, so the palette can only change if
    // setStyleState itself applies the sheet again.
    theme::setStyleState(&tab, "selected", true);
    EXPECT_EQ(tab.palette().color(QPalette::ButtonText), palette::primary.color());
    // Going back shows that the earlier rule returns and the selected colour does not stick.
    theme::setStyleState(&tab, "selected", false);
    EXPECT_EQ(tab.palette().color(QPalette::ButtonText), palette::textMuted.color());
}

// States that pick a fill: the entry form's direction, the pomodoro's phase.
TEST(Theme, SheetStatesPickTheirFills)
{
    const test::AppLook look;
    // Each row is one widget to build and the two colours expected of it. The first two differ
    // only in the selected state, the next ones only in direction, so a rule that ignores either
    // one fails.
    const struct {
        theme::Role role;
        const char *direction;  // null: none
        const char *state;
        const char *value;
        QColor fill;
        QColor text;
    } cases[] = {
        {theme::Role::DirectionButton, "expense", "selected", "false", st::moneyForm.directionIdle,
         st::moneyForm.directionIdleText},
        {theme::Role::DirectionButton, "expense", "selected", "true", palette::expenseFill, palette::onPrimary},
        {theme::Role::DirectionButton, "income", "selected", "true", palette::incomeFill, palette::onPrimary},
        {theme::Role::DirectionButton, "transfer", "selected", "true", palette::primary, palette::onPrimary},
        {theme::Role::PomodoroMainButton, nullptr, "phase", "focus", palette::primary, palette::onPrimary},
        {theme::Role::PomodoroMainButton, nullptr, "phase", "break", palette::success, palette::onPrimary},
    };
    for (const auto &c : cases) {
        QPushButton button(QStringLiteral("支出"));
        theme::setRole(&button, c.role);
        // Set before the button is polished, because the sheet matches on property values at that
        // moment and a plain setProperty does not make it look again.
        if (c.direction)
            button.setProperty("direction", QString::fromLatin1(c.direction));
        // The state is passed as text here, while the test above passes a bool; the sheet compares
        // property values as strings, so "false" and false select the same rule.
        theme::setStyleState(&button, c.state, QString::fromLatin1(c.value));
        button.show();
        button.ensurePolished();
        EXPECT_EQ(button.palette().color(QPalette::Button), c.fill) << c.state << "=" << c.value;
        EXPECT_EQ(button.palette().color(QPalette::ButtonText), c.text) << c.state << "=" << c.value;
    }
}

TEST(Theme, TextColourHoldsUnderTheApplicationSheet)
{
    const test::AppLook look;
    QLabel label(QStringLiteral("提示"));
    theme::setTextColor(&label, palette::textHint);
    label.show();
    label.ensurePolished();
    // Checks each colour group, since a style sheet or a disabled state could otherwise replace
    // the colour in just one of them.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        EXPECT_EQ(label.palette().color(group, QPalette::WindowText), palette::textHint.color());
        EXPECT_EQ(label.palette().color(group, QPalette::Text), palette::textHint.color());
    }
}

// A state named like a declared property would set that property instead; such
// a name is refused loudly and nothing changes.
TEST(Theme, StyleStateRefusesPropertyNames)
{
#ifndef QT_NO_DEBUG
    GTEST_SKIP() << "a debug build asserts on a refused name";
#endif
    QPushButton button(QStringLiteral("保存"));
    button.setCheckable(true);
    theme::setRole(&button, theme::Role::LoginTab);
    // A fixed size set before the snapshot, so that size and width have definite values to compare
    // with afterwards.
    button.resize(120, 40);
    // The values to be kept. No variant is set, so its entry is an invalid QVariant and must still
    // be one after the calls.
    const QVariantMap before{{"enabled", button.isEnabled()},   {"checked", button.isChecked()},
                             {"size", button.size()},           {"width", button.width()},
                             {"role", button.property("role")}, {"variant", button.property("variant")}};
    // The first four are declared by Qt's widget classes; role and variant are not, yet they are
    // refused as well.
    for (const char *name : {"enabled", "checked", "size", "width", "role", "variant"}) {
        SCOPED_TRACE(name);
        // Created anew for each name, so the warnings counted below belong to this name alone.
        LogCapture log;
        theme::setStyleState(&button, name, false);
        // Tries a string after the bool, so both kinds of value must be refused, each with its own
        // warning: two in all.
        theme::setStyleState(&button, name, QStringLiteral("selected"));
        EXPECT_EQ(button.property(name), before.value(QLatin1String(name)));
        const QStringList warnings = log.linesStartingWith(QStringLiteral("theme::setStyleState:"));
        ASSERT_EQ(warnings.size(), 2);
        EXPECT_TRUE(warnings.first().contains(QLatin1String(name))) << warnings.first().toStdString();
    }
}

TEST(Theme, FontsPreferSimplifiedChineseFamilies)
{
    const QFont f = theme::font(15, QFont::Bold, 1.08);
    EXPECT_EQ(f.families(), QStringList({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei")}));
    // The third argument scales the size: 15 * 1.08 = 16.2, which becomes 16 whole pixels.
    EXPECT_EQ(f.pixelSize(), 16);
    EXPECT_EQ(f.weight(), QFont::Bold);
}

TEST(Theme, PaletteCarriesTheTokens)
{
    const QPalette pal = theme::applicationPalette();
    EXPECT_EQ(pal.color(QPalette::Window), palette::page.color());
    EXPECT_EQ(pal.color(QPalette::Highlight), palette::primary.color());
    EXPECT_EQ(pal.color(QPalette::Text), palette::text.color());
}

TEST(Icons, TintedGlyphsPaintOnlyInTheirColour)
{
    const QColor blue = palette::primary;
    const QImage image = icons::tinted(icons::glyph(icons::Icon::CheckCircle), blue, 24).toImage();
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Compares only fully opaque pixels; the smoothed edges of a glyph are partly
            // transparent, and their stored colour can be off by rounding.
            if (c.alpha() == 255) {
                ++painted;
                EXPECT_EQ(c.rgb(), blue.rgb());
            }
        }
    }
    // Without this count a blank image would pass, as the loop would have compared nothing.
    EXPECT_GT(painted, 100);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);  // corners stay clear
}

}  // namespace
