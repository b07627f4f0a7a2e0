/*
 * Builds a dialog with one message and two buttons, and wraps it in a coroutine that turns the
 * dialog's result code into a bool.
 */
#include "widgets/confirm_dialog.h"

#include "widgets/shown_text.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(QWidget *context, const QString &title, const QString &content) : AppDialog(context, title)
{
    auto *text = new QLabel(ui::shownText(content), panel());
    // Plain text keeps markup characters in the content from being read as rich text.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(theme::font(style().content));
    theme::setTextColor(text, style().content.color);
    body()->addWidget(text);

    _cancel = addAction(QStringLiteral("取消"));
    _confirm = addAction(QStringLiteral("删除"), theme::ButtonVariant::Danger);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_confirm, &QPushButton::clicked, this, &QDialog::accept);
}

QCoro::Task<bool> showConfirm(QWidget *context, QString title, QString content)
{
    // No delete follows, as run() hands the dialog to deleteLater().
    auto *dialog = new ConfirmDialog(context, title, content);
    const int code = co_await AppDialog::run(dialog);
    co_return code == QDialog::Accepted;
}
