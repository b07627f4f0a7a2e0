#pragma once

#include <QComboBox>

// A drop-down in the sheet's field frame (fill, outline, rounded corners), its
// arrow drawn inside the frame rather than as a button face over its edge.
class FieldComboBox : public QComboBox {
public:
    explicit FieldComboBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
