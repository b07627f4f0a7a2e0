#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Runs a function once, after the first frame that paints a screen (or a
// widget in it); at once when no such frame is coming, because the screen is
// not on screen when the events queued with it have run; and at the latest a
// moment after that, as a screen on screen may get no frame at all (covered by
// the guide, its window minimised meanwhile). A frame that is due is painted
// when the loop gets to it, and a reply that comes first (a failed request
// answered from the cache) would otherwise hold it back. Nothing runs when the
// screen goes first.
class AfterFirstFrame : public QObject {
public:
    static void start(QWidget *screen, std::function<void()> run);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AfterFirstFrame(QWidget *screen, std::function<void()> run);
    ~AfterFirstFrame() override;

    void finish();

    // Far longer than a first frame takes; short enough not to be noticed.
    static constexpr int kLongestWaitMs = 200;

    QWidget *const _screen;
    std::function<void()> _run;
    bool _painted = false;
    bool _waiting = false;
};
