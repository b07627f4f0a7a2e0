#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// The focus timer's phase ring with the time left inside it. Digits are laid
// out in cells of one width, so the time does not jitter as it counts down.
class PomodoroRing : public QWidget {
public:
    explicit PomodoroRing(QWidget *parent);

    void set(double progress, const QColor &color, const QString &time, const QString &caption);

    double progress() const { return _progress; }
    QColor color() const { return _color; }
    QString time() const { return _time; }
    QString caption() const { return _caption; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double _progress = 0;
    QColor _color;
    QString _time;
    QString _caption;
};
