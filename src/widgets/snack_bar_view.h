#pragma once

#include "widgets/snack_bar.h"
#include "widgets/snack_bar_style.h"

#include <QWidget>

class QLabel;

// The painted form of one SnackBar: a rounded box with an optional white icon
// and the wrapped message.
class SnackBarView : public QWidget {
    Q_OBJECT
public:
    SnackBarView(const SnackBar &bar, const theme::SnackBarStyle &st, QWidget *parent);

    // Lays the bar out along the bottom of a window of the given size.
    void placeIn(const QSize &window);
    QString message() const;
    QColor background() const { return _background; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const theme::SnackBarStyle &_st;
    SnackBar _bar;
    QColor _background;
    QLabel *_text = nullptr;
};
