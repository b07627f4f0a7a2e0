/*
 * Shows the transaction store as a plain list under a status line and redraws all of it on each
 * change the store reports.
 */
#include "screens/transaction_screen.h"

#include "providers/app_stores.h"
#include "providers/transaction_provider.h"
#include "utils/format_money.h"
#include "utils/json_value.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

TransactionScreen::TransactionScreen(AppStores &stores, QWidget *parent)
    : QWidget(parent), _stores(stores), _status(new QLabel(this)), _list(new QListWidget(this))
{
    setObjectName(QStringLiteral("TransactionScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(theme::metrics::space16, theme::metrics::space16, theme::metrics::space16, 0);
    auto *title = new QLabel(QStringLiteral("记账"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(theme::font(theme::metrics::fontHeadline, QFont::DemiBold));
    column->addWidget(title);
    _status->setObjectName(QStringLiteral("transactionStatus"));
    _status->setTextFormat(Qt::PlainText);
    column->addWidget(_status);
    _list->setObjectName(QStringLiteral("transactionList"));
    _list->setFrameShape(QFrame::NoFrame);
    column->addWidget(_list, 1);
    connect(&_stores.transactions(), &TransactionProvider::changed, this, &TransactionScreen::rebuild);
    // Draws what the store holds already, since changed() tells only of later changes.
    rebuild();
}

void TransactionScreen::rebuild()
{
    const TransactionProvider &store = _stores.transactions();
    // The loading text appears only while there is nothing to list. Otherwise the line shows the
    // store's error, and without one it is empty and gets hidden.
    if (store.isLoading() && store.transactions().isEmpty())
        _status->setText(QStringLiteral("加载中..."));
    else
        _status->setText(store.error().value_or(QString()));
    _status->setVisible(!_status->text().isEmpty());

    // The list is filled afresh, which also drops the selection.
    _list->clear();
    for (const Transaction &t : store.transactions()) {
        const QString date = t.date() ? t.date()->toString(QStringLiteral("yyyy-MM-dd")) : QString();
        const QString amount = formatMoney(jDoubleOrNull(t[QStringLiteral("amount")]));
        QStringList parts{date, TransactionTypes::label(t.type()), t.description(), amount};
        // Empty parts go before the join, so a missing date or description leaves no extra gap:
        // with both empty, at most two of the four parts remain.
        parts.removeAll(QString());
        _list->addItem(parts.join(QStringLiteral("  ")));
    }
}
