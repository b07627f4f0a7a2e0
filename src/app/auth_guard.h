#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class AuthProvider;
class QStackedLayout;

// Keeps a page behind a sign-in: a spinner until the signed-in state is restored,
// the page while signed in, else the sign-in route (once, after the next frame).
class AuthGuard : public QWidget {
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget *()>;

    AuthGuard(AuthProvider &auth, PageFactory page, QWidget *parent = nullptr);

    QWidget *guardedPage() const { return _page; }
    bool redirectScheduled() const { return _redirected; }

private:
    void rebuild();

    AuthProvider &_auth;
    PageFactory _factory;
    QStackedLayout *_layout;
    QWidget *_spinnerPage;
    QPointer<QWidget> _page;
    bool _redirected = false;
};
