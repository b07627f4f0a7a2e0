/*
 * Keeps one guide step matched to a control that may move, vanish or be covered while the window
 * stays live. Timers, resizes, page changes and new fields lead to refresh(), which asks locate()
 * where the control is, lets setGuideVisible() choose the timer that will ask again, and hands the
 * hole to place(). place() stores the geometry and the shadow that paintEvent() draws later.
 * _placed is the flag they share: code that may outdate the geometry clears it, and nothing is
 * painted until place() has set it again. After dismiss() the cycle cannot restart.
 */
#include "screens/guide/onboarding_overlay.h"

#include "screens/guide/onboarding_bubble.h"
#include "utils/colors/palette.h"
#include "widgets/cover_modality.h"
#include "widgets/navigator.h"
#include "widgets/onboarding_targets.h"
#include "widgets/ui_context.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

using Style = theme::OnboardingOverlayStyle;

// A missing control is looked for again at most this often.
constexpr int kSearchIntervalMs = 100;
constexpr int kFadeFrameMs = 16;

// One blur pass over the alpha channel, along rows or columns.
void boxBlur(QImage &image, int radius, bool horizontal)
{
    // The row or column is copied first, because px() overwrites the pixels that later averages
    // still need. A running sum then makes the cost independent of the radius. Positions past an
    // end repeat the end pixel, so the image must not be empty. With radius 1 the alphas 0, 0,
    // 255, 0, 0 become 0, 85, 85, 85, 0.
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<int> alpha(length);
    for (int line = 0; line < lines; ++line) {
        auto px = [&](int i) -> QRgb & {
            return horizontal ? reinterpret_cast<QRgb *>(image.scanLine(line))[i]
                              : reinterpret_cast<QRgb *>(image.scanLine(i))[line];
        };
        for (int i = 0; i < length; ++i)
            alpha[i] = qAlpha(px(i));
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += alpha[std::clamp(i, 0, length - 1)];
        const int span = 2 * radius + 1;
        for (int i = 0; i < length; ++i) {
            // A mask: only its alpha counts, the tint below gives the colour.
            px(i) = qRgba(0, 0, 0, sum / span);
            // Slides the window on to i + 1: the pixel entering on the right is added, the one
            // leaving on the left is taken out.
            sum += alpha[std::min(i + radius + 1, length - 1)] - alpha[std::max(i - radius, 0)];
        }
    }
}

// A soft rounded shadow: the shape filled, then blurred three times each way
// (close to a Gaussian of the blur's spread).
QImage shadowImage(const QSize &card, const Style &st)
{
    // The margin gives the blur room to run out. The image is therefore larger than the card by
    // pad on each side, and paintEvent() must subtract the same pad.
    const int pad = st.shadowBlur * 2;
    QImage image(card + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the blur writes to the pixels directly.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette::black.color());
        p.drawRoundedRect(QRectF(pad, pad, card.width(), card.height()), st.cardRadius, st.cardRadius);
    }
    // A blur radius of r reads as a Gaussian sigma of about r / 2 + 0.5.
    const qreal sigma = st.shadowBlur * 0.57735 + 0.5;
    // Three box passes of width w have a variance of (w * w - 1) / 4, solved here for the radius
    // (w - 1) / 2. A shadowBlur of 24 gives sigma 14.36, w 28.73 and a radius of 14; three passes
    // then reach 42 pixels, inside the margin of 48.
    const int box = qMax(1, qRound((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    for (int i = 0; i < 3; ++i) {
        boxBlur(image, box, true);
        boxBlur(image, box, false);
    }
    // Tint: keep the blurred alpha, take the shadow's colour.
    QImage tinted(image.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    QPainter p(&tinted);
    p.drawImage(0, 0, image);
    // SourceIn multiplies the shadow's colour by the alpha already there, so the colour's own
    // opacity weakens the blur further.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(tinted.rect(), st.cardShadow.color());
    return tinted;
}

}  // namespace

bool OnboardingOverlayFields::operator==(const OnboardingOverlayFields &o) const
{
    // Steps are compared member by member; a member added to what a step shows has to be added
    // here too, or a change in it would count as equal.
    const auto sameStep = [](const OnboardingStep &a, const OnboardingStep &b) {
        return a.targetId == b.targetId && a.tab == b.tab && a.title == b.title && a.body == b.body
            && a.check == b.check && a.kind == b.kind;
    };
    return sameStep(step, o.step) && scenarioTitle == o.scenarioTitle && index == o.index && count == o.count
        && completed == o.completed && isLast == o.isLast && dontShowAgain == o.dontShowAgain
        && showDontShowAgain == o.showDontShowAgain;
}

OnboardingOverlay::OnboardingOverlay(Navigator *navigator, QWidget *parent)
    : QWidget(parent), _st(st::onboardingOverlay), _navigator(navigator)
{
    setObjectName(QStringLiteral("onboardingOverlay"));
    // The dimming never takes input: clicks in the hole and on the dimming alike
    // reach the controls below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);

    _bubble = new OnboardingBubble(_st, this);
    _bubble->hide();
    connect(_bubble->nextButton(), &QPushButton::clicked, this, &OnboardingOverlay::nextClicked);
    connect(_bubble->skipButton(), &QPushButton::clicked, this, &OnboardingOverlay::skipClicked);
    // Only the wish is reported. _fields changes in setFields() alone, so the toggle follows once
    // the owner passes the new value back.
    connect(_bubble->toggleButton(), &QAbstractButton::clicked, this,
            [this] { Q_EMIT dontShowAgainChanged(!_fields.dontShowAgain); });
    _bubble->setFields(_fields);

    _searchPause.setSingleShot(true);
    _searchPause.setInterval(kSearchIntervalMs);
    _follow.setInterval(_st.followMs);
    connect(&_follow, &AppTimer::timeout, this, &OnboardingOverlay::refresh);
    _hiddenWatch.setInterval(_st.hiddenPollMs);
    connect(&_hiddenWatch, &AppTimer::timeout, this, &OnboardingOverlay::refresh);

    // The fade-in plays once, when the guide comes up.
    auto *effect = new QGraphicsOpacityEffect(_bubble);
    effect->setOpacity(0);
    _bubble->setGraphicsEffect(effect);
    _fade.setInterval(kFadeFrameMs);
    connect(&_fade, &AppTimer::timeout, this, [this] {
        // Time is counted in ticks, not read from a clock, so late ticks lengthen the fade instead
        // of skipping part of it. With a fadeMs of 160 the fifth tick is at progress 0.5, where
        // OutCubic already gives an opacity of 0.875.
        _fadeElapsedMs += kFadeFrameMs;
        const qreal progress = std::min<qreal>(1.0, qreal(_fadeElapsedMs) / std::max(1, _st.fadeMs));
        _opacity = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress);
        if (progress >= 1.0) {
            _fade.stop();
            _opacity = 1;
            // Without the effect the bubble paints straight to the window again.
            if (_bubble)
                _bubble->setGraphicsEffect(nullptr);
        } else if (_bubble) {
            if (auto *e = qobject_cast<QGraphicsOpacityEffect *>(_bubble->graphicsEffect()))
                e->setOpacity(_opacity);
        }
        update();
    });
    _fade.start();

    if (_navigator)
        connect(_navigator, &QStackedWidget::currentChanged, this, [this] {
            // The control may have just come on screen with the new page, so the search does not
            // wait for the pause to end.
            _searchPause.stop();
            refresh();
        });
    // Dialogs draw a picture of the window behind them as they open: step aside
    // before that picture is taken.
    qApp->installEventFilter(this);
    // The first look waits for the event loop, which lets the creator finish setting up the
    // overlay. As the call is bound to this object, it is dropped if the overlay is deleted first.
    QTimer::singleShot(0, this, &OnboardingOverlay::refresh);
}

OnboardingOverlay::~OnboardingOverlay()
{
    // dismiss() may have removed the filter already; Qt ignores a second removal. Likewise the
    // guarded pointer is null if the bubble's parent went first, and deleting null does nothing.
    qApp->removeEventFilter(this);
    // The bubble lives with another parent.
    delete _bubble.data();
}

QWidget *OnboardingOverlay::bubble() const
{
    return _bubble.data();
}

void OnboardingOverlay::setFields(const OnboardingOverlayFields &fields)
{
    // Has to be compared before _fields is overwritten. A new target drops the cached control and
    // the search pause, so the refresh() below searches at once.
    const bool newTarget = fields.step.targetId != _fields.step.targetId;
    _fields = fields;
    if (_bubble)
        _bubble->setFields(fields);
    if (newTarget) {
        _target.clear();
        _searchPause.stop();
    }
    _placed = false;
    // New texts can change the card's height at an unchanged width, so the measurement is
    // discarded as well.
    _measuredWidth = -1;
    refresh();
}

bool OnboardingOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // Sees the events of the whole application and swallows none of them. The hiding is immediate:
    // _guideVisible is already false when the event goes on, so paintEvent() draws nothing even if
    // the window is rendered before the pending update. The hidden watch later finds out when to
    // return.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w->isWindow() && (w->isModal() || CoverModality::isOpenOver(w)) && w != window())
            setGuideVisible(false);
    }
    return QWidget::eventFilter(watched, event);
}

void OnboardingOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _placed = false;
    refresh();
}

QWidget *OnboardingOverlay::target()
{
    const QString &id = _fields.step.targetId;
    QObject *root = _navigator ? static_cast<QObject *>(_navigator.data()) : window();
    // The cached control is kept only while it still carries the key of this step and still sits
    // under the same root. A widget that was given another key or moved elsewhere is searched for
    // anew.
    const QString key = OnboardingTargets::keyFor(id);
    if (_target && _targetId == id && _target->property(OnboardingTargets::property).toString() == key
        && (root == _target || (_navigator ? _navigator->isAncestorOf(_target) : _target->window() == window())))
        return _target;
    _target.clear();
    if (_searchPause.isActive())
        return nullptr;
    // Started before the search, whatever its result. If nothing is found at 0 ms, calls up to 100
    // ms return null without walking the widget tree again.
    _searchPause.start();
    _targetId = id;
    _target = qobject_cast<QWidget *>(OnboardingTargets::find(root, id));
    return _target;
}

OnboardingOverlay::Located OnboardingOverlay::locate()
{
    // There are three outcomes: hidden means step aside, a hole means point at the control, and
    // neither means show the bubble without a hole. The last covers a step without a target as
    // well as a control that is missing or not visible.
    Located where;
    // A modal window that contains this overlay does not count as covering it.
    QWidget *modal = QApplication::activeModalWidget();
    if ((modal && modal->window() != window()) || CoverModality::isCovered(window())) {
        where.hidden = true;
        return where;
    }
    if (_fields.step.targetId.isEmpty())
        return where;
    QWidget *control = target();
    if (!control)
        return where;
    if (_navigator) {
        // The page of the navigator that holds the control.
        QWidget *page = control;
        // Climbs to the navigator's direct child. A control outside the navigator ends with a null
        // page and is not treated as hidden.
        while (page && page->parentWidget() != _navigator)
            page = page->parentWidget();
        if (page && page != _navigator->currentWidget()) {
            where.hidden = true;
            return where;
        }
    }
    if (!control->isVisible() || control->size().isEmpty() || control->window() != window())
        return where;
    // The control need not be a descendant of the overlay, so both are mapped to the window they
    // share, which the check above has ensured. A control at (300, 200) and an overlay at (0, 40)
    // give a hole at (300, 160).
    const QPoint origin = control->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0));
    where.hole = QRectF(QRect(origin, control->size()));
    return where;
}

void OnboardingOverlay::dismiss()
{
    // Set first: the object lives on until the event loop deletes it, and a late refresh() must
    // not show the guide or start its timers again.
    _dismissed = true;
    qApp->removeEventFilter(this);
    _follow.stop();
    _hiddenWatch.stop();
    _fade.stop();
    _guideVisible = false;
    if (_bubble)
        _bubble->hide();
    hide();
    deleteLater();
}

void OnboardingOverlay::refresh()
{
    if (_dismissed)
        return;
    const Located where = locate();
    if (where.hidden) {
        setGuideVisible(false);
        return;
    }
    // Comes before place(), because a change of visibility clears _placed and so forces the
    // geometry to be worked out again.
    setGuideVisible(true);
    place(where.hole);
}

void OnboardingOverlay::setGuideVisible(bool visible)
{
    if (_dismissed)
        return;
    // One timer runs at a time. They are switched before the early return below, since a new
    // overlay already counts as not visible and would otherwise never start its hidden watch. A
    // running timer is left alone, as a restart would push back its next tick.
    if (visible) {
        _hiddenWatch.stop();
        if (!_follow.isActive())
            _follow.start();
    } else {
        _follow.stop();
        if (!_hiddenWatch.isActive())
            _hiddenWatch.start();
    }
    if (visible == _guideVisible)
        return;
    _guideVisible = visible;
    _placed = false;
    if (_bubble)
        _bubble->setVisible(visible);
    update();
}

void OnboardingOverlay::adoptBubble()
{
    if (!_bubble)
        return;
    // The nearest ancestor that takes input holds the bubble.
    QWidget *holder = parentWidget();
    // Qt withholds mouse events from the children of a transparent widget too, so the climb passes
    // such ancestors until one takes input or the top is reached.
    while (holder && holder->testAttribute(Qt::WA_TransparentForMouseEvents) && holder->parentWidget())
        holder = holder->parentWidget();
    if (!holder)
        holder = this;
    if (_bubble->parentWidget() != holder) {
        _bubble->setParent(holder);
        _placed = false;
    }
    // Kept above the later siblings too (the layers of the window's stack).
    const QObjectList &siblings = holder->children();
    // Child order is stacking order, so the last widget is the topmost. raise() reorders the very
    // list being walked, hence the break right after it; when the bubble is already on top nothing
    // is touched.
    for (auto it = siblings.crbegin(); it != siblings.crend(); ++it) {
        if ((*it)->isWidgetType()) {
            if (*it != _bubble)
                _bubble->raise();
            break;
        }
    }
}

void OnboardingOverlay::place(const spotlight::Hole &hole)
{
    adoptBubble();
    if (!_bubble)
        return;
    if (_bubble->setScale(ui::fontScale(this)))
        _measuredWidth = -1;
    const int width = qRound(spotlight::bubbleWidth(this->width(), _st));
    if (width != _measuredWidth) {
        _measuredWidth = width;
        _measuredHeight = _bubble->cardHeight(width);
    }
    const int strip = hole ? _st.arrowHeight : 0;
    // The pointer's strip is added only when there is a hole to point at, and the total never
    // exceeds the overlay's own height.
    const qreal height = qMin(_measuredHeight + strip, this->height());
    const spotlight::Placement placement = spotlight::place(size(), hole, height, _st);
    const QWidget *holder = _bubble->parentWidget();
    // The placement is in this widget's coordinates but the bubble sits in its holder's, so the
    // difference between the two origins is added.
    const QPoint offset = holder == this ? QPoint() : mapTo(window(), QPoint()) - holder->mapTo(window(), QPoint());
    const QRect bubbleRect = placement.bubble.toAlignedRect().translated(offset);
    // The usual exit while nothing moves. The bubble's real geometry is compared too, so a bubble
    // moved by something else is put back.
    if (_placed && hole == _hole && placement == _placement && _bubble->geometry() == bubbleRect)
        return;
    // Must be decided before _placement is replaced. The blur is costly, so moving the card reuses
    // the shadow and only a new size rebuilds it.
    const bool cardChanged = placement.card.size() != _placement.card.size() || _shadow.isNull();
    _hole = hole;
    _placement = placement;
    _placed = true;
    _bubble->setGeometry(bubbleRect);
    _bubble->setPlacement(placement);
    // Qt hides a widget when its parent changes, so a bubble just adopted has to be shown again.
    if (!_bubble->isVisible() && _guideVisible)
        _bubble->show();
    if (cardChanged)
        _shadow = shadowImage(placement.card.size().toSize(), _st);
    update();
}

void OnboardingOverlay::paintEvent(QPaintEvent *)
{
    if (!_guideVisible || !_placed)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The bubble fades through its own effect; this gives the dimming and the shadow the same
    // opacity.
    p.setOpacity(_opacity);
    const QPainterPath dim = spotlight::scrimPath(QRectF(rect()), _hole, !_fields.step.targetId.isEmpty(), _st);
    if (!dim.isEmpty())
        p.fillPath(dim, _st.scrim.color());
    // The card's shadow lies under the bubble, which is another widget.
    const QPointF card = _placement.bubble.topLeft() + _placement.card.topLeft();
    const int pad = _st.shadowBlur * 2;
    // The image starts pad before the card on both axes. With a blur of 24 and an offset of 8, a
    // card at (100, 200) puts it at (52, 160).
    p.drawImage(card + QPointF(-pad, _st.shadowOffset - pad), _shadow);
}
