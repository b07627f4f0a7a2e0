/*
 * Frames the entry form as a page, with an app bar on top and the form in a scroll column below.
 * The bar's back button and the form's saved() signal both end in leave(), so there is one way out
 * that marks the form closed, tells listeners and pops the page.
 */
#include "screens/money/transaction_form_page.h"

#include "screens/money/transaction_form_sheet.h"
#include "widgets/navigator.h"
#include "widgets/page_app_bar.h"
#include "widgets/scroll_column.h"
#include "widgets/theme/theme.h"

#include <QVBoxLayout>

TransactionFormPage::TransactionFormPage(AppStores &stores, std::optional<Transaction> record, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("transactionFormPage"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, palette::page.color());
    setPalette(p);

    const bool edit = record.has_value();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _bar = new PageAppBar(edit ? QStringLiteral("编辑记账") : QStringLiteral("记一笔"), this);
    column->addWidget(_bar);

    _sheet = new TransactionFormSheet(stores, std::move(record));
    auto *scroll = new ScrollColumn(
        _sheet, ScrollColumn::NoHorizontalBar | ScrollColumn::Narrowed | ScrollColumn::ClearViewport, this);
    scroll->setObjectName(QStringLiteral("transactionFormScroll"));
    column->addWidget(scroll, 1);

    connect(_bar, &PageAppBar::backRequested, this, &TransactionFormPage::leave);
    connect(_sheet, &TransactionFormSheet::saved, this, &TransactionFormPage::leave);
}

QString TransactionFormPage::title() const
{
    return _bar->title();
}

void TransactionFormPage::leave()
{
    // Marked before the pop, so replies still on their way find the form closed. After a save the
    // form has already done this itself, so the call comes twice.
    _sheet->markClosed();
    Q_EMIT closed();
    // The page may stand outside a navigator; then closed() is the sole notice.
    if (Navigator *nav = Navigator::of(this))
        nav->pop();
}
