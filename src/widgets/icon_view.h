#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

// A monochrome icon drawn in one colour at a fixed size.
class IconView : public QWidget {
    Q_OBJECT
public:
    IconView(const QIcon &icon, int size, const QColor &color, QWidget *parent = nullptr);

    void setIcon(const QIcon &icon);
    void setColor(const QColor &color);
    QIcon icon() const { return _icon; }
    QColor color() const { return _color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon _icon;
    QColor _color;
    int _size;
};
