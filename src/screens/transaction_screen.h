#pragma once

#include <QWidget>

class AppStores;
class QListWidget;
class QLabel;

// The money tab: the money store's transactions, newest first, redrawn on
// every change of the store.
class TransactionScreen : public QWidget {
    Q_OBJECT
public:
    explicit TransactionScreen(AppStores &stores, QWidget *parent = nullptr);

private:
    void rebuild();

    AppStores &_stores;
    QLabel *_status;
    QListWidget *_list;
};
