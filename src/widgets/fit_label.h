#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

// One line of plain text, mostly a figure, that is never cut unseen: where the
// label is narrower than its text, the text is painted in a smaller font that
// fits, down to a floor; narrower still, it ends in an ellipsis. A figure
// clipped at either edge would read as another figure. A layout may squeeze
// the label: it asks for its text's width, not insists on it.
class FitLabel : public QLabel {
    Q_OBJECT
public:
    // In `font` (the largest it is shown in) and `color`, as textLabel makes a label.
    FitLabel(const QFont &font, const QColor &color, QWidget *parent = nullptr);

    // The smallest pixel size the font steps down to.
    void setMinimumPixelSize(int pixels);
    int minimumPixelSize() const { return _minimumPixelSize; }
    // The font and the text painted at the label's present width.
    QFont shownFont() const { return fontFor(contentsRect().width()); }
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont fontFor(int width) const;

    int _minimumPixelSize = 9;
};
