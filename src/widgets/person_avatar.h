#pragma once

#include <QColor>
#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _size;
    int _letterPx;
    QString _initials;
    QColor _color;
};
