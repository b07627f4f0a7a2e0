#include "widgets/theme/theme.h"

#include "widgets/shown_text.h"
#include "widgets/theme/account_styles.h"
#include "widgets/theme/list_styles.h"
#include "widgets/theme/money_entry_styles.h"
#include "widgets/theme/money_styles.h"
#include "widgets/theme/people_styles.h"
#include "widgets/theme/pomodoro_styles.h"
#include "widgets/theme/screen_styles.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/summary_styles.h"
#include "widgets/theme/task_list_styles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <iterator>

namespace theme {

namespace p = palette;
namespace m = metrics;

QStringList fontFamilies()
{
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei")};
}

QFont font(int pixelSize, QFont::Weight weight, qreal scale)
{
    QFont f;
    f.setFamilies(fontFamilies());
    f.setPixelSize(qMax(1, qRound(pixelSize * scale)));
    f.setWeight(weight);
    return f;
}

QFont font(const TextStyle &style, qreal scale)
{
    return font(style.pixelSize, style.weight, scale);
}

QString spacedText(const QString &plainText, int fontPixels, qreal factor)
{
    // pre-wrap keeps the text's own line breaks and runs of spaces.
    return QStringLiteral("<div style=\"line-height:%1px; white-space:pre-wrap\">%2</div>")
        .arg(qRound(fontPixels * factor))
        .arg(ui::shownText(plainText).toHtmlEscaped());
}

QPalette applicationPalette()
{
    QPalette pal;
    auto set = [&pal](QPalette::ColorRole role, const QColor &c) { pal.setColor(QPalette::All, role, c); };
    set(QPalette::Window, p::page);
    set(QPalette::WindowText, p::text);
    set(QPalette::Base, p::surface);
    set(QPalette::AlternateBase, p::inputFill);
    set(QPalette::Text, p::text);
    set(QPalette::PlaceholderText, p::textHint);
    set(QPalette::Button, p::surface);
    set(QPalette::ButtonText, p::text);
    set(QPalette::BrightText, p::onPrimary);
    set(QPalette::Highlight, p::primary);
    set(QPalette::HighlightedText, p::onPrimary);
    set(QPalette::Link, p::primary);
    set(QPalette::LinkVisited, p::primaryDark);
    set(QPalette::ToolTipBase, p::snackBar);
    set(QPalette::ToolTipText, p::onPrimary);
    set(QPalette::Light, p::surface);
    set(QPalette::Midlight, p::divider);
    set(QPalette::Mid, p::inputBorder);
    set(QPalette::Dark, p::textHint);
    set(QPalette::Shadow, p::shadow);
    // Material's disabled content: the text colour at 38 %.
    const QColor disabledText = p::text.withOpacity(0.38);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, disabledText);
    pal.setColor(QPalette::Disabled, QPalette::Highlight, p::text.withOpacity(0.12));
    return pal;
}

namespace {

const char *const kRoleNames[] = {
    "page",
    "surface",
    "card",
    "flatCard",
    "profileHeader",
    "insightBox",
    "divider",
    "searchBox",
    "statementSummary",
    "bareField",
    "listSearch",
    "taskSearch",
    "outlinedField",
    "clearScroll",
    "loginCard",
    "logoDisc",
    "loginTabs",
    "loginTab",
    "loginCodeButton",
    "notice",
    "profileCodeButton",
    "passwordCodeButton",
    "strengthSegment",
    "primaryTextButton",
    "secondaryTextButton",
    "quietTextButton",
    "signOutButton",
    "currentChip",
    "avatarBadge",
    "avatarBusyBadge",
    "todayCard",
    "todayStripe",
    "todayFade",
    "todayHeaderButton",
    "pomodoroButton",
    "summaryTab",
    "relationChip",
    "bannerButton",
    // The shared sheets and the guide's bubble.
    "pomodoroMainButton",
    "pomodoroSideButton",
    "guideSkipButton",
    "guideNextButton",
    "categoryRow",
    "categoryNoMatch",
    "directionButton",

    // Pickers and fields.
    "datePickerMonth",
    "timeDigit",
    "periodBox",
    "periodChip",
    "periodPresets",
    "formField",
    "fieldError",
    "flatCombo",
};
static_assert(std::size(kRoleNames) == static_cast<int>(Role::FlatCombo) + 1, "one name per role");

QString px(int pixels)
{
    return QStringLiteral("%1px").arg(pixels);
}

// `Type[role="name"]`, the selector of a role's rules.
QString sel(const char *type, Role role, const char *more = "")
{
    return QStringLiteral("%1[role=\"%2\"]%3")
        .arg(QLatin1String(type), QLatin1String(kRoleNames[static_cast<int>(role)]), QLatin1String(more));
}

QString rule(const QString &selector, const QString &body)
{
    return selector + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
}

// The screens' rules. They follow the generic rules: a role selector is as
// specific as the generic rules' pseudo-states and wins by coming later; where a
// widget also has a button variant, its states are named as well.
QString screenRules()
{
    QString css;
    const auto add = [&css](const QString &selector, const QString &body) { css += rule(selector, body); };
    const QString hairlineDivider = QStringLiteral("%1 solid %2").arg(px(m::hairline), p::divider.css());

    add(sel("QWidget", Role::Page), QStringLiteral("background: %1;").arg(p::page.css()));
    add(sel("QWidget", Role::Surface), QStringLiteral("background: %1;").arg(p::surface.css()));
    add(sel("QWidget", Role::Card),
        QStringLiteral("background: %1; border: %2; border-radius: %3;")
            .arg(p::surface.css(), hairlineDivider, px(m::radiusMedium)));
    add(sel("QWidget", Role::FlatCard),
        QStringLiteral("background: %1; border: none; border-radius: %2;").arg(p::surface.css(), px(m::radiusMedium)));
    add(sel("QWidget", Role::Divider), QStringLiteral("background: %1;").arg(p::divider.css()));

    // People.
    const theme::PersonProfileScreenStyle &profile = st::personProfileScreen;
    add(sel("QWidget", Role::ProfileHeader),
        QStringLiteral("background: %1; border-bottom: %2 solid %3;")
            .arg(p::surface.css(), px(profile.headerBorder), p::divider.css()));
    const std::pair<const char *, ColorToken> insightTones[] = {
        {"amber", p::amber}, {"coral", p::coral}, {"primary", p::primary}, {"success", p::success}};
    for (const auto &[tone, color] : insightTones) {
        add(sel("QWidget", Role::InsightBox, "[tone=\"") + QLatin1String(tone) + QStringLiteral("\"]"),
            QStringLiteral("background: %1; border: %2 solid %3; border-radius: %4;")
                .arg(color.css(0.08), px(profile.insightBorder), color.css(0.22), px(profile.insightRadius)));
    }
    const theme::PersonListStyle &people = st::personList;
    add(sel("QLineEdit", Role::ListSearch),
        QStringLiteral("background: %1; border: %2 solid %3; border-radius: %4; padding: 0 %5;"
                       " min-height: %6; max-height: %6; color: %7;")
            .arg(p::searchFill.css(), px(people.searchBorder), p::inputBorder.css(), px(people.searchRadius),
                 px(people.searchPaddingX), px(people.searchHeight - 2 * people.searchBorder),
                 people.search.color.css()));
    add(sel("QLineEdit", Role::ListSearch, ":focus"),
        QStringLiteral("border: %1 solid %2;").arg(px(people.searchBorder), p::primary.css()));

    // Tasks.
    const theme::TaskScreenStyle &tasks = st::taskScreen;
    add(sel("QLineEdit", Role::TaskSearch),
        QStringLiteral("background: %1; border: %2 solid %3; border-radius: %4; padding: 0 %5; color: %6;")
            .arg(p::inputFill.css(), px(tasks.searchBorder), p::inputBorder.css(), px(tasks.searchRadius),
                 px(tasks.searchPaddingX), tasks.search.color.css()));
    add(sel("QLineEdit", Role::TaskSearch, ":focus"),
        QStringLiteral("border: %1 solid %2;").arg(px(tasks.searchBorder), p::primary.css()));

    // Money.
    add(sel("QWidget", Role::SearchBox),
        QStringLiteral("background: %1; border-radius: %2;").arg(p::searchFill.css(), px(m::radiusSmall)));
    add(sel("QWidget", Role::StatementSummary),
        QStringLiteral("background: %1; border-radius: %2;").arg(p::statementBand.css(), px(m::radiusSmall)));
    add(sel("QLineEdit", Role::BareField), QStringLiteral("background: transparent;"));

    // Sign-in.
    const theme::LoginScreenStyle &login = st::loginScreen;
    add(sel("QScrollArea", Role::ClearScroll, " > QWidget > QWidget"), QStringLiteral("background: transparent;"));
    add(sel("QWidget", Role::LoginCard),
        QStringLiteral("background: %1; border-radius: %2;").arg(p::surface.css(), px(login.cardRadius)));
    add(sel("QWidget", Role::LogoDisc),
        QStringLiteral("background: %1; border-radius: %2;").arg(p::primaryTint.css(), px(login.logoDisc / 2)));
    add(sel("QWidget", Role::LoginTabs),
        QStringLiteral("background: %1; border-radius: %2;").arg(p::primaryTint.css(), px(login.tabsRadius)));
    add(sel("QPushButton", Role::LoginTab),
        QStringLiteral("background: transparent; color: %1; border: none; border-radius: %2;")
            .arg(p::textMuted.css(), px(login.tabRadius)));
    add(sel("QPushButton", Role::LoginTab, "[selected=\"true\"]"),
        QStringLiteral("background: %1; color: %2;").arg(p::surface.css(), p::primary.css()));
    add(sel("QPushButton", Role::LoginCodeButton),
        QStringLiteral("background: %1; color: %2; border: none; border-radius: %3;")
            .arg(p::primary.css(), login.codeButtonText.color.css(), px(login.codeButtonRadius)));
    add(sel("QPushButton", Role::LoginCodeButton, ":disabled"),
        QStringLiteral("background: %1;").arg(p::primary.css(0.5)));
    add(sel("QWidget", Role::Notice),
        QStringLiteral("background: %1; border: %2 solid %3; border-radius: %4;")
            .arg(p::noticeFill.css(), px(login.noticeBorder), p::noticeBorder.css(), px(login.noticeRadius)));

    // Account pages.
    const theme::EditProfileScreenStyle &edit = st::editProfileScreen;
    for (const char *type : {"QLineEdit", "QPlainTextEdit"}) {
        add(sel(type, Role::OutlinedField),
            QStringLiteral("background: %1; border: %2 solid %3; border-radius: %4; padding: %5 %6; color: %7;")
                .arg(p::surface.css(), px(edit.fieldBorder), p::textHint.css(), px(edit.fieldRadius),
                     px(edit.fieldPadding.top()), px(edit.fieldPadding.left()), edit.field.color.css()));
        add(sel(type, Role::OutlinedField, ":focus"),
            QStringLiteral("border: %1 solid %2;").arg(px(edit.fieldBorder), p::primary.css()));
    }
    // The general field minimum is for fields without vertical padding: an
    // outlined field states its own, or padding and border would come on top.
    const auto fieldInner = [&edit](int height) {
        return px(height - 2 * edit.fieldBorder - edit.fieldPadding.top() - edit.fieldPadding.bottom());
    };
    add(sel("QLineEdit", Role::OutlinedField), QStringLiteral("min-height: %1;").arg(fieldInner(edit.fieldHeight)));
    add(sel("QLineEdit", Role::OutlinedField, "[sizing=\"code\"]"),
        QStringLiteral("min-height: %1;").arg(fieldInner(edit.codeHeight)));
    add(sel("QPushButton", Role::ProfileCodeButton),
        QStringLiteral("background: %1; color: %2; border: none; border-radius: %3;")
            .arg(p::primary.css(), edit.codeButtonText.color.css(), px(edit.codeButtonRadius)));
    add(sel("QPushButton", Role::ProfileCodeButton, ":disabled"),
        QStringLiteral("background: %1;").arg(p::greyLight.css()));
    const theme::ChangePasswordScreenStyle &password = st::changePasswordScreen;
    add(sel("QPushButton", Role::PasswordCodeButton),
        QStringLiteral("background: transparent; color: %1; border: none; padding: 0; min-width: 0;")
            .arg(password.codeButtonText.color.css()));
    add(sel("QPushButton", Role::PasswordCodeButton, ":disabled"), QStringLiteral("color: %1;").arg(p::textHint.css()));
    add(sel("QWidget", Role::StrengthSegment), QStringLiteral("background: transparent;"));
    const std::pair<const char *, ColorToken> levels[] = {
        {"empty", p::greyLight}, {"weak", p::error}, {"medium", p::amber}, {"strong", p::success}};
    for (const auto &[level, color] : levels) {
        add(sel("QWidget", Role::StrengthSegment, "[level=\"") + QLatin1String(level) + QStringLiteral("\"]"),
            QStringLiteral("background: %1; border-radius: %2;").arg(color.css(), px(password.segmentRadius)));
    }
    // Text buttons in another colour keep it in every state.
    add(sel("QPushButton", Role::PrimaryTextButton) + QStringLiteral(", ")
            + sel("QPushButton", Role::PrimaryTextButton, ":disabled"),
        QStringLiteral("color: %1;").arg(p::primary.css()));
    for (Role role : {Role::SecondaryTextButton, Role::QuietTextButton}) {
        add(sel("QPushButton", role) + QStringLiteral(", ") + sel("QPushButton", role, ":disabled"),
            QStringLiteral("color: %1;").arg(p::textSecondary.css()));
    }
    add(sel("QPushButton", Role::QuietTextButton, ":hover"),
        QStringLiteral("background: %1;").arg(p::textSecondary.css(0.08)));
    add(sel("QPushButton", Role::QuietTextButton, ":pressed"),
        QStringLiteral("background: %1;").arg(p::textSecondary.css(0.12)));
    const theme::ProfileScreenStyle &me = st::profileScreen;
    add(sel("QPushButton", Role::SignOutButton),
        QStringLiteral("background: transparent; color: %1; border: %2 solid %3; border-radius: %4;")
            .arg(p::error.css(), px(m::hairline), p::error.css(0.5), px(me.signOutRadius)));
    add(sel("QPushButton", Role::SignOutButton, ":hover"), QStringLiteral("background: %1;").arg(p::error.css(0.05)));
    add(sel("QPushButton", Role::SignOutButton, ":pressed"), QStringLiteral("background: %1;").arg(p::error.css(0.1)));
    const theme::DevicesSheetStyle &devices = st::devicesSheet;
    add(sel("QLabel", Role::CurrentChip),
        QStringLiteral("color: %1; background: %2; border-radius: %3; padding: %4 %5;")
            .arg(p::primary.css(), p::primary.css(0.1), px(devices.chipRadius), px(devices.chipPadding.top()),
                 px(devices.chipPadding.left())));
    const theme::EditAvatarScreenStyle &avatar = st::editAvatarScreen;
    add(sel("QToolButton", Role::AvatarBadge),
        QStringLiteral("background: %1; border: %2 solid %3; border-radius: %4;")
            .arg(p::primary.css(), px(avatar.badgeBorder), p::surface.css(), px(avatar.badge / 2)));
    add(sel("QWidget", Role::AvatarBusyBadge),
        QStringLiteral("background: %1; border-radius: %2;").arg(p::text.css(0.8), px(avatar.badge / 2)));

    // Today.
    const theme::TodayScreenStyle &today = st::todayScreen;
    add(sel("QFrame", Role::TodayCard),
        QStringLiteral("background: %1; border: %2; border-radius: %3;")
            .arg(p::surface.css(), hairlineDivider, px(today.cardRadius)));
    const std::pair<const char *, ColorToken> quadrants[] = {
        {"important_urgent", p::quadrantUrgentImportant},
        {"important_not_urgent", p::quadrantImportant},
        {"unimportant_urgent", p::quadrantUrgent},
        {"unimportant_not_urgent", p::quadrantNeither},
    };
    for (const auto &[key, color] : quadrants) {
        add(sel("QWidget", Role::TodayStripe, "[quadrant=\"") + QLatin1String(key) + QStringLiteral("\"]"),
            QStringLiteral("background: %1; border-radius: %2;").arg(color.css(), px(today.stripeRadius)));
    }
    add(sel("QLabel", Role::TodayFade),
        QStringLiteral(
            "color: %1; border: none; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %3);")
            .arg(p::textHint.css(), p::surface.css(0), p::surface.css()));
    add(sel("QToolButton", Role::TodayHeaderButton),
        QStringLiteral("border: none; border-radius: %1; color: %2; background: transparent;")
            .arg(px(today.headerButton / 2), p::text.css()));
    add(sel("QToolButton", Role::TodayHeaderButton, ":hover"),
        QStringLiteral("background: %1;").arg(p::primary.css(0.08)));
    add(sel("QPushButton", Role::PomodoroButton),
        QStringLiteral("background: %1; border: none; border-radius: %2; color: %3;")
            .arg(p::primary.css(), px(today.pomodoro / 2), p::onPrimary.css()));

    // Reviews.
    const theme::AISummaryScreenStyle &summary = st::aiSummaryScreen;
    add(sel("QPushButton", Role::SummaryTab),
        QStringLiteral("background: transparent; color: %1; border: none; border-radius: 0; min-height: 0; padding: 0;")
            .arg(summary.tab.color.css(0.54)));
    add(sel("QPushButton", Role::SummaryTab, "[selected=\"true\"]"),
        QStringLiteral("color: %1;").arg(summary.tab.color.css()));
    add(sel("QPushButton", Role::SummaryTab, ":hover"), QStringLiteral("background: %1;").arg(p::onPrimary.css(0.08)));

    // Relation kinds.
    for (const ColorToken &color :
         {p::relationMine, p::relationFamily, p::relationRelative, p::relationFriend, p::relationClassmate,
          p::relationColleague, p::relationPartner, p::relationClient, p::relationReferrer, p::relationOther}) {
        QColor tint = color.color();
        tint.setAlpha(38);
        add(sel("QPushButton", Role::RelationChip, "[tone=\"") + toneOf(color) + QStringLiteral("\"]:checked"),
            QStringLiteral("background: %1; color: %2; border-color: %2;").arg(ColorToken::cssOf(tint), color.css()));
    }

    // Shared widgets.
    const theme::OfflineBannerStyle &banner = st::offlineBanner;
    add(sel("QPushButton", Role::BannerButton),
        QStringLiteral("min-height: %1; padding: 0 %2;").arg(px(banner.buttonHeight), px(banner.buttonPaddingX)));
    return css;
}

// The shared widgets' rules, after the screens'. A role stands where a
// widget's own sheet stood, which won over every generic rule: where a generic
// state rule would change a property the role sets, the role names that state too.
QString sheetRules()
{
    QString css;
    const auto add = [&css](const QString &selector, const QString &body) { css += rule(selector, body); };
    const auto fixedSize = [](int width, int height) {
        return QStringLiteral("min-width: %1; max-width: %1; min-height: %2; max-height: %2;")
            .arg(px(width), px(height));
    };
    const auto padding = [](const QMargins &m) {
        return QStringLiteral("padding: %1 %2 %3 %4;").arg(px(m.top()), px(m.right()), px(m.bottom()), px(m.left()));
    };

    // Pomodoro: the main button takes the phase's colour.
    const theme::PomodoroSheetStyle &pomodoro = st::pomodoroSheet;
    add(sel("QPushButton", Role::PomodoroSideButton),
        QStringLiteral("background: %1; border: none; border-radius: %2; padding: 0; %3")
            .arg(p::primaryTint.css(), px(pomodoro.sideButton / 2),
                 fixedSize(pomodoro.sideButton, pomodoro.sideButton)));
    add(sel("QPushButton", Role::PomodoroSideButton, ":hover"),
        QStringLiteral("background: %1;").arg(p::primary.css(0.16)));
    add(sel("QPushButton", Role::PomodoroMainButton),
        QStringLiteral("color: %1; border: none; border-radius: %2; padding: 0; %3")
            .arg(p::onPrimary.css(), px(pomodoro.mainHeight / 2), fixedSize(pomodoro.mainWidth, pomodoro.mainHeight)));
    const std::pair<const char *, ColorToken> phases[] = {{"focus", p::primary}, {"break", p::success}};
    for (const auto &[phase, color] : phases) {
        const QString state = QStringLiteral("[phase=\"%1\"]").arg(QLatin1String(phase));
        add(sel("QPushButton", Role::PomodoroMainButton) + state, QStringLiteral("background: %1;").arg(color.css()));
        add(sel("QPushButton", Role::PomodoroMainButton) + state + QStringLiteral(":pressed"),
            QStringLiteral("background: %1;").arg(ColorToken::cssOf(color.color().darker(110))));
    }

    // The guide's bubble.
    const theme::OnboardingOverlayStyle &guide = st::onboardingOverlay;
    add(sel("QPushButton", Role::GuideSkipButton) + QStringLiteral(", ")
            + sel("QPushButton", Role::GuideSkipButton, ":disabled"),
        QStringLiteral("color: %1;").arg(guide.skip.color.css()));
    add(sel("QPushButton", Role::GuideSkipButton),
        padding(guide.skipPadding) + QStringLiteral(" border-radius: %1; min-height: 0;").arg(px(guide.skipRadius)));
    add(sel("QPushButton", Role::GuideNextButton),
        padding(guide.nextPadding) + QStringLiteral(" border-radius: %1; min-height: 0;").arg(px(guide.nextRadius)));

    // Money entry.
    const theme::MoneyFormStyle &form = st::moneyForm;
    add(sel("QPushButton", Role::CategoryRow) + QStringLiteral(", ")
            + sel("QPushButton", Role::CategoryRow, ":disabled"),
        QStringLiteral("color: %1;").arg(form.value.color.css()));
    add(sel("QPushButton", Role::CategoryRow), QStringLiteral("text-align: left; ") + padding(form.pickerRowPadding));
    add(sel("QLabel", Role::CategoryNoMatch),
        QStringLiteral("color: %1; padding: %2;").arg(form.placeholder.color.css(), px(form.noMatchPadding)));
    add(sel("QPushButton", Role::DirectionButton),
        QStringLiteral("background: %1; color: %2; border: none; border-radius: %3;")
            .arg(form.directionIdle.css(), form.directionIdleText.css(), px(form.directionRadius)));
    const std::pair<const char *, ColorToken> directions[] = {
        {"expense", p::expenseFill}, {"income", p::incomeFill}, {"transfer", p::primary}};
    for (const auto &[direction, fill] : directions) {
        add(sel("QPushButton", Role::DirectionButton, "[selected=\"true\"][direction=\"") + QLatin1String(direction)
                + QStringLiteral("\"]"),
            QStringLiteral("background: %1; color: %2;").arg(fill.css(), p::onPrimary.css()));
    }
    return css;
}

// The shared pickers' and fields' rules, built from their default records.
// Colours a caller's record may change come through the widget's palette.
QString pickerRules()
{
    QString css;
    const auto add = [&css](const QString &selector, const QString &body) { css += rule(selector, body); };

    const theme::DatePickerStyle &date = st::datePicker;
    add(sel("QToolButton", Role::DatePickerMonth),
        QStringLiteral("border: none; background: transparent; padding: %1 %2 %3 %4; border-radius: %5;")
            .arg(px(date.monthPadding.top()), px(date.monthPadding.right()), px(date.monthPadding.bottom()),
                 px(date.monthPadding.left()), px(date.monthRadius)));
    add(sel("QToolButton", Role::DatePickerMonth, ":hover"),
        QStringLiteral("background: %1;").arg(date.hover.css(date.hoverOpacity)));

    // Without the focus the focus border is clear, so the field keeps its size when it takes the focus.
    const theme::TimePickerStyle &time = st::timePicker;
    add(sel("QSpinBox", Role::TimeDigit),
        QStringLiteral("background: %1; color: %2; border: %3 solid transparent; border-radius: %4; padding: 0;"
                       " min-height: 0; selection-background-color: transparent; selection-color: %2;")
            .arg(time.fieldFill.css(), time.digits.color.css(), px(time.focusBorderWidth), px(time.fieldRadius)));
    add(sel("QSpinBox", Role::TimeDigit, "[focused=\"true\"]"),
        QStringLiteral("background: %1; color: %2; border-color: %3; selection-color: %2;")
            .arg(time.focusFill.css(), time.focusText.css(), time.focusBorder.css()));

    const theme::TimeRangeSelectorStyle &period = st::timeRangeSelector;
    add(sel("QFrame", Role::PeriodBox),
        QStringLiteral("background: %1; border: %2 solid %3; border-radius: %4;")
            .arg(period.background.css(), px(period.borderWidth), period.border.css(), px(period.radius)));
    // A chip keeps its fill when hovered or pressed.
    add(sel("QPushButton", Role::PeriodChip),
        QStringLiteral("border: none; border-radius: %1; padding: %2 %3; background: %4; color: %5;")
            .arg(px(period.chipRadius), px(period.chipPaddingY), px(period.chipPaddingX), period.chipFill.css(),
                 period.chip.color.css()));
    add(sel("QPushButton", Role::PeriodChip, ":disabled"),
        QStringLiteral("background: transparent; color: %1;").arg(period.chipInactiveText.css()));
    // The box is the field: the list sits in it without a frame of its own.
    add(sel("QComboBox", Role::PeriodPresets),
        QStringLiteral("border: none; background: transparent; min-height: 0; padding: 0 %1;")
            .arg(px(period.presetPaddingX)));

    const theme::TextFormFieldStyle &field = st::textFormField;
    add(sel("QLineEdit", Role::FormField),
        QStringLiteral("background: %1; border: %2 solid %3; border-radius: %4; padding: 0 %5; font-size: %6;"
                       " color: %7;")
            .arg(field.fill.css(), px(field.borderWidth), field.border.css(), px(field.radius), px(field.paddingX),
                 px(field.textSize), field.text.css()));
    add(sel("QLineEdit", Role::FormField, ":focus"),
        QStringLiteral("border: %1 solid %2;").arg(px(field.borderWidth), field.focusBorder.css()));
    add(sel("QLabel", Role::FieldError), QStringLiteral("padding-left: %1;").arg(px(field.errorIndent)));

    const theme::TypeFieldStyle &type = st::typeField;
    add(sel("QComboBox", Role::FlatCombo),
        QStringLiteral("background: transparent; border: none; padding: 0; min-height: %1;")
            .arg(px(type.comboMinHeight)));
    return css;
}

}  // namespace

QString applicationStyleSheet()
{
    QString css = QStringLiteral(R"(
QToolTip { background: @snack; color: @onPrimary; border: none; padding: 4px 8px; border-radius: 4px; }

QPushButton {
    background: @surface; color: @primary; border: 1px solid @inputBorder;
    border-radius: @btnRadius; min-height: @btnHeight; padding: 0 24px;
}
QPushButton:hover { background: @primary08; }
QPushButton:pressed { background: @primary12; }
QPushButton:disabled { color: @text38; border-color: @text12; }

QPushButton[variant="filled"] { background: @primary; color: @onPrimary; border: none; }
QPushButton[variant="filled"]:hover { background: @primaryDark; }
QPushButton[variant="filled"]:pressed { background: @primaryDeep; }
QPushButton[variant="filled"]:disabled { background: @text12; color: @text38; }

QPushButton[variant="tonal"] { background: @primaryTint; color: @primary; border: none; }
QPushButton[variant="tonal"]:hover { background: @primary16; }
QPushButton[variant="tonal"]:disabled { background: @text12; color: @text38; }

QPushButton[variant="outlined"] { background: transparent; color: @primary; border: 1px solid @inputBorder; }
QPushButton[variant="outlined"]:hover { background: @primary08; }

QPushButton[variant="text"] { background: transparent; color: @primary; border: none; padding: 0 12px; }
QPushButton[variant="text"]:hover { background: @primary08; }
QPushButton[variant="text"]:pressed { background: @primary12; }
QPushButton[variant="text"]:disabled { background: transparent; color: @text38; }

QPushButton[variant="danger"] { background: @error; color: @onPrimary; border: none; }
QPushButton[variant="danger"]:hover { background: @error88; }
QPushButton[variant="danger"]:disabled { background: @text12; color: @text38; }

QPushButton[variant="dangerText"] { background: transparent; color: @error; border: none; padding: 0 12px; }
QPushButton[variant="dangerText"]:hover { background: @error08; }

QToolButton[variant="icon"], QPushButton[variant="icon"] {
    background: transparent; border: none; border-radius: @iconBtnRadius;
    min-width: @iconBtn; min-height: @iconBtn; max-width: @iconBtn; max-height: @iconBtn; padding: 0;
}
QToolButton[variant="icon"]:hover, QPushButton[variant="icon"]:hover { background: @text08; }
QToolButton[variant="icon"]:pressed, QPushButton[variant="icon"]:pressed { background: @text12; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit, QDateTimeEdit {
    background: @inputFill; color: @text; border: 1px solid @inputBorder; border-radius: @inputRadius;
    padding: 0 12px; selection-background-color: @primary; selection-color: @onPrimary;
}
QLineEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit, QDateTimeEdit { min-height: @inputInner; }
QPlainTextEdit, QTextEdit { padding: 8px 12px; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QDateEdit:focus, QTimeEdit:focus, QDateTimeEdit:focus { border-color: @primary; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { color: @text38; }

QComboBox {
    background: @inputFill; color: @text; border: 1px solid @inputBorder; border-radius: @inputRadius;
    padding: 0 12px; min-height: @inputInner;
}
QComboBox:focus, QComboBox:on { border-color: @primary; }
QComboBox QAbstractItemView {
    background: @surface; color: @text; border: 1px solid @divider; outline: 0;
    selection-background-color: @primaryTint; selection-color: @text;
}

QMenu { background: @surface; color: @text; border: 1px solid @divider; padding: 4px 0; }
QMenu::item { padding: 8px 24px; }
QMenu::item:selected { background: @primaryTint; }
QMenu::separator { height: 1px; background: @divider; margin: 4px 0; }

QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }
QScrollBar::handle:vertical, QScrollBar::handle:horizontal { background: @text24; border-radius: 4px; min-height: 32px; min-width: 32px; }
QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover { background: @text38; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QFrame[frameShape="4"], QFrame[frameShape="5"] { color: @divider; }
)");
    const QList<std::pair<QString, QString>> tokens = {
        // longer names first: "@primary08" must not be read as "@primary" + "08"
        {QStringLiteral("@primaryTint"), p::primaryTint.css()},
        {QStringLiteral("@primaryDark"), p::primaryDark.css()},
        {QStringLiteral("@primaryDeep"), p::primaryDeep.css()},
        {QStringLiteral("@primary08"), p::primary.css(0.08)},
        {QStringLiteral("@primary12"), p::primary.css(0.12)},
        {QStringLiteral("@primary16"), p::primary.css(0.16)},
        {QStringLiteral("@primary"), p::primary.css()},
        {QStringLiteral("@onPrimary"), p::onPrimary.css()},
        {QStringLiteral("@error88"), p::error.css(0.88)},
        {QStringLiteral("@error08"), p::error.css(0.08)},
        {QStringLiteral("@error"), p::error.css()},
        {QStringLiteral("@text08"), p::text.css(0.08)},
        {QStringLiteral("@text12"), p::text.css(0.12)},
        {QStringLiteral("@text24"), p::text.css(0.24)},
        {QStringLiteral("@text38"), p::text.css(0.38)},
        {QStringLiteral("@text"), p::text.css()},
        {QStringLiteral("@surface"), p::surface.css()},
        {QStringLiteral("@snack"), p::snackBar.css()},
        {QStringLiteral("@divider"), p::divider.css()},
        {QStringLiteral("@inputFill"), p::inputFill.css()},
        {QStringLiteral("@inputBorder"), p::inputBorder.css()},
        {QStringLiteral("@inputRadius"), QStringLiteral("%1px").arg(m::radiusMedium)},
        {QStringLiteral("@inputInner"), QStringLiteral("%1px").arg(m::inputHeight - 2)},
        {QStringLiteral("@btnRadius"), QStringLiteral("%1px").arg(m::buttonHeight / 2)},
        {QStringLiteral("@btnHeight"), QStringLiteral("%1px").arg(m::buttonHeight)},
        {QStringLiteral("@iconBtnRadius"), QStringLiteral("%1px").arg(m::iconButton / 2)},
        {QStringLiteral("@iconBtn"), QStringLiteral("%1px").arg(m::iconButton)},
    };
    for (const auto &[name, value] : tokens)
        css.replace(name, value);
    return css + screenRules() + sheetRules() + pickerRules();
}

void apply(QApplication &app)
{
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setFont(font(m::fontBody));
    QApplication::setPalette(applicationPalette());
    app.setStyleSheet(applicationStyleSheet());
}

void setButtonVariant(QAbstractButton *button, ButtonVariant variant)
{
    static const char *const names[] = {"filled", "tonal", "outlined", "text", "danger", "dangerText", "icon"};
    button->setProperty("variant", QString::fromLatin1(names[static_cast<int>(variant)]));
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
}

void setRole(QWidget *widget, Role role)
{
    widget->setProperty("role", QString::fromLatin1(kRoleNames[static_cast<int>(role)]));
}

namespace {

// A name the widget's class declares as a property (size, enabled, checked …)
// would set that property, and the state would never reach the sheet; "role"
// and "variant" belong to setRole and setButtonVariant.
bool isStyleStateName(const QWidget *widget, const char *name)
{
    if (widget->metaObject()->indexOfProperty(name) >= 0 || qstrcmp(name, "role") == 0
        || qstrcmp(name, "variant") == 0) {
        qWarning("theme::setStyleState: \"%s\" is not a style state name for %s (left unchanged)", name,
                 widget->metaObject()->className());
        Q_ASSERT_X(false, "theme::setStyleState", "a style state named like a property");
        return false;
    }
    return true;
}

}  // namespace

void setStyleState(QWidget *widget, const char *name, const QString &value)
{
    if (!isStyleStateName(widget, name) || widget->property(name).toString() == value)
        return;
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

QString toneOf(const QColor &color)
{
    return QString::number(color.rgba(), 16);
}

void setStyleState(QWidget *widget, const char *name, bool on)
{
    setStyleState(widget, name, on ? QStringLiteral("true") : QStringLiteral("false"));
}

void setTextColor(QWidget *widget, const QColor &color)
{
    // A widget inherits its parent's foreground role: a label inside a button
    // paints in ButtonText, so that role carries the colour too.
    QPalette pal = widget->palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::All, role, color);
    widget->setPalette(pal);
}

bool hasKeyboardFocus(const QWidget *widget)
{
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

}  // namespace theme
