/*
 * Declares a spinner whose timer advances an angle that the paint handler reads, started and
 * stopped by the show and hide events.
 */
#pragma once

#include "widgets/progress_spinner_style.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

// An indeterminate circular progress indicator: a turning arc. It only ticks
// while visible.
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    ProgressSpinner(int size, int strokeWidth, const QColor &color, QWidget *parent = nullptr);
    explicit ProgressSpinner(QWidget *parent = nullptr, const theme::ProgressSpinnerStyle &st = st::progressSpinner);

    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer _tick;
    QColor _color;
    int _stroke;
    // Degrees turned clockwise from the top; the wrap at 360 keeps it between 0 and 354.
    int _angle = 0;
};
