#pragma once

#include "widgets/theme/icons.h"

#include <QAbstractButton>

class IconView;
class QLabel;

// One tappable row of the Me page's menu: an icon in a small rounded square, a
// title, an optional grey subtitle below it and a chevron at the end. The
// destructive kind is a dense red row on a light red ground.
class ProfileMenuRow : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { Normal, Destructive };

    ProfileMenuRow(icons::Icon icon, const QString &title, const QString &subtitle = QString(),
                   Kind kind = Kind::Normal, QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;
    // An empty subtitle hides the second line.
    void setSubtitle(const QString &subtitle);
    Kind kind() const { return _kind; }
    // Font sizes follow the window's font scale.
    void setFontScale(qreal scale);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Kind _kind;
    QWidget *_badge;
    QLabel *_title;
    QLabel *_subtitle;
    bool _hovered = false;
};
