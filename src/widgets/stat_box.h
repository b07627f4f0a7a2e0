#pragma once

#include "widgets/stat_box_style.h"

#include <QColor>
#include <QWidget>

class QLabel;

// A label over a bold value, both in one colour, on a light tint of it. It
// takes its share of a row.
class StatBox : public QWidget {
    Q_OBJECT
public:
    StatBox(const QString &label, const QString &value, const QColor &color, QWidget *parent = nullptr,
            const theme::StatBoxStyle &st = st::statBox);

    void setValue(const QString &value);
    QString label() const;
    QString value() const;
    QColor color() const { return _color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const theme::StatBoxStyle &_st;
    QColor _color;
    QLabel *_label;
    QLabel *_value;
};
