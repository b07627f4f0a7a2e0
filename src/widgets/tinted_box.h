#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <functional>

class QHBoxLayout;

// A rounded box with a fill and an optional border around a row of widgets:
// badges, tags and header strips. Tappable when given an action.
class TintedBox : public QWidget {
    Q_OBJECT
public:
    TintedBox(const QColor &fill, const QColor &border, int radius, QMargins padding, QWidget *parent = nullptr);

    QHBoxLayout *row() const { return _row; }
    void setAction(std::function<void()> action);
    // Only the top corners rounded (a card's head strip).
    void setTopCornersOnly(bool on);
    // A rule along the top edge (a list line under the one above it).
    void setTopRule(const QColor &color, qreal width);
    QColor topRuleColor() const { return _ruleColor; }
    qreal topRuleWidth() const { return _ruleWidth; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QColor _fill;
    QColor _border;
    int _radius;
    bool _topOnly = false;
    QColor _ruleColor;
    qreal _ruleWidth = 0;
    QHBoxLayout *_row;
    std::function<void()> _action;
};

// A filled disc holding one centred text (an initial).
class LetterDisc : public QWidget {
    Q_OBJECT
public:
    LetterDisc(const QString &text, int size, const QColor &fill, const QColor &textColor, const QFont &font,
               QWidget *parent = nullptr);
    QString text() const { return _text; }
    QColor fill() const { return _fill; }
    QSize sizeHint() const override { return {_size, _size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    int _size;
    QColor _fill;
    QColor _textColor;
    QFont _font;
};

// The colour at an alpha of its own (0..1).
QColor atAlpha(QColor color, qreal alpha);
