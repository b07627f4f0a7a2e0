#pragma once

#include "widgets/app_dialog.h"
#include "widgets/theme/icons.h"

#include <QCoro/QCoroTask>

#include <optional>

class QPushButton;

// A yes/no question: "取消" closes with false, the confirm button with true;
// a press outside or Escape gives false as well. An optional large icon
// stands above the title.
class DecisionDialog : public AppDialog {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString content;
        QString confirmLabel;
        theme::ButtonVariant confirmVariant = theme::ButtonVariant::Filled;
        std::optional<icons::Icon> icon;
        QColor iconColor;
    };

    DecisionDialog(QWidget *context, const Options &options);

    QPushButton *cancelButton() const { return _cancel; }
    QPushButton *confirmButton() const { return _confirm; }

private:
    QPushButton *_cancel;
    QPushButton *_confirm;
};

// True only when the confirm button was pressed.
QCoro::Task<bool> askDecision(QWidget *context, DecisionDialog::Options options);
