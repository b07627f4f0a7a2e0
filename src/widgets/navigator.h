#pragma once

#include <QStackedWidget>
#include <QString>

#include <functional>

// The page stack of the window, with named routes. Every page it shows is wrapped
// by the frame function (the layers that stand above every page).
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    using RouteFactory = std::function<QWidget *(const QString &name)>;
    using FrameFactory = std::function<QWidget *(QWidget *page)>;

    explicit Navigator(RouteFactory routes, FrameFactory frame = {}, QWidget *parent = nullptr);

    // The navigator a widget stands in, or null.
    static Navigator *of(const QWidget *widget);

    void pushNamed(const QString &name);
    void pushReplacementNamed(const QString &name);
    void push(QWidget *page, const QString &name = QString());
    void pushReplacement(QWidget *page, const QString &name = QString());
    // Pushes page onto the navigator `from` stands in; onClosed runs once the page has
    // closed, bound to `from` (a screen that is gone by then reloads nothing). Without a
    // navigator the page is dropped.
    static void pushThen(QWidget *from, QWidget *page, std::function<void()> onClosed = {});
    // Closes the top page; the last page stays.
    void pop();

    QString currentRouteName() const;
    // The page itself, without its frame.
    QWidget *currentPage() const;
    int depth() const { return count(); }

Q_SIGNALS:
    void routeChanged(const QString &name);

private:
    QWidget *build(const QString &name);
    QWidget *framed(QWidget *page, const QString &name);

    RouteFactory _routes;
    FrameFactory _frame;
};
