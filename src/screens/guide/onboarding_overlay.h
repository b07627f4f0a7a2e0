#pragma once

#include "models/onboarding_step.h"
#include "platform/app_timer.h"
#include "screens/guide/guide_styles.h"
#include "screens/guide/onboarding_geometry.h"

#include <QPointer>
#include <QWidget>

class Navigator;
class OnboardingBubble;

// What one guide step shows.
struct OnboardingOverlayFields {
    OnboardingStep step;
    QString scenarioTitle;
    int index = 0;
    int count = 0;
    bool completed = false;  // enables the primary button
    bool isLast = false;
    bool dontShowAgain = true;
    bool showDontShowAgain = false;  // a full scenario, not a module tour

    bool operator==(const OnboardingOverlayFields &other) const;
};

// One guide step drawn over the live window: a dimming with a hole around the
// step's control and a bubble next to it. Only the bubble takes input; this
// widget and its dimming let every click through to the controls below. The
// bubble is therefore not a child of this widget but of the nearest ancestor
// that takes input, kept above everything else there.
//
// The overlay follows its control frame by frame while visible, and steps aside
// (drawing nothing) while the control's page is not the navigator's current one
// or a modal window is open; it then looks again every 250 ms.
class OnboardingOverlay : public QWidget {
    Q_OBJECT
public:
    // Controls are looked for among the navigator's pages (the window when null).
    // No style record: the bubble's buttons are sheet rules built from st::onboardingOverlay.
    explicit OnboardingOverlay(Navigator *navigator, QWidget *parent = nullptr);
    ~OnboardingOverlay() override;

    void setFields(const OnboardingOverlayFields &fields);
    const OnboardingOverlayFields &fields() const { return _fields; }

    // Drawing the step now (not stepped aside for a covered page or a dialog).
    bool isGuideVisible() const { return _guideVisible; }
    // The target's box in this widget's coordinates, when it is on screen.
    const spotlight::Hole &hole() const { return _hole; }
    const spotlight::Placement &placement() const { return _placement; }
    // The card with its pointer; null only after its parent went away.
    QWidget *bubble() const;
    // The fade-in's current opacity (0 … 1).
    qreal opacity() const { return _opacity; }

    // Looks at the target now instead of at the next frame.
    void refresh();
    // Gone from the screen at once and deleted later: it may be ended from one
    // of its own buttons.
    void dismiss();

Q_SIGNALS:
    void nextClicked();
    void skipClicked();
    void dontShowAgainChanged(bool value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Located {
        bool hidden = false;
        spotlight::Hole hole;
    };
    Located locate();
    QWidget *target();
    void setGuideVisible(bool visible);
    void adoptBubble();
    void place(const spotlight::Hole &hole);

    const theme::OnboardingOverlayStyle &_st;
    QPointer<Navigator> _navigator;
    QPointer<OnboardingBubble> _bubble;
    OnboardingOverlayFields _fields;
    AppTimer _follow;
    AppTimer _hiddenWatch;
    AppTimer _fade;  // frames of the fade-in, on the timer source so tests can step it
    int _fadeElapsedMs = 0;
    bool _dismissed = false;
    qreal _opacity = 0;
    bool _guideVisible = false;
    spotlight::Hole _hole;
    spotlight::Placement _placement;
    bool _placed = false;
    int _measuredWidth = -1;  // the card's height is measured again for a new width or new texts
    int _measuredHeight = 0;
    QImage _shadow;  // the card's blurred shadow, for the card's current size
    QPointer<QWidget> _target;
    QString _targetId;
    AppTimer _searchPause;  // a missing control is looked for a few times a second
};
