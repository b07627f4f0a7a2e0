#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

class AppStores;
class PageFrame;

// "操作引导": the guide's start page. The user picks an identity (stored, and
// its full scenario started) or a single module tour; the page then closes.
// Pushed as a page; it closes itself after a choice, "以后再说" or back.
class OnboardingCenterScreen : public QWidget {
    Q_OBJECT
public:
    OnboardingCenterScreen(AppStores &stores, bool showLater, QWidget *parent = nullptr);
    ~OnboardingCenterScreen() override;

    // Whether the page offers "以后再说".
    bool showLater() const { return _showLater; }

    // Pushes the page over `context`'s page and completes when it closes (or is
    // destroyed); at once when `context` stands in no navigator.
    static QCoro::Task<void> open(QWidget *context, AppStores &stores, bool showLater);

Q_SIGNALS:
    // Once, when the page closes for any reason (from the destructor at the latest).
    void closed();

private:
    void _addIdentities(PageFrame *frame);
    QCoro::Task<void> _startFull(QString identity);
    QCoro::Task<void> _openModules();
    void leave();

    AppStores &_stores;
    bool _showLater;
    bool _closed = false;
};
