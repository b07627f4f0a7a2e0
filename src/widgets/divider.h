#pragma once

#include <QFrame>

// A 1 px horizontal rule in the divider colour.
class Divider : public QFrame {
    Q_OBJECT
public:
    explicit Divider(QWidget *parent = nullptr);
};
