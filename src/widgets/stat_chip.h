/*
 * Provides a small fixed-size chip whose count can change after construction while its label and
 * colour stay as given.
 */
#pragma once

#include "widgets/stat_chip_style.h"

#include <QColor>
#include <QString>
#include <QWidget>

// A count with its label behind a coloured dot: "● 待办 3".
class StatChip : public QWidget {
    Q_OBJECT
public:
    StatChip(const QString &label, const QColor &color, QWidget *parent = nullptr,
             const theme::StatChipStyle &st = st::statChip);

    void setCount(int count);
    QString label() const { return _label; }
    int count() const { return _count; }
    QColor color() const { return _color; }
    // "待办 3".
    QString text() const;

    QSize sizeHint() const override;
    // Equal to the hint, so that a layout does not squeeze the text.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Held by reference: a style passed in must outlive the chip.
    const theme::StatChipStyle &_st;
    QString _label;
    QColor _color;
    int _count = 0;
};
