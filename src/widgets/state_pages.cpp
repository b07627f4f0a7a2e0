/*
 * Builds a spinner page and swaps the page a stack shows.
 */
#include "widgets/state_pages.h"

#include "widgets/progress_spinner.h"

#include <QStackedWidget>
#include <QVBoxLayout>

QWidget *StatePages::spinner(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *line = new QVBoxLayout(page);
    line->addWidget(new ProgressSpinner(page), 0, Qt::AlignCenter);
    return page;
}

void StatePages::replace(QStackedWidget *stack, QWidget *next)
{
    QWidget *old = stack->currentWidget();
    stack->addWidget(next);
    stack->setCurrentWidget(next);
    // removeWidget() does not delete the page; deleteLater() lets a handler still running in it
    // return first.
    if (old && old != next) {
        stack->removeWidget(old);
        old->deleteLater();
    }
}
