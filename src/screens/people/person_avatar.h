#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

// A person's round avatar: the name's colour as a light disc with the first
// character of the name in the full colour. The same name looks the same on
// every screen.
class PersonAvatar : public QWidget {
    Q_OBJECT
public:
    // `letterPx` is scaled by the window's font scale.
    explicit PersonAvatar(const QString &name, int size = 34, int letterPx = 13, QWidget *parent = nullptr);

    void setName(const QString &name);
    QString initials() const { return _initials; }
    QColor color() const { return _color; }

    QSize sizeHint() const override { return {_size, _size}; }

    // The avatar as the widget draws it, into `box` (painted lists draw it without a widget).
    static void paint(QPainter &p, const QRectF &box, const QString &initials, const QColor &color,
                      const QFont &letterFont);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _size;
    int _letterPx;
    QString _initials;
    QColor _color;
};
