#pragma once

#include "utils/colors/palette.h"

#include <QFrame>

// A 1 px horizontal rule in the divider colour.
class Divider : public QFrame {
    Q_OBJECT
public:
    explicit Divider(QWidget *parent = nullptr, theme::ColorToken color = theme::palette::divider);

protected:
    // Painted, not styled: the rule looks the same with or without the application sheet.
    void paintEvent(QPaintEvent *event) override;

private:
    theme::ColorToken _color;
};
