#pragma once

#include "widgets/segmented_style.h"

#include <QAbstractButton>

// One segment of a SegmentedChoice; the first and last round their outer ends.
// The check shows while `showCheck`, the choice's own flag, is set.
class SegmentButton : public QAbstractButton {
public:
    SegmentButton(const QString &label, const theme::SegmentedStyle &st, const bool &showCheck, QWidget *parent);

    void setEnds(bool first, bool last);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    const theme::SegmentedStyle &_st;
    const bool &_showCheck;
    bool _first = false;
    bool _last = false;
};
