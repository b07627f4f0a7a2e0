#pragma once

#include <QWidget>

class AppStores;
class QLabel;

// The "我" tab: who is signed in, and signing out.
class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProfileScreen(AppStores &stores, QWidget *parent = nullptr);

private:
    void rebuild();
    void signOut();

    AppStores &_stores;
    QLabel *_name;
};
