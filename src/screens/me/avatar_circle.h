#pragma once

#include <QFont>
#include <QImage>
#include <QUrl>
#include <QWidget>

#include <optional>

class AvatarProvider;

// A round avatar: the image at a URL, or a letter on a pale accent disc while
// there is none (and when loading it fails). A newer URL wins over a load still
// under way.
class AvatarCircle : public QWidget {
    Q_OBJECT
public:
    AvatarCircle(AvatarProvider &avatars, int radius, int letterPx, QWidget *parent = nullptr,
                 QFont::Weight letterWeight = QFont::Bold);

    // The letter shown without an image.
    void setLetter(const QString &letter);
    QString letter() const { return _letter; }
    // Loads the image at `url`; none drops the image and shows the letter.
    void setImageUrl(const std::optional<QUrl> &url);
    std::optional<QUrl> imageUrl() const { return _url; }
    bool hasImage() const { return !_image.isNull(); }

    // The first character of a user name, upper-cased; "U" for none or "".
    static QString letterFor(const QString &username);

    QSize sizeHint() const override;

Q_SIGNALS:
    // An image load ended (shown or not).
    void imageLoaded(bool shown);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void load(QUrl url, quint64 sequence);

    AvatarProvider &_avatars;
    int _radius;
    int _letterPx;
    QFont::Weight _letterWeight;
    QString _letter = QStringLiteral("U");
    std::optional<QUrl> _url;
    QImage _image;
    quint64 _sequence = 0;
};
