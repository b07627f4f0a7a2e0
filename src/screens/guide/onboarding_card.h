#pragma once

#include "screens/guide/guide_styles.h"
#include "widgets/theme/icons.h"

#include <QAbstractButton>

class QLabel;

// A tappable choice of the guide's start pages: an icon tile, a title over a
// subtitle and a chevron, in a white rounded box. The whole card is the button
// (mouse, Space and Enter); clicked() is its tap.
class OnboardingCard : public QAbstractButton {
    Q_OBJECT
public:
    OnboardingCard(icons::Icon icon, const QString &title, const QString &subtitle, bool highlighted,
                   QWidget *parent = nullptr, const theme::OnboardingCardStyle &st = st::onboardingCard);

    icons::Icon icon() const { return _icon; }
    QString title() const;
    QString subtitle() const;
    bool highlighted() const { return _highlighted; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void applyFontScale();
    QPainterPath box() const;

    const theme::OnboardingCardStyle &_st;
    icons::Icon _icon;
    bool _highlighted;
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    double _fontScale = 0;
};
