#include "widgets/decision_dialog.h"

#include "widgets/icon_view.h"
#include "widgets/shown_text.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DecisionDialog::DecisionDialog(QWidget *context, const Options &options) : AppDialog(context, options.title)
{
    if (options.icon) {
        // Above the heading, both centred, as alert dialogs with an icon stand.
        if (auto *column = qobject_cast<QVBoxLayout *>(panel()->layout())) {
            auto *icon = new IconView(icons::glyph(*options.icon), iconSize, options.iconColor, panel());
            icon->setObjectName(QStringLiteral("dialogIcon"));
            column->insertWidget(0, icon, 0, Qt::AlignHCenter);
            column->insertSpacing(1, theme::metrics::space16);
        }
        if (auto *heading = panel()->findChild<QLabel *>(QStringLiteral("dialogTitle")))
            heading->setAlignment(Qt::AlignHCenter);
    }

    auto *text = new QLabel(ui::shownText(options.content), panel());
    text->setObjectName(QStringLiteral("dialogContent"));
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

QCoro::Task<bool> askDecision(QWidget *context, DecisionDialog::Options options)
{
    auto *dialog = new DecisionDialog(context, options);
    const int code = co_await AppDialog::run(dialog);
    co_return code == QDialog::Accepted;
}
