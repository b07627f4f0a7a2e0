/*
 * Keeps pages in a stacked widget, the newest last and on top. Named routes are built by the route
 * function and join the unnamed ones in push, where framed wraps the page and stores its route
 * name and the page itself as properties on the frame. currentRouteName and currentPage read those
 * properties back, so no separate list has to match the stack.
 */
#include "widgets/navigator.h"

#include <QVariant>

namespace {

const char *kRouteProperty = "quillmossRoute";
const char *kPageProperty = "quillmossPage";

}  // namespace

Navigator::Navigator(RouteFactory routes, FrameFactory frame, QWidget *parent)
    : QStackedWidget(parent), _routes(std::move(routes)), _frame(std::move(frame))
{}

Navigator *Navigator::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *nav = qobject_cast<Navigator *>(const_cast<QWidget *>(w)))
            return nav;
    }
    return nullptr;
}

QWidget *Navigator::build(const QString &name)
{
    return _routes(name);
}

QWidget *Navigator::framed(QWidget *page, const QString &name)
{
    QWidget *frame = _frame ? _frame(page) : page;
    frame->setProperty(kRouteProperty, name);
    frame->setProperty(kPageProperty, QVariant::fromValue(static_cast<QObject *>(page)));
    return frame;
}

void Navigator::pushNamed(const QString &name)
{
    push(build(name), name);
}

void Navigator::pushReplacementNamed(const QString &name)
{
    pushReplacement(build(name), name);
}

void Navigator::push(QWidget *page, const QString &name)
{
    QWidget *frame = framed(page, name);
    addWidget(frame);
    setCurrentWidget(frame);
    Q_EMIT routeChanged(name);
}

void Navigator::pushReplacement(QWidget *page, const QString &name)
{
    QWidget *old = currentWidget();
    // The new page goes in before the old one leaves, so the stack is not empty in between;
    // routeChanged fires while both are still in it.
    push(page, name);
    if (old) {
        removeWidget(old);
        old->deleteLater();
    }
}

void Navigator::pushThen(QWidget *from, QWidget *page, std::function<void()> onClosed)
{
    if (!page)
        return;
    Navigator *navigator = of(from);
    if (!navigator) {
        delete page;
        return;
    }
    // Connected after the navigator is found, so dropping the page above does not run onClosed.
    if (onClosed)
        connect(page, &QObject::destroyed, from, std::move(onClosed));
    navigator->push(page);
}

void Navigator::pop()
{
    if (count() <= 1)
        return;
    QWidget *top = widget(count() - 1);
    removeWidget(top);
    // Deferred, so a slot of the page itself can call pop.
    top->deleteLater();
    setCurrentIndex(count() - 1);
    Q_EMIT routeChanged(currentRouteName());
}

QString Navigator::currentRouteName() const
{
    QWidget *w = currentWidget();
    return w ? w->property(kRouteProperty).toString() : QString();
}

QWidget *Navigator::currentPage() const
{
    QWidget *w = currentWidget();
    return w ? qobject_cast<QWidget *>(w->property(kPageProperty).value<QObject *>()) : nullptr;
}
