/*
 * Fills the dialog frame with a wrapped text and two buttons, and turns the way it closes into a
 * bool. The buttons map to reject and accept, and askDecision suspends until AppDialog::run gives
 * the result code. Any code but Accepted counts as no.
 */
#include "widgets/decision_dialog.h"

#include "widgets/shown_text.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DecisionDialog::DecisionDialog(QWidget *context, const Options &options) : AppDialog(context, options.title)
{
    if (options.icon)
        setHeadingIcon(icons::glyph(*options.icon), options.iconColor);

    auto *text = new QLabel(ui::shownText(options.content), panel());
    text->setObjectName(QStringLiteral("dialogContent"));
    // Markup in the content is shown as typed, not rendered.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(theme::font(style().content));
    theme::setTextColor(text, style().content.color);
    body()->addWidget(text);

    _cancel = addAction(QStringLiteral("取消"));
    _cancel->setObjectName(QStringLiteral("cancelButton"));
    _confirm = addAction(options.confirmLabel, options.confirmVariant);
    _confirm->setObjectName(QStringLiteral("confirmButton"));
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_confirm, &QPushButton::clicked, this, &QDialog::accept);
}

// The options come by value, so the coroutine keeps its own copy.
QCoro::Task<bool> askDecision(QWidget *context, DecisionDialog::Options options)
{
    auto *dialog = new DecisionDialog(context, options);
    const int code = co_await AppDialog::run(dialog);
    co_return code == QDialog::Accepted;
}
