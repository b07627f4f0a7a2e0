#pragma once

#include "widgets/pull_gesture.h"
#include "widgets/scroll_column.h"

// A scroll column that asks for a refresh when it is pulled down past its top:
// by the wheel (or touchpad) while already at the top, or by dragging the
// list's background downwards from the top. It only reports; the owner loads.
class PullRefreshArea : public ScrollColumn {
    Q_OBJECT
public:
    explicit PullRefreshArea(Options options = {}, QWidget *parent = nullptr,
                             const theme::ScrollColumnStyle &st = st::scrollColumn);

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
