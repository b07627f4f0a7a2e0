/*
 * Builds a wrapped plain-text label and one button on the shared dialog base, the button accepting
 * the dialog, and offers a coroutine that creates such a dialog and waits for it to finish.
 */
#include "widgets/notice_dialog.h"

#include "widgets/shown_text.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

NoticeDialog::NoticeDialog(QWidget *context, const QString &title, const QString &text, const QString &buttonLabel)
    : AppDialog(context, title)
{
    setObjectName(QStringLiteral("NoticeDialog"));
    _text = new QLabel(ui::shownText(text), panel());
    _text->setObjectName(QStringLiteral("noticeText"));
    // Plain text keeps markup characters in the text from being read as rich text.
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    _text->setFont(theme::font(style().content));
    theme::setTextColor(_text, style().content.color);
    body()->addWidget(_text);

    _close = addAction(buttonLabel);
    connect(_close, &QPushButton::clicked, this, &QDialog::accept);
    setPrimaryAction(_close);
}

QCoro::Task<void> showNotice(QWidget *context, QString title, QString text, QString buttonLabel)
{
    auto *dialog = new NoticeDialog(context, title, text, buttonLabel);
    co_await AppDialog::run(dialog);
}
