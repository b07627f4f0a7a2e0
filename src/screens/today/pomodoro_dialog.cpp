/*
 * Puts a content widget on the bottom edge of an AppDialog and offers two coroutines built on it,
 * one to choose a task and one to run the timer. Both create the content and its dialog, wire the
 * content's signals to accept or reject, then await AppDialog::run. The dialog's result code
 * decides what the chooser returns; the timer's caller just resumes.
 */
#include "screens/today/pomodoro_dialog.h"

#include "screens/today/pomodoro_sheet.h"
#include "widgets/toast_host.h"

#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace {

// Built on first use and then shared by reference. Zero padding and gaps let the content reach the
// panel's edges, and maxWidth is read again in resizeEvent.
const theme::DialogStyle &sheetStyle()
{
    static const theme::DialogStyle style = [] {
        theme::DialogStyle s;
        s.radius = 16;
        s.padding = 0;
        s.minWidth = 0;
        s.maxWidth = 640;
        s.titleGap = 0;
        s.actionsGap = 0;
        return s;
    }();
    return style;
}

}  // namespace

PomodoroDialog::PomodoroDialog(QWidget *context, QWidget *content, const QString &title)
    : AppDialog(context, title, sheetStyle()), _content(content)
{
    // The sheet carries its own heading; the panel hugs the bottom edge.
    if (auto *heading = findChild<QLabel *>(QStringLiteral("dialogTitle")))
        heading->hide();
    // A trailing spacer would hold the panel off the bottom edge. takeAt gives up ownership, so
    // the item is deleted here; a last item that isn't a spacer stays.
    if (auto *outer = qobject_cast<QVBoxLayout *>(layout())) {
        if (QLayoutItem *below = outer->itemAt(outer->count() - 1); below && below->spacerItem())
            delete outer->takeAt(outer->count() - 1);
    }
    _content->setParent(panel());
    body()->addWidget(_content);
}

void PomodoroDialog::resizeEvent(QResizeEvent *event)
{
    AppDialog::resizeEvent(event);
    // As wide as the window, up to the sheet's widest.
    panel()->setFixedWidth(qMin(width(), style().maxWidth));
    // The cast is null for the timer sheet, which keeps its own height.
    if (auto *picker = qobject_cast<PomodoroTaskPicker *>(_content))
        picker->setAvailableHeight(height());
}

QCoro::Task<std::optional<Task>> showPomodoroTaskPicker(QWidget *context, QList<PomodoroTaskGroup> groups)
{
    auto *picker = new PomodoroTaskPicker(groups);
    auto *dialog = new PomodoroDialog(context, picker, QStringLiteral("选择任务开始番茄钟"));
    // Shared with the signal's handler, which may outlive this frame's wait.
    auto chosen = std::make_shared<std::optional<Task>>();
    // The task is stored before accept, because the code after the await reads it once the dialog
    // has finished.
    QObject::connect(picker, &PomodoroTaskPicker::selected, dialog, [dialog, chosen](const Task &task) {
        *chosen = task;
        dialog->accept();
    });
    QObject::connect(picker, &PomodoroTaskPicker::closeRequested, dialog, &QDialog::reject);
    const int code = co_await AppDialog::run(dialog);
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return std::optional<Task>(*chosen);
}

QCoro::Task<void> openPomodoro(QWidget *context, QString taskTitle)
{
    auto *sheet = new PomodoroSheet(taskTitle);
    auto *dialog = new PomodoroDialog(context, sheet, QStringLiteral("专注番茄钟"));
    // Phase messages show over the sheet, not behind it.
    ToastHost::keepBarsIn(dialog);
    QObject::connect(sheet, &PomodoroSheet::closeRequested, dialog, &QDialog::reject);
    // finished follows accept and reject alike, so the countdown stops however the dialog is
    // closed.
    QObject::connect(dialog, &QDialog::finished, sheet, &PomodoroSheet::stop);
    co_await AppDialog::run(dialog);
}
