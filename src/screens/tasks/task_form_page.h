#pragma once

#include "models/task.h"

#include <QString>
#include <QWidget>

#include <optional>

class AppStores;
class PageAppBar;
class QToolButton;
class TaskFormSheet;

// The full page of the task form: an app bar ("新建任务" or "编辑任务") with a
// back action that discards the changes, over the form. It closes itself
// after a save.
class TaskFormPage : public QWidget {
    Q_OBJECT
public:
    TaskFormPage(AppStores &stores, std::optional<Task> task = std::nullopt,
                 std::optional<QString> importance = std::nullopt, std::optional<QString> priority = std::nullopt,
                 std::optional<QString> urgency = std::nullopt, QWidget *parent = nullptr);

    TaskFormSheet *sheet() const { return _sheet; }
    QString title() const;
    QToolButton *backButton() const;

Q_SIGNALS:
    // The page has closed (after a save or by the back action).
    void closed();

private:
    void leave();

    TaskFormSheet *_sheet;
    PageAppBar *_bar;
};
