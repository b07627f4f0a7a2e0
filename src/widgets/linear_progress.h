#pragma once

#include "widgets/linear_progress_style.h"

#include <QTimer>
#include <QWidget>

#include <optional>

// A thin horizontal progress bar: a value from 0 to 1, or none for the moving,
// indeterminate form (which only ticks while visible).
class LinearProgress : public QWidget {
    Q_OBJECT
public:
    explicit LinearProgress(QWidget *parent = nullptr, const theme::LinearProgressStyle &st = st::linearProgress);

    void setValue(std::optional<double> value);
    std::optional<double> value() const { return _value; }
    bool isIndeterminate() const { return !_value; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTicking();

    const theme::LinearProgressStyle &_st;
    std::optional<double> _value = 0.0;
    QTimer _tick;
    int _phaseMs = 0;
};
