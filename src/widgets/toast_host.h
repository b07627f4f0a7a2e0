#pragma once

#include "widgets/snack_bar.h"
#include "widgets/snack_bar_style.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <optional>

class SnackBarView;

// The one snack-bar host of a window. Bars are shown one at a time at the
// bottom of the window, each for its duration; a bar asked for while another
// is visible waits its turn.
class ToastHost : public QObject {
    Q_OBJECT
public:
    // The host of the outermost window that `context` stands in (a dialog's
    // bars show on the window below it, under the dialog's scrim), created on
    // first use.
    static ToastHost *of(QWidget *context);
    // Bars asked for inside `dialog` show on it instead of the window below: for
    // a modal sheet that stays open while its own messages show.
    static void keepBarsIn(QWidget *dialog);
    // Floating bars stay clear of `widget` (a page's floating button): while it
    // is shown, a bar that would cover it stands above it instead.
    static void keepClear(QWidget *widget);

    void show(SnackBar bar);

    bool isShowing() const { return _current.has_value(); }
    // The bar on screen, if any.
    std::optional<SnackBar> current() const { return _current; }
    // Bars waiting behind the visible one.
    int queuedCount() const { return int(_queue.size()); }
    QWidget *currentView() const;

    // Stretches or shrinks every duration (tests run bars in milliseconds).
    void setTimeScale(double scale) { _timeScale = scale; }

Q_SIGNALS:
    void barShown(const QString &message);
    void barHidden(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ToastHost(QWidget *window);
    void showNext();
    void finishCurrent();
    void place();
    void raiseView();
    void watchKeptClear();
    void unwatchKeptClear();

    QWidget *_window;
    const theme::SnackBarStyle &_st;
    std::deque<SnackBar> _queue;
    std::optional<SnackBar> _current;
    QPointer<SnackBarView> _view;
    // The widgets to keep clear while a bar shows (their moves re-place it).
    QList<QPointer<QWidget>> _keptClear;
    QTimer _timer;
    double _timeScale = 1.0;
};
