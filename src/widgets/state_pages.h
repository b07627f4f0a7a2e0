#pragma once

class QStackedWidget;
class QWidget;

// A screen's body that shows one state at a time (loading, error, empty, data).
namespace StatePages {
// A page holding a centred spinner.
QWidget *spinner(QWidget *parent);
// Shows `next` and drops the page shown before it.
void replace(QStackedWidget *stack, QWidget *next);
}  // namespace StatePages
