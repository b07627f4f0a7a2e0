/*
 * Builds a one-line prompt on AppDialog and wraps it in a coroutine. The confirm button and Enter
 * both run submit(), which keeps the dialog open on blank text and otherwise stores the result and
 * accepts. showTextPrompt() copies that result out while the dialog closes.
 */
#include "widgets/text_prompt_dialog.h"

#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TextPromptDialog::TextPromptDialog(QWidget *context, const QString &title, const QString &hint,
                                   const QString &confirmLabel, const QString &initial,
                                   const theme::TextPromptStyle &st)
    : AppDialog(context, title)
{
    _field = new QLineEdit(initial, panel());
    _field->setPlaceholderText(hint);
    _field->setMinimumWidth(st.fieldMinWidth);
    body()->addWidget(_field);

    _cancel = addAction(QStringLiteral("取消"));
    _confirm = addAction(confirmLabel, theme::ButtonVariant::Filled);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_confirm, &QPushButton::clicked, this, &TextPromptDialog::submit);
    connect(_field, &QLineEdit::returnPressed, this, &TextPromptDialog::submit);
}

void TextPromptDialog::submit()
{
    // "  a " gives "a"; spaces alone give an empty text.
    const QString text = _field->text().trimmed();
    if (text.isEmpty())
        return;
    // Set before accept(), which emits finished: the handler there reads result() at once.
    _result = text;
    accept();
}

void TextPromptDialog::showEvent(QShowEvent *event)
{
    AppDialog::showEvent(event);
    _field->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<std::optional<QString>> showTextPrompt(QWidget *context, QString title, QString hint, QString confirmLabel,
                                                   QString initial)
{
    auto *dialog = new TextPromptDialog(context, title, hint, confirmLabel, initial);
    // Take the answer as the dialog closes: run() deletes it afterwards.
    std::optional<QString> answer;
    // `answer` is captured by reference; it lives in the coroutine's frame, which stays while
    // run() is awaited.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, &answer](int code) {
        if (code == QDialog::Accepted)
            answer = dialog->result();
    });
    co_await AppDialog::run(dialog);
    co_return answer;
}
