#pragma once

#include "widgets/pull_gesture.h"

#include <QScrollArea>

// A scroll area that asks for a refresh when it is pulled down past its top:
// by the wheel (or touchpad) while already at the top, or by dragging the
// list's background downwards from the top. It only reports; the owner loads.
class PullRefreshArea : public QScrollArea {
    Q_OBJECT
public:
    explicit PullRefreshArea(QWidget *parent = nullptr);

Q_SIGNALS:
    void refreshRequested();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool atTop() const;

    PullGesture _pull;
};
