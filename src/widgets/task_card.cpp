/*
 * Shows one task as a painted card with child widgets for its lines. setData() stores the record
 * and refresh() pushes it into the children, hiding the lines that have nothing to show. Fonts
 * come from two places: applyFonts() sets sizes from the UI scale, and refresh() changes only the
 * title's weight and strike-out. The card does not change its own data when the tick box is
 * clicked; it emits a signal and shows the new state once setData() brings it.
 */
#include "widgets/task_card.h"

#include "widgets/icon_view.h"
#include "widgets/plain_tool_tip.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

namespace pal = theme::palette;

constexpr int kRadius = 12;
// Used in both the layout margins and the painting, so that the contents stay inside the card and
// the shadow has room beside and below it.
constexpr int kElevation = 1;
constexpr int kStripeWidth = 4;
constexpr int kStripeHeight = 38;
constexpr int kTickBox = 16;
// Leaves 8 px around the 16 px box on each side.
constexpr int kTickTarget = 32;  // the box's press area
constexpr int kTickRadius = 3;
constexpr qreal kTickBorder = 1.2;
constexpr int kSmallIcon = 14;

// A plain colour block.
class Stripe : public QWidget {
public:
    explicit Stripe(QWidget *parent) : QWidget(parent) { setFixedSize(kStripeWidth, kStripeHeight); }
    void setColor(const QColor &color)
    {
        _color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_color);
        // A radius of half the width, 2 px, rounds the stripe's ends completely.
        p.drawRoundedRect(rect(), kStripeWidth / 2.0, kStripeWidth / 2.0);
    }

private:
    QColor _color;
};

// A one-line label that ends in an ellipsis when the text does not fit.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        // The layout must ignore the text's width: the label holds text that is already cut, and
        // its size hint would otherwise follow the cut version.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // Keeps the whole text apart from what the label shows, because text() returns the shortened
    // form. The tool tip carries the whole text.
    void setFullText(const QString &text)
    {
        _full = text;
        setToolTip(plainToolTip(text));
        elide();
    }
    QString fullText() const { return _full; }
    // A zero width lets a long title shrink with the card instead of forcing the card wider.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        // A new font changes the text's width, so the cut is worked out again from the full text.
        if (event->type() == QEvent::FontChange)
            elide();
    }

private:
    void elide() { setText(fontMetrics().elidedText(_full, Qt::ElideRight, qMax(0, width()))); }
    QString _full;
};

// The square tick box: green with a white check when done, else white with a
// grey border.
class TickBox : public QAbstractButton {
public:
    explicit TickBox(QWidget *parent) : QAbstractButton(parent)
    {
        // A click must not flip the mark by itself; it follows setDone() alone.
        setCheckable(false);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(kTickTarget, kTickTarget);
        setAccessibleName(QStringLiteral("完成"));
    }
    void setDone(bool done)
    {
        _done = done;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Centred in the press area: (32 - 16) / 2 puts the box from 8 to 24 on both axes.
        const QRectF box((width() - kTickBox) / 2.0, (height() - kTickBox) / 2.0, kTickBox, kTickBox);
        if (underMouse() || theme::hasKeyboardFocus(this)) {
            p.setPen(Qt::NoPen);
            p.setBrush(pal::text.withOpacity(0.06));
            p.drawEllipse(rect());
        }
        const QColor border = _done ? pal::success.color() : pal::textHint.color();
        p.setPen(QPen(border, kTickBorder));
        p.setBrush(_done ? pal::success.color() : pal::surface.color());
        // A pen is drawn centred on its path, so half of 1.2, that is 0.6, keeps the border inside
        // the 16 px box.
        const qreal inset = kTickBorder / 2;
        p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), kTickRadius, kTickRadius);
        if (_done) {
            // A 12 px check leaves 2 px free on each side of the box.
            const int px = kTickBox - 4;
            p.drawPixmap(QPointF(box.x() + 2, box.y() + 2),
                         icons::tinted(icons::glyph(icons::Icon::Check), pal::onPrimary, px, devicePixelRatioF()));
        }
    }

private:
    bool _done = false;
};

// Only the WindowText role of the label's own palette is changed; dueLineColor() reads the colour
// back from there.
void setInk(QLabel *label, const QColor &color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

}  // namespace

TaskCard::TaskCard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("taskCard"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14 + kElevation, 12, 8 + kElevation, 12 + kElevation);
    row->setSpacing(12);

    _stripe = new Stripe(this);
    row->addWidget(_stripe, 0, Qt::AlignVCenter);

    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(4);
    _repeat = new IconView(icons::glyph(icons::Icon::Repeat), kSmallIcon, pal::textHint, this);
    titleRow->addWidget(_repeat, 0, Qt::AlignVCenter);
    _title = new ElidedLabel(this);
    titleRow->addWidget(_title, 1);
    lines->addLayout(titleRow);

    _due = new QLabel(this);
    _due->setTextFormat(Qt::PlainText);
    lines->addWidget(_due);

    _peopleRow = new QWidget(this);
    auto *peopleLayout = new QHBoxLayout(_peopleRow);
    peopleLayout->setContentsMargins(0, 0, 0, 0);
    peopleLayout->setSpacing(4);
    peopleLayout->addWidget(new IconView(icons::glyph(icons::Icon::People), kSmallIcon, pal::textSecondary, _peopleRow),
                            0, Qt::AlignVCenter);
    _people = new ElidedLabel(_peopleRow);
    setInk(_people, pal::textSecondary);
    peopleLayout->addWidget(_people, 1);
    lines->addWidget(_peopleRow);

    _pill = new QLabel(this);
    _pill->setTextFormat(Qt::PlainText);
    _pill->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 1px 8px; }")
                             .arg(pal::error.css(), pal::error.css(0.1)));
    lines->addWidget(_pill, 0, Qt::AlignLeft);

    row->addLayout(lines, 1);

    _tick = new TickBox(this);
    row->addWidget(_tick, 0, Qt::AlignVCenter);
    // Passed straight on as toggleRequested; the tick stays as it is until new data arrives.
    connect(_tick, &QAbstractButton::clicked, this, &TaskCard::toggleRequested);

    // Fonts go first, because refresh() starts from the title's present font and would otherwise
    // build on the default size.
    applyFonts();
    refresh();
}

void TaskCard::setData(const TaskCardData &data)
{
    _data = data;
    refresh();
}

void TaskCard::refresh()
{
    // A finished task loses its priority colour and gets a grey stripe.
    static_cast<Stripe *>(_stripe)->setColor(_data.completed ? pal::greyLight.color() : _data.priorityColor);
    _repeat->setVisible(_data.recurring);

    auto *title = static_cast<ElidedLabel *>(_title);
    // Starting from the present font keeps the size that applyFonts() chose.
    QFont font = title->font();
    font.setStrikeOut(_data.completed);
    font.setWeight(_data.completed ? QFont::Normal : QFont::Medium);
    title->setFont(font);
    setInk(title, _data.completed ? pal::textHint.color() : pal::text.color());
    title->setFullText(_data.title);

    _due->setText(_data.dueText);
    _due->setVisible(!_data.dueText.isEmpty());
    setInk(_due, _data.dueColor.value_or(pal::textHint.color()));

    // The row depends on whether a value is present, not on its text: an empty string still shows
    // the row, unlike the due line, which an empty text hides.
    _peopleRow->setVisible(_data.personNames.has_value());
    static_cast<ElidedLabel *>(_people)->setFullText(_data.personNames.value_or(QString()));

    // A cancelled task keeps the pill; only a finished one loses it.
    _pill->setText(_data.overdueLabel);
    _pill->setVisible(!_data.overdueLabel.isEmpty() && !_data.completed);

    static_cast<TickBox *>(_tick)->setDone(_data.completed);
    update();
}

void TaskCard::applyFonts()
{
    const double scale = ui::fontScale(this);
    // Resizing calls this often, so the fonts are rebuilt only when the scale has changed.
    if (scale == _scale)
        return;
    _scale = scale;
    // A fresh font carries no strike-out or weight from refresh(), so both are set again from the
    // data; otherwise a change of scale would make a finished title look unfinished.
    QFont title = theme::font(15, _data.completed ? QFont::Normal : QFont::Medium, scale);
    title.setStrikeOut(_data.completed);
    _title->setFont(title);
    _due->setFont(theme::font(12, QFont::Normal, scale));
    _people->setFont(theme::font(12, QFont::Normal, scale));
    _pill->setFont(theme::font(11, QFont::Bold, scale));
}

void TaskCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyFonts();
}

void TaskCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // In a widget of 300 by 80 the card spans 1 to 299 across and 0 to 79 down.
    const QRectF card = QRectF(rect()).adjusted(kElevation, 0, -kElevation, -kElevation);
    p.setPen(Qt::NoPen);
    // Elevation 1: a soft shadow a pixel below and around the card.
    p.setBrush(pal::shadow.color());
    // Painted before the card, which covers all but a thin rim. In a 300 px wide widget the shadow
    // runs from 0.5 to 299.5.
    p.drawRoundedRect(card.translated(0, kElevation).adjusted(-0.5, 0, 0.5, 0.5), kRadius, kRadius);
    p.setBrush(pal::surface.color());
    p.drawRoundedRect(card, kRadius, kRadius);
}

QString TaskCard::titleText() const
{
    return static_cast<ElidedLabel *>(_title)->fullText();
}

bool TaskCard::showsDueLine() const
{
    // isHidden() reads the line's own flag, so the answer holds even while the card is not on
    // screen; isVisible() would be false then. The next two checks work the same way.
    return !_due->isHidden();
}

bool TaskCard::showsPeopleLine() const
{
    return !_peopleRow->isHidden();
}

bool TaskCard::showsOverduePill() const
{
    return !_pill->isHidden();
}

QColor TaskCard::dueLineColor() const
{
    return _due->palette().color(QPalette::WindowText);
}
