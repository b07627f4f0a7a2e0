#pragma once

#include "screens/guide/guide_styles.h"
#include "screens/guide/onboarding_geometry.h"

#include <QString>
#include <QWidget>

class ElidedLabel;
class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;
struct OnboardingOverlayFields;

// The guide's card and its pointer. Paints the card's face and the pointer; its
// contents sit in a transparent child laid over the card.
class OnboardingBubble : public QWidget {
public:
    OnboardingBubble(const theme::OnboardingOverlayStyle &st, QWidget *parent);

    void setFields(const OnboardingOverlayFields &f);
    // Fonts follow the window's font scale.
    // True when the fonts changed.
    bool setScale(qreal scale);
    // The card's height at a width, as its contents ask.
    int cardHeight(int width) const;
    void setPlacement(const spotlight::Placement &placement);

    QPushButton *skipButton() const { return _skip; }
    QPushButton *nextButton() const { return _next; }
    // "下次不再提示" with its tick.
    QAbstractButton *toggleButton() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    class ProgressDots;
    class ToggleRow;

    void _buildHeader(QVBoxLayout *column);
    void _buildTexts(QVBoxLayout *column);
    void _buildToggle(QVBoxLayout *column);
    void _buildActions(QVBoxLayout *column);
    void setTexts();

    const theme::OnboardingOverlayStyle &_st;
    QWidget *_card;
    ProgressDots *_dots = nullptr;
    ElidedLabel *_scenarioTitle = nullptr;
    QLabel *_title = nullptr;
    QLabel *_body = nullptr;
    QWidget *_toggleBox = nullptr;
    ToggleRow *_toggle = nullptr;
    QPushButton *_skip = nullptr;
    QPushButton *_next = nullptr;
    spotlight::Placement _placement;
    qreal _scale = 0;
    QString _titleText;
    QString _bodyText;
};
