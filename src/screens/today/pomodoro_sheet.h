#pragma once

#include "platform/app_timer.h"

#include <QString>
#include <QWidget>

class IconView;
class QHBoxLayout;
class QLabel;
class QPushButton;

class PomodoroRing;

// A focus timer for one task: a 25-minute focus phase, then a 5-minute break,
// one phase at a time; the next phase waits for 开始. The count of finished
// focus phases lives only as long as the sheet. The countdown counts ticks,
// not wall-clock time.
class PomodoroSheet : public QWidget {
    Q_OBJECT
public:
    explicit PomodoroSheet(QString taskTitle, QWidget *parent = nullptr);
    ~PomodoroSheet() override;

    static constexpr int focusSeconds = 1500;
    static constexpr int breakSeconds = 300;
    // The countdown's period.
    static constexpr int tickIntervalMs = 1000;

    // "25:00" for 1500, "01:05" for 65.
    static QString fmt(int seconds);

    QString taskTitle() const { return _taskTitle; }
    int remainingSeconds() const { return _remainingSeconds; }
    bool isBreak() const { return _isBreak; }
    bool isRunning() const { return _running; }
    int completedCount() const { return _completedCount; }
    // The elapsed share of the current phase, 0..1.
    double progress() const;
    // The colour of the current phase.
    QColor phaseColor() const;
    // What the ring shows: the time left, the phase's word, the filled share and colour.
    QString ringTime() const;
    QString ringCaption() const;
    double ringProgress() const;
    QColor ringColor() const;

    QPushButton *mainButton() const { return _main; }
    QPushButton *resetButton() const { return _resetButton; }
    QPushButton *finishButton() const { return _finish; }
    QPushButton *closeButton() const { return _close; }

public Q_SLOTS:
    // 开始 / 暂停.
    void toggle();
    // Back to a full focus phase, paused; the count stays.
    void reset();
    // One second of the countdown.
    void tick();
    // Cancels the countdown; the host calls it when the sheet closes.
    void stop();

Q_SIGNALS:
    // The close button or 结束本轮.
    void closeRequested();
    // A phase ended with this message (also shown as a bar while the sheet is shown).
    void phaseMessage(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *_makeHeader();
    QHBoxLayout *_makeControls();
    void onPhaseEnd();
    void showPhaseMessage(const QString &text);
    void refresh();

    QString _taskTitle;
    int _remainingSeconds = focusSeconds;
    bool _isBreak = false;
    bool _running = false;
    int _completedCount = 0;
    AppTimer _timer;

    IconView *_headerIcon = nullptr;
    QLabel *_title = nullptr;
    QLabel *_task = nullptr;
    PomodoroRing *_ring = nullptr;
    QLabel *_count = nullptr;
    QPushButton *_resetButton = nullptr;
    QPushButton *_main = nullptr;
    QPushButton *_finish = nullptr;
    QPushButton *_close = nullptr;
};
