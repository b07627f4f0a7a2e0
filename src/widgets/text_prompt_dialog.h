#pragma once

#include "widgets/app_dialog.h"
#include "widgets/text_prompt_dialog_style.h"

#include <QCoro/QCoroTask>

#include <optional>

class QLineEdit;
class QPushButton;

// Asks for one line of text. The confirm button and Enter close it with the
// trimmed text unless that is empty; "取消" and every other way give none.
class TextPromptDialog : public AppDialog {
    Q_OBJECT
public:
    TextPromptDialog(QWidget *context, const QString &title, const QString &hint, const QString &confirmLabel,
                     const QString &initial, const theme::TextPromptStyle &st = st::textPrompt);

    std::optional<QString> result() const { return _result; }
    QLineEdit *field() const { return _field; }
    QPushButton *cancelButton() const { return _cancel; }
    QPushButton *confirmButton() const { return _confirm; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void submit();

    QLineEdit *_field;
    QPushButton *_cancel;
    QPushButton *_confirm;
    std::optional<QString> _result;
};

QCoro::Task<std::optional<QString>> showTextPrompt(QWidget *context, QString title, QString hint, QString confirmLabel,
                                                   QString initial = QString());
