/*
 * Holds the state and widget tree of a sign-in page with two stacked forms, one active at a time
 * through the tab index. The network-facing steps are coroutines, while the tab, the countdown,
 * the sending flag and the debug code are plain members that the getters expose read-only. The
 * refresh methods are kept apart from the tasks, so the centre, the tab bar and the code button
 * can be brought up to date separately.
 */
#pragma once

#include "platform/app_timer.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AsyncSubmitButton;
class AuthProvider;
class CheckBox;
class DebugCodeNotice;
class ProgressSpinner;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class ScrollColumn;
class TextFormField;

// The sign-in page: user name and password (unknown names are registered on the
// spot) or phone and SMS code, with remembered credentials.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    // `startSync` runs after a successful sign-in, not awaited.
    LoginScreen(AuthProvider &auth, std::function<void()> startSync, QWidget *parent = nullptr);

    // Timings (tests move a fake timer source on by them).
    static constexpr int countdownTickMs = 1000;
    // In milliseconds, so 500 is half of one countdown tick.
    static constexpr int homeDelayMs = 500;

    int tab() const { return _tab; }
    int countdown() const { return _countdown; }
    // An empty optional means that no code is held, which differs from holding an empty string.
    std::optional<QString> debugCode() const { return _debugCode; }
    bool isSendingCode() const { return _sendingCode; }

    void selectTab(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildCard();
    QWidget *buildTabBar();
    QWidget *buildAccountForm();
    QWidget *buildPhoneForm();
    void _makePasswordField(QWidget *form);
    QHBoxLayout *_makeRememberRow(QWidget *form);
    QHBoxLayout *_makeCodeRow(QWidget *form);
    void refreshCentre();
    // The keyboard starts in the shown form's first field.
    void focusFirstField();
    void refreshTabBar();
    void refreshCodeButton();

    // A member coroutine keeps `this` but does not keep the widget alive, so code after a wait
    // must check that the page still exists before it touches a member.
    QCoro::Task<void> submit();
    QCoro::Task<void> sendCode();
    void toggleRememberMe(bool ticked);
    QCoro::Task<void> loadRememberedCredentials();
    void tick();

    void showSuccess(const QString &text);
    void showError(const QString &text);
    void shakeForm();

    // Held by reference, so the provider must outlive the page and any task still using it.
    AuthProvider &_auth;
    std::function<void()> _startSync;

    int _tab = 0;
    bool _rememberMe = false;
    bool _sendingCode = false;
    int _countdown = 0;
    std::optional<QString> _debugCode;
    AppTimer _ticker;

    QStackedWidget *_centre = nullptr;
    QWidget *_spinnerPage = nullptr;
    ScrollColumn *_cardScroll = nullptr;
    QStackedWidget *_forms = nullptr;
    QList<QPushButton *> _tabItems;
    TextFormField *_username = nullptr;
    TextFormField *_password = nullptr;
    TextFormField *_phone = nullptr;
    TextFormField *_code = nullptr;
    CheckBox *_remember = nullptr;
    AsyncSubmitButton *_accountSubmit = nullptr;
    AsyncSubmitButton *_phoneSubmit = nullptr;
    QPushButton *_codeButton = nullptr;
    ProgressSpinner *_codeSpinner = nullptr;
    DebugCodeNotice *_notice = nullptr;
};
