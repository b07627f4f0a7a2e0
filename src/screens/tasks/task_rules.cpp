/*
 * Builds the style sheet text for the task search field from the theme's palette and the task
 * screen's measures.
 */
#include "screens/tasks/task_rules.h"

#include "screens/tasks/task_list_styles.h"
#include "widgets/theme/style_rules.h"

namespace theme::rules {

QString taskRules()
{
    RuleList css;
    const theme::TaskScreenStyle &tasks = st::taskScreen;
    css.add(sel("QLineEdit", Role::TaskSearch),
            QStringLiteral("background: %1; border: %2 solid %3; border-radius: %4; padding: 0 %5; color: %6;")
                .arg(palette::inputFill.css(), px(tasks.searchBorder), palette::inputBorder.css(),
                     px(tasks.searchRadius), px(tasks.searchPaddingX), tasks.search.color.css()));
    // Only the border is restated, the rest coming from the rule above; its width stays the same,
    // so focus changes the colour without shifting the text.
    css.add(sel("QLineEdit", Role::TaskSearch, ":focus"),
            QStringLiteral("border: %1 solid %2;").arg(px(tasks.searchBorder), palette::primary.css()));
    return css.text();
}

}  // namespace theme::rules
