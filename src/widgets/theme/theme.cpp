/*
 * Sets up the application's look and gives widgets the properties by which the style sheet picks
 * their rules. apply() installs style, font, palette and sheet on the application. After that the
 * sheet reads string properties: setRole and setButtonVariant write "role" and "variant",
 * setStyleState any other name. The last two unpolish and polish the widget, so the sheet is
 * matched again; setRole only writes, so it belongs before the widget's first polish or before a
 * call that polishes.
 */
#include "widgets/theme/theme.h"

#include "widgets/shown_text.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/style_rules.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <iterator>

namespace theme {

namespace m = metrics;

QStringList fontFamilies()
{
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei")};
}

QFont font(int pixelSize, QFont::Weight weight, qreal scale)
{
    QFont f;
    f.setFamilies(fontFamilies());
    // Rounded after scaling: 11 pixels at 1.3 give 14.3, so 14. The floor of 1 is there because
    // QFont refuses a pixel size of zero or less.
    f.setPixelSize(qMax(1, qRound(pixelSize * scale)));
    f.setWeight(weight);
    return f;
}

QFont font(const TextStyle &style, qreal scale)
{
    return font(style.pixelSize, style.weight, scale);
}

// The line height is an absolute number: 15 pixels at factor 1.6 give 24px. Escaping follows the
// cut, so no entity is split. The text goes in with the last arg(), so a "%1" typed by the user
// stays as it is.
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
    // Fills all colour groups at once, which is why the disabled colours must be set after these
    // calls: set earlier, they would be overwritten.
    auto set = [&pal](QPalette::ColorRole role, const QColor &c) { pal.setColor(QPalette::All, role, c); };
    set(QPalette::Window, palette::page);
    set(QPalette::WindowText, palette::text);
    set(QPalette::Base, palette::surface);
    set(QPalette::AlternateBase, palette::inputFill);
    set(QPalette::Text, palette::text);
    set(QPalette::PlaceholderText, palette::textHint);
    set(QPalette::Button, palette::surface);
    set(QPalette::ButtonText, palette::text);
    set(QPalette::BrightText, palette::onPrimary);
    set(QPalette::Highlight, palette::primary);
    set(QPalette::HighlightedText, palette::onPrimary);
    set(QPalette::Link, palette::primary);
    set(QPalette::LinkVisited, palette::primaryDark);
    set(QPalette::ToolTipBase, palette::snackBar);
    set(QPalette::ToolTipText, palette::onPrimary);
    set(QPalette::Light, palette::surface);
    set(QPalette::Midlight, palette::divider);
    set(QPalette::Mid, palette::inputBorder);
    set(QPalette::Dark, palette::textHint);
    set(QPalette::Shadow, palette::shadow);
    // Material's disabled content: the text colour at 38 %.
    const QColor disabledText = palette::text.withOpacity(0.38);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, disabledText);
    pal.setColor(QPalette::Disabled, QPalette::Highlight, palette::text.withOpacity(0.12));
    return pal;
}

namespace {

#define QUILLMOSS_ROLE_SPELLING(name) #name,
// The role list macro is expanded with a stringizer, giving one literal per role. roleName indexes
// this array by enum value, so the order must match Role; the assert below compares only the
// counts.
constexpr const char *kRoleSpellings[] = {QUILLMOSS_STYLE_ROLES(QUILLMOSS_ROLE_SPELLING)};
#undef QUILLMOSS_ROLE_SPELLING
static_assert(std::size(kRoleSpellings) == kRoleCount, "one spelling per role");

}  // namespace

QString roleName(Role role)
{
    // Built once, on the first call. Only the first letter changes: the spelling TimeDigit becomes
    // "timeDigit", the form a selector in the sheet has to use.
    static const QStringList names = [] {
        QStringList out;
        for (const char *spelling : kRoleSpellings) {
            QString name = QString::fromLatin1(spelling);
            name[0] = name[0].toLower();
            out.append(name);
        }
        return out;
    }();
    return names.at(static_cast<int>(role));
}

QString applicationStyleSheet(const QString &areaRules)
{
    // The generic controls first: a role's rules win over them by coming later.
    using namespace rules;
    // Between rules of equal specificity the later one wins, so the shared widget rules also
    // override the area rules.
    return controlRules() + pageRules() + areaRules + sharedWidgetRules();
}

void apply(QApplication &app, const QString &areaRules)
{
    // create() returns null for a style it does not know; the current style then stays.
    // QApplication takes ownership of the new one.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setFont(font(m::fontBody));
    QApplication::setPalette(applicationPalette());
    app.setStyleSheet(applicationStyleSheet(areaRules));
}

void setButtonVariant(QAbstractButton *button, ButtonVariant variant)
{
    // Indexed by the enum value, so the names must stand in the order of ButtonVariant: DangerText
    // is 5 and gives "dangerText". A new variant needs its name at the same position.
    static const char *const names[] = {"filled", "tonal", "outlined", "text", "danger", "dangerText", "icon"};
    button->setProperty("variant", QString::fromLatin1(names[static_cast<int>(variant)]));
    // Property selectors are evaluated when a widget is polished; without this pair the button
    // would keep the look of its former variant.
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
}

void setRole(QWidget *widget, Role role)
{
    widget->setProperty("role", roleName(role));
}

namespace {

// A name the widget's class declares as a property (size, enabled, checked …)
// would set that property, and the state would never reach the sheet; "role"
// and "variant" belong to setRole and setButtonVariant.
bool isStyleStateName(const QWidget *widget, const char *name)
{
    // The meta object knows declared properties, inherited ones included, but not dynamic ones. A
    // state name set by an earlier call therefore still passes.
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
    // An unchanged value returns early and saves the polish. A property never set reads as an
    // empty string, so a first "false" still counts as a change and is written.
    if (!isStyleStateName(widget, name) || widget->property(name).toString() == value)
        return;
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void setStyleState(QWidget *widget, const char *name, bool on)
{
    setStyleState(widget, name, on ? QStringLiteral("true") : QStringLiteral("false"));
}

// Starts from the widget's current palette, so the other roles keep their colours. The colour goes
// into all groups: a disabled widget shows it too, in place of the 38 % text colour.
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
    // The keyboard flag is kept on the window, not on the focused widget, hence the detour through
    // window().
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

}  // namespace theme
