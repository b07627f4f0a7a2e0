/*
 * Puts an app bar above a stacked body on a filled page background, and holds back the page's
 * first loads until it has been shown.
 */
#include "widgets/stated_page.h"

#include "widgets/constrained_content.h"
#include "widgets/navigator.h"
#include "widgets/page_app_bar.h"
#include "widgets/state_pages.h"
#include "widgets/theme/theme.h"

#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

StatedPage::StatedPage(const QString &title, BodyWidth width, QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, palette::page.color());
    setPalette(pal);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    _bar = new PageAppBar(title, this);
    connect(_bar, &PageAppBar::backRequested, this, &StatedPage::leave);
    outer->addWidget(_bar);
    if (width == BodyWidth::Narrowed) {
        _body = new QStackedWidget;
        outer->addWidget(new ConstrainedContent(_body, this), 1);
    } else {
        _body = new QStackedWidget(this);
        outer->addWidget(_body, 1);
    }
}

void StatedPage::showPage(QWidget *next)
{
    StatePages::replace(_body, next);
}

void StatedPage::leave()
{
    // A page outside a navigator has nothing to pop, so leaving does nothing.
    if (Navigator *nav = Navigator::of(this))
        nav->pop();
}

void StatedPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    // The zero timer calls startLoads() from the event loop, once this show event has returned.
    // With `this` as its context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { startLoads(); });
}
