#pragma once

#include "widgets/theme/style_roles.h"

#include <QMargins>
#include <QString>

// The application style sheet's parts. `applicationStyleSheet()` puts the
// generic controls' rules first, then the shared roles, the areas' role rules
// it is given and the shared widgets' rules; a role's rules live in the rule
// function of the area whose screens and widgets name it.
namespace theme::rules {

QString px(int pixels);
QString padding(const QMargins &m);
QString fixedSize(int width, int height);

// `Type[role="name"]more`, the selector of a role's rules.
QString sel(const char *type, Role role, const char *more = "");
// `[name="value"]`, a state's condition (`setStyleState`) to add to a selector.
QString state(const char *name, const QString &value);

// Rules in the order they are added, one a line.
class RuleList {
public:
    void add(const QString &selector, const QString &body);
    QString text() const { return _css; }

private:
    QString _css;
};

// Buttons and their variants, fields, lists, menus and scroll bars.
QString controlRules();

// Page, card and scroll roles shared across areas.
QString pageRules();
// The shared widgets' pickers, fields and banner.
QString sharedWidgetRules();

// Each feature area's roles are in the area (`screens/people/people_rules.h`),
// built from that area's records; the app gathers them (`app/app_theme.h`). A
// role's selector is as specific as the generic rules' pseudo-states and wins
// by coming later; where a widget also has a button variant, its states are
// named as well. A widget has one role, so the areas' rules never compete and
// their order among themselves does not matter.

}  // namespace theme::rules
