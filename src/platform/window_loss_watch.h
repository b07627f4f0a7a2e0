#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWindow>

// Tells when the window system destroyed a window's native window behind Qt's
// back (another X client's destroy request, as `xdotool windowclose` sends):
// Qt takes no notice, so the process would go on with no window at all.
class WindowLossWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit WindowLossWatch(QWindow *window, QObject *parent = nullptr);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    // The native window is gone; sent once.
    void lost();

private:
    QPointer<QWindow> _window;
    bool _lost = false;
};
