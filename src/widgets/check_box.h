#pragma once

#include "widgets/check_box_style.h"
#include "widgets/theme/text_style.h"

#include <QCheckBox>

class QPainter;

// Paints the box alone into `box` (box × box from the style): the lists that
// draw their own rows use it too.
void paintCheckMark(QPainter &p, const QRectF &box, bool checked, const theme::CheckBoxStyle &st = st::checkBox);

// A check box drawn as the lists draw theirs, its label in a text style. The
// whole widget, label included, takes the click.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    CheckBox(const QString &text, const theme::TextStyle &label, QWidget *parent = nullptr,
             const theme::CheckBoxStyle &st = st::checkBox);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    const theme::CheckBoxStyle &_st;
    theme::ColorToken _textColor;
};
