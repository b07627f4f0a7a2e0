#pragma once

#include "widgets/divider_style.h"

#include <QFrame>

// A horizontal rule, a hairline in the divider colour unless the style says otherwise.
class Divider : public QFrame {
    Q_OBJECT
public:
    explicit Divider(QWidget *parent = nullptr, const theme::DividerStyle &st = st::divider);

protected:
    // Painted, not styled: the rule looks the same with or without the application sheet.
    void paintEvent(QPaintEvent *event) override;

private:
    const theme::DividerStyle &_st;
};
