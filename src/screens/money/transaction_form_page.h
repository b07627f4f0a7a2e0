#pragma once

#include "models/transaction.h"

#include <QWidget>

#include <optional>

class AppStores;
class PageAppBar;
class TransactionFormSheet;

// The entry page: "记一笔" for a new transaction, "编辑记账" for one to change.
// It closes itself after a save; leaving by the back button discards the input.
class TransactionFormPage : public QWidget {
    Q_OBJECT
public:
    TransactionFormPage(AppStores &stores, std::optional<Transaction> record = std::nullopt, QWidget *parent = nullptr);

    TransactionFormSheet *sheet() const { return _sheet; }
    PageAppBar *appBar() const { return _bar; }
    QString title() const;

Q_SIGNALS:
    void closed();

private:
    void leave();

    PageAppBar *_bar;
    TransactionFormSheet *_sheet;
};
