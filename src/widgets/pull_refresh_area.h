#pragma once

#include <QElapsedTimer>
#include <QScrollArea>

// A scroll area that asks for a refresh when it is pulled down past its top:
// by the wheel (or touchpad) while already at the top, or by dragging the
// list's background downwards from the top. It only reports; the owner loads.
class PullRefreshArea : public QScrollArea {
    Q_OBJECT
public:
    explicit PullRefreshArea(QWidget *parent = nullptr);

    // Wheel travel (in eighths of a degree) past the top that counts as a pull.
    static inline int wheelThreshold = 240;
    // Drag distance in pixels.
    static inline int dragThreshold = 80;

Q_SIGNALS:
    void refreshRequested();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool atTop() const;
    void pulled();

    int _wheelPull = 0;
    QElapsedTimer _lastWheel;
    bool _dragging = false;
    int _pressY = 0;
};
