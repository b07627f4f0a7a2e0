/*
 * Dims the window around the control a guide step points at and puts a card with a pointer beside
 * it. New fields, a resize, a page change and two timers all lead to refresh, which asks locate
 * for the control and then either hides the guide or calls place. place measures the card and
 * stores the hole, placement and shadow that paintEvent draws. The bubble is a separate widget
 * under an ancestor that takes input, because the overlay itself lets the mouse through. While the
 * guide is up one timer follows the control; while it is hidden the other waits for its return.
 */
#include "widgets/onboarding_overlay.h"

#include "utils/onboarding_targets.h"
#include "widgets/elided_label.h"
#include "widgets/icon_view.h"
#include "widgets/navigator.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/palette.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using Style = theme::OnboardingOverlayStyle;

const QString kNextLast = QStringLiteral("完成");
const QString kNextReady = QStringLiteral("下一步");
const QString kNextWaiting = QStringLiteral("完成本步后继续");
const QString kSkipLast = QStringLiteral("跳过引导");
const QString kSkipStep = QStringLiteral("跳过本步");
const QString kDontShowAgain = QStringLiteral("下次不再提示");

// A missing control is looked for again at most this often.
constexpr int kSearchIntervalMs = 100;
constexpr int kFadeFrameMs = 16;

void paintText(QWidget *label, const theme::TextStyle &style)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, style.color);
    label->setPalette(pal);
}

// One blur pass over the alpha channel, along rows or columns.
void boxBlur(QImage &image, int radius, bool horizontal)
{
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    // The line's alphas are copied first, because px overwrites them while later windows still
    // need the unblurred values.
    std::vector<int> alpha(length);
    for (int line = 0; line < lines; ++line) {
        // Swaps the roles of row and column, so the one loop below serves both directions.
        auto px = [&](int i) -> QRgb & {
            return horizontal ? reinterpret_cast<QRgb *>(image.scanLine(line))[i]
                              : reinterpret_cast<QRgb *>(image.scanLine(i))[line];
        };
        for (int i = 0; i < length; ++i)
            alpha[i] = qAlpha(px(i));
        int sum = 0;
        // The window around pixel 0; places outside the line repeat the edge pixel. With a radius
        // of 2 this adds alpha[0] three times, then alpha[1] and alpha[2].
        for (int i = -radius; i <= radius; ++i)
            sum += alpha[std::clamp(i, 0, length - 1)];
        const int span = 2 * radius + 1;
        for (int i = 0; i < length; ++i) {
            // A mask: only its alpha counts, the tint below gives the colour.
            px(i) = qRgba(0, 0, 0, sum / span);
            // Slides the window by one pixel, so the cost does not grow with the radius. With a
            // radius of 2 at i = 5 the window 3 to 7 gains alpha[8] and loses alpha[3].
            sum += alpha[std::min(i + radius + 1, length - 1)] - alpha[std::max(i - radius, 0)];
        }
    }
}

// A soft rounded shadow: the shape filled, then blurred three times each way
// (close to a Gaussian of the blur's spread).
QImage shadowImage(const QSize &card, const Style &st)
{
    // Room for the blur to spread on each side; paintEvent takes off the same pad, so the two must
    // change together. A blur of 10 turns a 300 by 200 card into a 340 by 240 image.
    const int pad = st.shadowBlur * 2;
    QImage image(card + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The braces end this painter before boxBlur writes to the image's pixels directly.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::palette::black.color());
        p.drawRoundedRect(QRectF(pad, pad, card.width(), card.height()), st.cardRadius, st.cardRadius);
    }
    // A blur radius of r reads as a Gaussian sigma of about r / 2 + 0.5.
    const qreal sigma = st.shadowBlur * 0.57735 + 0.5;
    // Three box passes of width 2b + 1 have a joint variance of ((2b + 1)² - 1) / 4, and solving
    // that for sigma gives b. A blur of 10 gives a sigma of 6.27 and b = 5.79, rounded to 6; three
    // passes then reach 18 pixels, inside the pad of 20.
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
    // SourceIn multiplies the fill by the alpha already there, so clear pixels stay clear and the
    // colour's own opacity scales the rest.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(tinted.rect(), st.cardShadow.color());
    return tinted;
}

// The step dots of the header.
class ProgressDots : public QWidget {
public:
    ProgressDots(const Style &st, QWidget *parent) : QWidget(parent), _st(st)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void set(int count, int index)
    {
        _count = count;
        _index = index;
        // The width depends on the index as well as the count, so it is fixed anew at each step,
        // rounded up so that a fraction of a pixel is not cut off.
        setFixedSize(qCeil(spotlight::progressDotsWidth(count, index, _st)), _st.dotHeight);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const qreal r = _st.dotHeight / 2.0;
        for (const spotlight::Dot &dot : spotlight::progressDots(_count, _index, _st)) {
            switch (dot.state) {
            case spotlight::DotState::current:
                p.setBrush(_st.dotCurrent.color());
                break;
            case spotlight::DotState::done:
                p.setBrush(_st.dotCurrent.withOpacity(_st.dotDoneOpacity));
                break;
            case spotlight::DotState::ahead:
                p.setBrush(_st.dotAhead.color());
                break;
            }
            p.drawRoundedRect(dot.rect, r, r);
        }
    }

private:
    const Style &_st;
    int _count = 0;
    int _index = 0;
};

// "下次不再提示" with its tick; the whole row is the button.
class ToggleRow : public QAbstractButton {
public:
    ToggleRow(const Style &st, QWidget *parent) : QAbstractButton(parent), _st(st)
    {
        setText(kDontShowAgain);
        setCursor(Qt::PointingHandCursor);
        // Hover makes the widget repaint as the pointer enters and leaves, which the wash drawn
        // under underMouse() needs.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

    // A click does not flip the tick by itself: the overlay reports the wish, and the tick changes
    // when setFields brings the new value.
    void setTicked(bool ticked)
    {
        _ticked = ticked;
        update();
    }
    bool ticked() const { return _ticked; }

    QSize sizeHint() const override
    {
        const QFontMetrics fm = fontMetrics();
        // The taller of icon and text sets the height: an icon of 18, a text of 16 and a padding
        // of 4 give 26.
        const int h = qMax(_st.toggleIconSize, fm.height()) + 2 * _st.togglePadding;
        return {_st.toggleIconSize + _st.toggleIconGap + fm.horizontalAdvance(text()) + 2, h};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(_st.toggleInk.withOpacity(_st.toggleInkOpacity * (isDown() ? 2 : 1)));
            p.drawRoundedRect(QRectF(rect()), _st.toggleRadius, _st.toggleRadius);
        }
        const int s = _st.toggleIconSize;
        const QColor color = _ticked ? _st.toggleOn.color() : _st.toggleOff.color();
        const QIcon glyph = icons::glyph(_ticked ? icons::Icon::CheckCircle : icons::Icon::CircleOutline);
        p.drawPixmap(0, (height() - s) / 2, icons::tinted(glyph, color, s, devicePixelRatioF()));
        p.setPen(_st.toggleLabel.color.color());
        p.drawText(QRect(s + _st.toggleIconGap, 0, width() - s - _st.toggleIconGap, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    const Style &_st;
    bool _ticked = true;
};

}  // namespace

// The card and its pointer. Paints the card's face and the pointer; its
// contents sit in a transparent child laid over the card.
class OnboardingBubble : public QWidget {
public:
    OnboardingBubble(const Style &st, QWidget *parent) : QWidget(parent), _st(st)
    {
        setObjectName(QStringLiteral("onboardingBubble"));
        // The layout belongs to this child and not to the bubble, whose rectangle also takes in
        // the pointer's strip.
        _card = new QWidget(this);
        auto *column = new QVBoxLayout(_card);
        column->setContentsMargins(st.cardPadding);
        column->setSpacing(0);

        auto *header = new QHBoxLayout;
        header->setSpacing(st.headerGap);
        dots = new ProgressDots(st, _card);
        header->addWidget(dots, 0, Qt::AlignVCenter);
        scenarioTitle = new ElidedLabel(_card);
        scenarioTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Ignored keeps a long title from widening the card; the label takes what the dots leave
        // over.
        scenarioTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        scenarioTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        scenarioTitle->setObjectName(QStringLiteral("onboardingScenarioTitle"));
        paintText(scenarioTitle, st.scenarioTitle);
        header->addWidget(scenarioTitle, 1, Qt::AlignVCenter);
        column->addLayout(header);

        column->addSpacing(st.titleGap);
        title = new QLabel(_card);
        title->setObjectName(QStringLiteral("onboardingTitle"));
        title->setTextFormat(Qt::RichText);
        title->setWordWrap(true);
        paintText(title, st.title);
        column->addWidget(title);

        column->addSpacing(st.hintGap);
        auto *hint = new QHBoxLayout;
        hint->setSpacing(st.bulbGap);
        auto *bulbBox = new QVBoxLayout;
        // The top margin lowers the bulb against the text, and the stretch below holds it there
        // when the body wraps to more lines.
        bulbBox->setContentsMargins(0, st.bulbTop, 0, 0);
        bulbBox->addWidget(new IconView(icons::glyph(icons::Icon::LightbulbOutline), st.bulbSize, st.bulb, _card));
        bulbBox->addStretch(1);
        hint->addLayout(bulbBox);
        body = new QLabel(_card);
        body->setObjectName(QStringLiteral("onboardingBody"));
        body->setTextFormat(Qt::RichText);
        body->setWordWrap(true);
        body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        paintText(body, st.body);
        hint->addWidget(body, 1, Qt::AlignTop);
        column->addLayout(hint);

        // The gap above the toggle is a margin inside this box, so hiding the box removes the gap
        // too.
        toggleBox = new QWidget(_card);
        auto *toggleLayout = new QHBoxLayout(toggleBox);
        toggleLayout->setContentsMargins(0, st.toggleGap, 0, 0);
        toggle = new ToggleRow(st, toggleBox);
        toggle->setObjectName(QStringLiteral("onboardingDontShowAgain"));
        toggleLayout->addWidget(toggle, 0, Qt::AlignLeft);
        toggleLayout->addStretch(1);
        column->addWidget(toggleBox);

        column->addSpacing(st.actionsGap);
        auto *actions = new QHBoxLayout;
        actions->setSpacing(0);
        skip = new QPushButton(_card);
        skip->setObjectName(QStringLiteral("onboardingSkip"));
        theme::setButtonVariant(skip, theme::ButtonVariant::Text);
        skip->setAutoDefault(false);
        skip->setCursor(Qt::PointingHandCursor);
        theme::setRole(skip, theme::Role::GuideSkipButton);
        skip->setMinimumHeight(st.skipMinHeight);
        actions->addWidget(skip);
        actions->addStretch(1);
        next = new QPushButton(_card);
        next->setObjectName(QStringLiteral("onboardingNext"));
        theme::setButtonVariant(next, theme::ButtonVariant::Filled);
        next->setAutoDefault(false);
        next->setCursor(Qt::PointingHandCursor);
        theme::setRole(next, theme::Role::GuideNextButton);
        next->setMinimumHeight(st.nextMinHeight);
        actions->addWidget(next);
        column->addLayout(actions);
    }

    void setFields(const OnboardingOverlayFields &f)
    {
        dots->set(f.count, f.index);
        scenarioTitle->setFullText(f.scenarioTitle);
        _titleText = f.step.title;
        _bodyText = f.step.body;
        setTexts();
        toggleBox->setVisible(f.isLast && f.showDontShowAgain);
        toggle->setTicked(f.dontShowAgain);
        skip->setText(f.isLast ? kSkipLast : kSkipStep);
        // The last step wins over the other two cases, so its label stays the same before and
        // after completion; only the enabled state below differs.
        next->setText(f.isLast ? kNextLast : f.completed ? kNextReady : kNextWaiting);
        next->setEnabled(f.completed);
    }

    // Fonts follow the window's font scale.
    // True when the fonts changed.
    bool setScale(qreal scale)
    {
        // _scale starts at 0, so the first real scale is applied. The result tells place() that
        // the measured height no longer holds.
        if (scale == _scale)
            return false;
        _scale = scale;
        scenarioTitle->setFont(theme::font(_st.scenarioTitle, scale));
        title->setFont(theme::font(_st.title, scale));
        body->setFont(theme::font(_st.body, scale));
        toggle->setFont(theme::font(_st.toggleLabel, scale));
        skip->setFont(theme::font(_st.skip, scale));
        next->setFont(theme::font(_st.next, scale));
        // The texts carry pixel line heights worked out from the old scale, so new fonts alone are
        // not enough.
        setTexts();
        return true;
    }

    // Line heights are in pixels of the scaled fonts.
    void setTexts()
    {
        // The overlay's constructor sets the fields before any scale is known, hence 1.0 until
        // then. A 16 pixel font at a scale of 1.25 is passed as 20.
        const qreal scale = _scale > 0 ? _scale : 1.0;
        title->setText(theme::spacedText(_titleText, qRound(_st.title.pixelSize * scale), _st.title.lineHeight));
        body->setText(theme::spacedText(_bodyText, qRound(_st.body.pixelSize * scale), _st.body.lineHeight));
    }

    // The card's height at a width, as its contents ask.
    int cardHeight(int width) const
    {
        QLayout *layout = _card->layout();
        // Brings the layout up to date with changed texts and fonts before it is asked for a
        // height.
        layout->activate();
        // Wrapped labels make the height depend on the width; the total forms include the layout's
        // margins.
        return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    }

    void setPlacement(const spotlight::Placement &placement)
    {
        _placement = placement;
        // Rounded outwards, so the child covers the whole of a card with fractional edges. The
        // card's coordinates are relative to the bubble.
        _card->setGeometry(placement.card.toAlignedRect());
        update();
    }

    ProgressDots *dots;
    ElidedLabel *scenarioTitle;
    QLabel *title;
    QLabel *body;
    QWidget *toggleBox;
    ToggleRow *toggle;
    QPushButton *skip;
    QPushButton *next;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so the path moves in by half its width and the border
        // stays inside the card. The radius shrinks by the same amount to keep the outer corner at
        // cardRadius.
        const qreal half = _st.cardBorderWidth / 2.0;
        const QRectF card = _placement.card.adjusted(half, half, -half, -half);
        p.setPen(QPen(_st.cardBorder.color(), _st.cardBorderWidth));
        p.setBrush(_st.card.color());
        p.drawRoundedRect(card, _st.cardRadius - half, _st.cardRadius - half);
        if (!_placement.hasArrow)
            return;
        // The strip sits on the card's side and runs one pixel into its border.
        const qreal stripTop = _placement.above ? _placement.card.bottom() - _st.arrowOverlap
                                                : _placement.card.top() - _st.arrowHeight + _st.arrowOverlap;
        // For a card whose top is at 8, an arrow height of 8 and an overlap of 1, the strip runs
        // from 1 to 9. The fill is drawn without a pen and covers the card's border where the two
        // overlap.
        const QPolygonF tri = spotlight::arrowTriangle(_placement.tipX, _placement.above, _st).translated(0, stripTop);
        p.setPen(Qt::NoPen);
        p.setBrush(_st.card.color());
        p.drawPolygon(tri);
        QPen line(_st.arrowLine.color(), _st.arrowLineWidth);
        line.setCapStyle(Qt::RoundCap);
        line.setJoinStyle(Qt::RoundJoin);
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        // A polyline does not join its last point to the first, so that side of the triangle gets
        // no outline.
        p.drawPolyline(tri);
    }

private:
    const Style &_st;
    QWidget *_card;
    spotlight::Placement _placement;
    qreal _scale = 0;
    QString _titleText;
    QString _bodyText;
};

bool OnboardingOverlayFields::operator==(const OnboardingOverlayFields &o) const
{
    // A field added to the step or to the struct has to be added here as well, or two different
    // states compare equal.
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
    connect(_bubble->next, &QPushButton::clicked, this, &OnboardingOverlay::nextClicked);
    connect(_bubble->skip, &QPushButton::clicked, this, &OnboardingOverlay::skipClicked);
    // Reports the opposite of the stored value without storing it; the owner answers through
    // setFields.
    connect(_bubble->toggle, &QAbstractButton::clicked, this,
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
    // Starts invisible, so the bubble does not flash at full strength before the first fade frame.
    effect->setOpacity(0);
    _bubble->setGraphicsEffect(effect);
    _fade.setInterval(kFadeFrameMs);
    connect(&_fade, &AppTimer::timeout, this, [this] {
        // Time is counted in ticks and not read from a clock. A fade of 200 ms is at 0.96 after 12
        // ticks and ends on the 13th, where 208 is cut to 1.0. The max keeps a fade of 0 from
        // dividing by zero.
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
        // The dimming and the shadow use _opacity as well, so the overlay repaints along with the
        // bubble.
        update();
    });
    _fade.start();

    if (_navigator)
        connect(_navigator, &QStackedWidget::currentChanged, this, [this] {
            // The control may stand on the page just shown, so the next search must not wait for
            // the pause.
            _searchPause.stop();
            refresh();
        });
    // Dialogs draw a picture of the window behind them as they open: step aside
    // before that picture is taken.
    qApp->installEventFilter(this);
    // The first refresh waits for the event loop, when the constructors have finished.
    QTimer::singleShot(0, this, &OnboardingOverlay::refresh);
}

OnboardingOverlay::~OnboardingOverlay()
{
    qApp->removeEventFilter(this);
    // The bubble lives with another parent.
    delete _bubble.data();
}

QWidget *OnboardingOverlay::bubble() const
{
    // Null once a parent has deleted the bubble, which is why its users test it first.
    return _bubble.data();
}

void OnboardingOverlay::setFields(const OnboardingOverlayFields &fields)
{
    // Compared before _fields is overwritten below.
    const bool newTarget = fields.step.targetId != _fields.step.targetId;
    _fields = fields;
    if (_bubble)
        _bubble->setFields(fields);
    if (newTarget) {
        _target.clear();
        _searchPause.stop();
    }
    // New texts can change the card's height at an unchanged width, so both the placement and the
    // measurement are dropped before refresh.
    _placed = false;
    _measuredWidth = -1;
    refresh();
}

bool OnboardingOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        // Showing another modal window hides the guide at once instead of at the next tick. That
        // also starts the hidden watch, whose refresh brings the guide back when the modal has
        // closed. The event itself passes on to its receiver.
        if (w->isWindow() && w->isModal() && w != window())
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
    const QString key = OnboardingTargets::keyFor(id);
    // The remembered control counts only while the id is the same, it still carries the key and it
    // still stands under the root. Otherwise it is forgotten and searched for again.
    if (_target && _targetId == id && _target->property(OnboardingTargets::property).toString() == key
        && (root == _target || (_navigator ? _navigator->isAncestorOf(_target) : _target->window() == window())))
        return _target;
    _target.clear();
    if (_searchPause.isActive())
        return nullptr;
    // Started before the search, so a failed search also counts and the follow timer cannot walk
    // the object tree at every tick. Until the pause ends, callers get null.
    _searchPause.start();
    _targetId = id;
    _target = qobject_cast<QWidget *>(OnboardingTargets::find(root, id));
    return _target;
}

// Has three outcomes: hidden, when the guide should step aside; a hole, when the control can be
// shown; or neither, when the guide stays up without pointing at anything.
OnboardingOverlay::Located OnboardingOverlay::locate()
{
    Located where;
    QWidget *modal = QApplication::activeModalWidget();
    // A modal that is the overlay's own window does not hide the guide.
    if (modal && modal->window() != window()) {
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
        // Climbs to the direct child of the navigator. It ends at null when the control is not
        // inside the navigator, and the page test is then skipped.
        while (page && page->parentWidget() != _navigator)
            page = page->parentWidget();
        if (page && page != _navigator->currentWidget()) {
            where.hidden = true;
            return where;
        }
    }
    // Such a control leaves the guide visible but without a hole, unlike one on a covered page.
    if (!control->isVisible() || control->size().isEmpty() || control->window() != window())
        return where;
    // Both points go through the window, as the control and the overlay may sit in different
    // branches of it. A control at (200, 150) and an overlay at (0, 30) give a hole at (200, 120).
    const QPoint origin = control->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0));
    where.hole = QRectF(QRect(origin, control->size()));
    return where;
}

void OnboardingOverlay::dismiss()
{
    // Set first, so refresh and setGuideVisible do nothing in the time before the deletion.
    _dismissed = true;
    qApp->removeEventFilter(this);
    _follow.stop();
    _hiddenWatch.stop();
    _fade.stop();
    _guideVisible = false;
    if (_bubble)
        _bubble->hide();
    hide();
    // Deferred, so a slot of the bubble's own buttons can call dismiss; the destructor deletes the
    // bubble.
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
    // Comes before place, which shows the bubble only if the guide is visible. A change of
    // visibility also clears _placed, so place cannot return early on an old layout.
    setGuideVisible(true);
    place(where.hole);
}

void OnboardingOverlay::setGuideVisible(bool visible)
{
    if (_dismissed)
        return;
    if (visible) {
        _hiddenWatch.stop();
        // Starting a running timer would begin its interval again, and frequent refreshes would
        // put off the next tick.
        if (!_follow.isActive())
            _follow.start();
    } else {
        _follow.stop();
        if (!_hiddenWatch.isActive())
            _hiddenWatch.start();
    }
    // The timers are settled before this return, so the right one runs even when the visibility
    // stays as it was.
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
    // A widget that is transparent to the mouse takes its children with it, so the buttons could
    // not be clicked under one. The climb stops at a widget without a parent.
    while (holder && holder->testAttribute(Qt::WA_TransparentForMouseEvents) && holder->parentWidget())
        holder = holder->parentWidget();
    if (!holder)
        holder = this;
    if (_bubble->parentWidget() != holder) {
        // setParent hides the widget; place shows it again.
        _bubble->setParent(holder);
        _placed = false;
    }
    // Kept above the later siblings too (the layers of the window's stack).
    const QObjectList &siblings = holder->children();
    // Looks for the topmost child widget, which is last in the list, and raises the bubble only if
    // it is another one. Repeated refreshes thus leave a correct order alone.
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
    // Measuring activates the whole layout, so the height is kept until the width, the font scale
    // or the fields change.
    if (width != _measuredWidth) {
        _measuredWidth = width;
        _measuredHeight = _bubble->cardHeight(width);
    }
    const int strip = hole ? _st.arrowHeight : 0;
    // A card of 300 with a strip of 10 asks for 310, but an overlay 280 high allows 280.
    const qreal height = qMin(_measuredHeight + strip, this->height());
    const spotlight::Placement placement = spotlight::place(size(), hole, height, _st);
    const QWidget *holder = _bubble->parentWidget();
    // The placement is in the overlay's coordinates, the bubble's geometry in its parent's. An
    // overlay at (0, 30) in a holder at the window's origin shifts the bubble by (0, 30).
    const QPoint offset = holder == this ? QPoint() : mapTo(window(), QPoint()) - holder->mapTo(window(), QPoint());
    const QRect bubbleRect = placement.bubble.toAlignedRect().translated(offset);
    // Lets a follow tick end here when nothing has moved. The real geometry is compared too, so a
    // bubble moved from elsewhere is put back.
    if (_placed && hole == _hole && placement == _placement && _bubble->geometry() == bubbleRect)
        return;
    // Worked out before _placement is replaced. The shadow depends on the card's size and not its
    // position, so following a moving control does not blur it again.
    const bool cardChanged = placement.card.size() != _placement.card.size() || _shadow.isNull();
    _hole = hole;
    _placement = placement;
    _placed = true;
    _bubble->setGeometry(bubbleRect);
    _bubble->setPlacement(placement);
    if (!_bubble->isVisible() && _guideVisible)
        _bubble->show();
    if (cardChanged)
        _shadow = shadowImage(placement.card.size().toSize(), _st);
    update();
}

void OnboardingOverlay::paintEvent(QPaintEvent *)
{
    // Without a placement the hole and the shadow may belong to an earlier layout.
    if (!_guideVisible || !_placed)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Fades the dimming and the shadow in step with the bubble's own opacity effect.
    p.setOpacity(_opacity);
    const QPainterPath dim = spotlight::scrimPath(QRectF(rect()), _hole, !_fields.step.targetId.isEmpty(), _st);
    if (!dim.isEmpty())
        p.fillPath(dim, _st.scrim.color());
    // The card's shadow lies under the bubble, which is another widget.
    const QPointF card = _placement.bubble.topLeft() + _placement.card.topLeft();
    const int pad = _st.shadowBlur * 2;
    // The shape starts one pad inside the image, so the image is drawn that much further up and
    // left. With a blur of 10, an offset of 4 and a card at (100, 200), the image goes to (80,
    // 184) and the shape to (100, 204).
    p.drawImage(card + QPointF(-pad, _st.shadowOffset - pad), _shadow);
}
