/*
 * Shows one step of the guide as a card with a pointer. The card's contents are ordinary widgets
 * in a child, while the bubble paints the card's face, border and pointer beneath them. Fields and
 * font scale change the contents, cardHeight() then tells how high they need to be at a given
 * width, and setPlacement() puts the child and the painting in the same place. Nothing here
 * chooses the position: the placement comes from the caller.
 */
#include "screens/guide/onboarding_bubble.h"

#include "screens/guide/onboarding_overlay.h"
#include "utils/colors/palette.h"
#include "widgets/elided_label.h"
#include "widgets/icon_view.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Style = theme::OnboardingOverlayStyle;

const QString kNextLast = QStringLiteral("完成");
const QString kNextReady = QStringLiteral("下一步");
const QString kNextWaiting = QStringLiteral("完成本步后继续");
const QString kSkipLast = QStringLiteral("跳过引导");
const QString kSkipStep = QStringLiteral("跳过本步");
const QString kDontShowAgain = QStringLiteral("下次不再提示");

}  // namespace

// The step dots of the header.
class OnboardingBubble::ProgressDots : public QWidget {
public:
    ProgressDots(const Style &st, QWidget *parent) : QWidget(parent), _st(st)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // The width comes from the same geometry helpers that place the dots in paintEvent, so the two
    // agree. It is rounded up so that a fractional width does not cut off the last dot.
    void set(int count, int index)
    {
        _count = count;
        _index = index;
        setFixedSize(qCeil(spotlight::progressDotsWidth(count, index, _st)), _st.dotHeight);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Half the height makes the ends round: at a height of 6 the radius is 3, so a dot 6 wide
        // is a circle and a wider one a pill.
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
class OnboardingBubble::ToggleRow : public QAbstractButton {
public:
    ToggleRow(const Style &st, QWidget *parent) : QAbstractButton(parent), _st(st)
    {
        setText(kDontShowAgain);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the row when the mouse enters or leaves, which the ink in paintEvent
        // depends on.
        setAttribute(Qt::WA_Hover);
        // Never wider than its hint, so the ink and the clickable area end with the text.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

    // The tick is separate from Qt's checked state. A click only emits the button's signals; the
    // tick changes when setFields() brings a new value.
    void setTicked(bool ticked)
    {
        _ticked = ticked;
        update();
    }
    bool ticked() const { return _ticked; }

    QSize sizeHint() const override
    {
        const QFontMetrics fm = fontMetrics();
        // The taller of icon and text decides: with a 16 pixel icon and a font 19 high, the row is
        // 19 + 2 * 2 = 23 high.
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
            // Pressing doubles the hover ink, from 0.06 to 0.12. isDown() also covers a press by
            // keyboard, without the mouse over the row.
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

OnboardingBubble::OnboardingBubble(const Style &st, QWidget *parent) : QWidget(parent), _st(st)
{
    setObjectName(QStringLiteral("onboardingBubble"));
    // The card is in no layout of the bubble; setPlacement() gives it its geometry. The build
    // calls below append to one column, so their order is the order from top to bottom.
    _card = new QWidget(this);
    auto *column = new QVBoxLayout(_card);
    column->setContentsMargins(st.cardPadding);
    column->setSpacing(0);
    _buildHeader(column);
    _buildTexts(column);
    _buildToggle(column);
    _buildActions(column);
}

// The step dots and the scenario's title.
void OnboardingBubble::_buildHeader(QVBoxLayout *column)
{
    auto *header = new QHBoxLayout;
    header->setSpacing(_st.headerGap);
    _dots = new ProgressDots(_st, _card);
    header->addWidget(_dots, 0, Qt::AlignVCenter);
    _scenarioTitle = new ElidedLabel(_card);
    _scenarioTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With its own width ignored, a long scenario title cannot widen the card; it takes what the
    // dots leave over.
    _scenarioTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    _scenarioTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    _scenarioTitle->setObjectName(QStringLiteral("onboardingScenarioTitle"));
    theme::setTextColor(_scenarioTitle, _st.scenarioTitle.color);
    header->addWidget(_scenarioTitle, 1, Qt::AlignVCenter);
    column->addLayout(header);
}

// The step's title, then its body beside a light bulb.
void OnboardingBubble::_buildTexts(QVBoxLayout *column)
{
    column->addSpacing(_st.titleGap);
    _title = new QLabel(_card);
    _title->setObjectName(QStringLiteral("onboardingTitle"));
    // QLabel has no line height of its own, so setTexts() fills it with the result of
    // theme::spacedText().
    _title->setTextFormat(Qt::RichText);
    _title->setWordWrap(true);
    theme::setTextColor(_title, _st.title.color);
    column->addWidget(_title);

    column->addSpacing(_st.hintGap);
    auto *hint = new QHBoxLayout;
    hint->setSpacing(_st.bulbGap);
    auto *bulbBox = new QVBoxLayout;
    bulbBox->setContentsMargins(0, _st.bulbTop, 0, 0);
    bulbBox->addWidget(new IconView(icons::glyph(icons::Icon::LightbulbOutline), _st.bulbSize, _st.bulb, _card));
    // Keeps the bulb beside the first line when the body wraps to several.
    bulbBox->addStretch(1);
    hint->addLayout(bulbBox);
    _body = new QLabel(_card);
    _body->setObjectName(QStringLiteral("onboardingBody"));
    _body->setTextFormat(Qt::RichText);
    _body->setWordWrap(true);
    _body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    theme::setTextColor(_body, _st.body.color);
    hint->addWidget(_body, 1, Qt::AlignTop);
    column->addLayout(hint);
}

void OnboardingBubble::_buildToggle(QVBoxLayout *column)
{
    _toggleBox = new QWidget(_card);
    auto *toggleLayout = new QHBoxLayout(_toggleBox);
    // The gap above the toggle is a margin inside its box, so hiding the box removes the gap as
    // well and leaves no hole in the card.
    toggleLayout->setContentsMargins(0, _st.toggleGap, 0, 0);
    _toggle = new ToggleRow(_st, _toggleBox);
    _toggle->setObjectName(QStringLiteral("onboardingDontShowAgain"));
    toggleLayout->addWidget(_toggle, 0, Qt::AlignLeft);
    toggleLayout->addStretch(1);
    column->addWidget(_toggleBox);
}

// 跳过 at the start, the next step at the end.
void OnboardingBubble::_buildActions(QVBoxLayout *column)
{
    column->addSpacing(_st.actionsGap);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(0);
    _skip = new QPushButton(_card);
    _skip->setObjectName(QStringLiteral("onboardingSkip"));
    theme::setButtonVariant(_skip, theme::ButtonVariant::Text);
    // In a dialog an auto-default button would react to Enter pressed elsewhere; the same holds
    // for the next button.
    _skip->setAutoDefault(false);
    _skip->setCursor(Qt::PointingHandCursor);
    theme::setRole(_skip, theme::Role::GuideSkipButton);
    _skip->setMinimumHeight(_st.skipMinHeight);
    actions->addWidget(_skip);
    actions->addStretch(1);
    _next = new QPushButton(_card);
    _next->setObjectName(QStringLiteral("onboardingNext"));
    theme::setButtonVariant(_next, theme::ButtonVariant::Filled);
    _next->setAutoDefault(false);
    _next->setCursor(Qt::PointingHandCursor);
    theme::setRole(_next, theme::Role::GuideNextButton);
    _next->setMinimumHeight(_st.nextMinHeight);
    actions->addWidget(_next);
    column->addLayout(actions);
}

// Defined here and not in the header, because the conversion to QAbstractButton needs the full
// definition of ToggleRow.
QAbstractButton *OnboardingBubble::toggleButton() const
{
    return _toggle;
}

// Fills in one step. Before the last step the next button reads 下一步 when the step is completed and
// 完成本步后继续 when it is not; on the last step it reads 完成 either way. It can be pressed only once the
// step is completed, whatever its label. The new texts may need another card height, so a height
// asked for earlier no longer counts.
void OnboardingBubble::setFields(const OnboardingOverlayFields &f)
{
    _dots->set(f.count, f.index);
    _scenarioTitle->setFullText(f.scenarioTitle);
    _titleText = f.step.title;
    _bodyText = f.step.body;
    setTexts();
    _toggleBox->setVisible(f.isLast && f.showDontShowAgain);
    _toggle->setTicked(f.dontShowAgain);
    _skip->setText(f.isLast ? kSkipLast : kSkipStep);
    _next->setText(f.isLast ? kNextLast : f.completed ? kNextReady : kNextWaiting);
    _next->setEnabled(f.completed);
}

// The stored scale starts at 0, so the first real scale always sets the fonts. A true result also
// means that the card's height may have changed.
bool OnboardingBubble::setScale(qreal scale)
{
    if (scale == _scale)
        return false;
    _scale = scale;
    _scenarioTitle->setFont(theme::font(_st.scenarioTitle, scale));
    _title->setFont(theme::font(_st.title, scale));
    _body->setFont(theme::font(_st.body, scale));
    _toggle->setFont(theme::font(_st.toggleLabel, scale));
    _skip->setFont(theme::font(_st.skip, scale));
    _next->setFont(theme::font(_st.next, scale));
    // The texts carry line heights worked out from the old scale, so they are built again.
    setTexts();
    return true;
}

// Line heights are in pixels of the scaled fonts.
void OnboardingBubble::setTexts()
{
    // Before the first setScale() the stored scale is 0, which would give a text size of 0, so 1
    // stands in. At a scale of 1.25 the title's 16 becomes 20 and the body's 13 becomes 16.25,
    // rounded to 16.
    const qreal scale = _scale > 0 ? _scale : 1.0;
    _title->setText(theme::spacedText(_titleText, qRound(_st.title.pixelSize * scale), _st.title.lineHeight));
    _body->setText(theme::spacedText(_bodyText, qRound(_st.body.pixelSize * scale), _st.body.lineHeight));
}

int OnboardingBubble::cardHeight(int width) const
{
    QLayout *layout = _card->layout();
    // Brings the layout up to date first, so that texts or a toggle changed just before are
    // measured and not the sizes from earlier. The wrapped labels make the height depend on the
    // width.
    layout->activate();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
}

void OnboardingBubble::setPlacement(const spotlight::Placement &placement)
{
    _placement = placement;
    // Widgets need whole pixels, so the rectangle grows outward: edges at 10.4 and 20.6 become 10
    // and 21. Painting keeps the exact values.
    _card->setGeometry(placement.card.toAlignedRect());
    update();
}

void OnboardingBubble::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the outline moves inward by half the border's width to stay
    // inside the card. The corner radius shrinks by the same amount to keep the outer curve.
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
    // With the card above its target and its bottom at 200, the strip starts at 199. With the card
    // below and its top at 100, it starts at 100 - 14 + 1 = 87 and ends at 101.
    const QPolygonF tri = spotlight::arrowTriangle(_placement.tipX, _placement.above, _st).translated(0, stripTop);
    p.setPen(Qt::NoPen);
    p.setBrush(_st.card.color());
    // Filled without a pen after the card, so the fill covers the card's border where the two
    // overlap.
    p.drawPolygon(tri);
    QPen line(_st.arrowLine.color(), _st.arrowLineWidth);
    line.setCapStyle(Qt::RoundCap);
    line.setJoinStyle(Qt::RoundJoin);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    // A polyline does not join its last point to its first, so that side gets no line.
    p.drawPolyline(tri);
}
