#pragma once

#include <QPushButton>

// A push button that holds a layout of its own (an icon, lines of text, a
// trailing figure) and takes that layout's size. A plain QPushButton sizes
// itself by its own text and the sheet's minimum height, so the layout inside
// is squeezed and its lines overlap or are cut off.
class LayoutButton : public QPushButton {
    Q_OBJECT
public:
    explicit LayoutButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
