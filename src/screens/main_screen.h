#pragma once

#include <QWidget>

class AppStores;

// The four-tab shell after sign-in.
class MainScreen : public QWidget {
    Q_OBJECT
public:
    explicit MainScreen(AppStores &stores, QWidget *parent = nullptr);

private:
    AppStores &_stores;
};
