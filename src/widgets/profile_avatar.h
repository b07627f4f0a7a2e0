#pragma once

#include <QPixmap>
#include <QWidget>

// The round avatar of the Me page's header: the user's picture, or a letter on
// a light accent ground while there is none.
class ProfileAvatar : public QWidget {
    Q_OBJECT
public:
    explicit ProfileAvatar(int radius = 30, QWidget *parent = nullptr);

    void setLetter(const QString &letter);
    QString letter() const { return _letter; }
    // A null picture shows the letter.
    void setImage(const QPixmap &image);
    bool hasImage() const { return !_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _radius;
    QString _letter;
    QPixmap _image;
};
