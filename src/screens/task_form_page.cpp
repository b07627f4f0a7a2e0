/*
 * Puts a task form under a top bar with a back button and a title. The form itself, with its
 * fields and saving, belongs to the TaskFormSheet, which gets the task and the preset values. The
 * back button and the sheet's saved signal both end in leave(), which announces the closing and
 * then pops the page from its navigator.
 */
#include "screens/task_form_page.h"

#include "widgets/navigator.h"
#include "widgets/task_form_sheet.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The page's top bar on the surface colour with a hairline under it.
class AppBar : public QWidget {
public:
    explicit AppBar(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(56);
        // paintEvent() covers the whole rectangle, so a fill from the palette would only be
        // painted over.
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), theme::palette::surface.color());
        p.fillRect(QRect(0, height() - 1, width(), 1), theme::palette::divider.color());
    }
};

}  // namespace

TaskFormPage::TaskFormPage(AppStores &stores, std::optional<Task> task, std::optional<QString> importance,
                           std::optional<QString> priority, std::optional<QString> urgency, QWidget *parent)
    : QWidget(parent)
{
    using namespace theme;
    setObjectName(QStringLiteral("taskFormPage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, palette::page.color());
    setPalette(pal);

    // Read while the task is still here, as it is moved into the sheet below. A given task means
    // editing, an empty optional means a new one; the title keeps that choice for the page's
    // lifetime.
    const bool edit = task.has_value();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new AppBar(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(metrics::space4, 0, metrics::space16, 0);
    row->setSpacing(metrics::space4);
    _back = new QToolButton(bar);
    _back->setObjectName(QStringLiteral("backButton"));
    _back->setIcon(icons::icon(icons::Icon::ArrowBack, palette::text));
    _back->setIconSize(QSize(metrics::iconSize, metrics::iconSize));
    _back->setProperty("variant", QStringLiteral("icon"));
    _back->setFixedSize(metrics::iconButton + 8, metrics::iconButton + 8);
    _back->setToolTip(QStringLiteral("返回"));
    row->addWidget(_back);
    _title = new QLabel(edit ? QStringLiteral("编辑任务") : QStringLiteral("新建任务"), bar);
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(theme::font(20, QFont::Medium));
    // The title takes the stretch, which keeps the back button at the left edge.
    row->addWidget(_title, 1);
    column->addWidget(bar);

    _sheet = new TaskFormSheet(stores, std::move(task), std::move(importance), std::move(priority), std::move(urgency),
                               this);
    column->addWidget(_sheet, 1);

    connect(_back, &QToolButton::clicked, this, &TaskFormPage::leave);
    connect(_sheet, &TaskFormSheet::saved, this, &TaskFormPage::leave);
}

QString TaskFormPage::title() const
{
    return _title->text();
}

void TaskFormPage::leave()
{
    // The signal goes out before the pop, so directly connected listeners run while the page is
    // still in its navigator. They must not delete the page at once, because it is used again on
    // the next line. Without a navigator the signal is all that happens, and the owner has to
    // remove the page.
    Q_EMIT closed();
    if (Navigator *nav = Navigator::of(this))
        nav->pop();
}
