#pragma once

#include "widgets/app_card_style.h"

#include <QWidget>

class QVBoxLayout;

// A white rounded box with a hairline border; its child fills the width inside
// the padding.
class AppCard : public QWidget {
    Q_OBJECT
public:
    explicit AppCard(QWidget *child = nullptr, QWidget *parent = nullptr, const theme::CardStyle &st = st::appCard);

    // Replaces the child (the old one is deleted).
    void setChild(QWidget *child);
    QWidget *child() const { return _child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const theme::CardStyle &_st;
    QVBoxLayout *_layout;
    QWidget *_child = nullptr;
};
