#include "widgets/segmented_choice.h"

#include "widgets/shown_text.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

// One segment; the first and last round their outer ends.
class SegmentButton : public QAbstractButton {
public:
    SegmentButton(const QString &label, const theme::SegmentedStyle &st, const bool &showCheck, QWidget *parent)
        : QAbstractButton(parent), _st(st), _showCheck(showCheck)
    {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(st.height - 2);
    }

    void setEnds(bool first, bool last)
    {
        _first = first;
        _last = last;
        update();
    }

    QSize sizeHint() const override
    {
        const int check = _showCheck ? _st.checkSize + _st.checkGap : 0;
        return QSize(2 * _st.horizontalPadding + check + fontMetrics().horizontalAdvance(text()), _st.height);
    }
    QSize minimumSizeHint() const override { return QSize(fontMetrics().height() * 2, _st.height); }

protected:
    void enterEvent(QEnterEvent *e) override
    {
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent *e) override
    {
        update();
        QAbstractButton::leaveEvent(e);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = height() / 2.0;
        const QRectF box = rect();
        QPainterPath shape;
        shape.setFillRule(Qt::WindingFill);
        shape.addRoundedRect(box, _first || _last ? r : 0, _first || _last ? r : 0);
        // Square off the inner ends.
        if (_first && !_last)
            shape.addRect(box.adjusted(box.width() / 2, 0, 0, 0));
        if (_last && !_first)
            shape.addRect(box.adjusted(0, 0, -box.width() / 2, 0));
        if (!_first && !_last)
            shape.addRect(box);
        shape = shape.simplified();
        if (isChecked())
            p.fillPath(shape, _st.selectedFill.color());
        if (underMouse() || isDown() || theme::hasKeyboardFocus(this))
            p.fillPath(shape, _st.hover.withOpacity(isDown() ? _st.hoverOpacity * 2 : _st.hoverOpacity));

        const QColor ink = (isChecked() ? _st.selectedText : _st.text).color();
        const bool check = _showCheck && isChecked();
        const int checkWidth = check ? _st.checkSize + _st.checkGap : 0;
        const int room = width() - 2 * _st.horizontalPadding - checkWidth;
        const QString label = ui::elided(fontMetrics(), text(), qMax(0, room));
        const int textWidth = fontMetrics().horizontalAdvance(label);
        int x = (width() - textWidth - checkWidth) / 2;
        if (check) {
            p.drawPixmap(x, (height() - _st.checkSize) / 2,
                         icons::tinted(icons::glyph(icons::Icon::Check), ink, _st.checkSize, devicePixelRatioF()));
            x += checkWidth;
        }
        p.setPen(ink);
        p.setFont(font());
        p.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    }

private:
    const theme::SegmentedStyle &_st;
    const bool &_showCheck;
    bool _first = false;
    bool _last = false;
};

}  // namespace

SegmentedChoice::SegmentedChoice(QWidget *parent, const theme::SegmentedStyle &st)
    : QWidget(parent), _st(st), _group(new QButtonGroup(this))
{
    auto *row = new QHBoxLayout(this);
    // The outline and the lines between segments are drawn in the 1 px gaps.
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _group->setExclusive(true);
    connect(_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (id < 0 || id >= _segments.size())
            return;
        const QString chosen = _segments.at(id).value;
        if (chosen == _value)
            return;
        _value = chosen;
        Q_EMIT changed(chosen);
    });
}

void SegmentedChoice::setSegments(const QList<Segment> &segments)
{
    _segments = segments;
    rebuild();
}

void SegmentedChoice::setValue(const QString &value)
{
    _value = value;
    select();
}

std::optional<QString> SegmentedChoice::value() const
{
    const int id = _group->checkedId();
    if (id < 0 || id >= _segments.size())
        return std::nullopt;
    return _segments.at(id).value;
}

void SegmentedChoice::setShowCheck(bool show)
{
    _showCheck = show;
    for (QAbstractButton *b : _group->buttons())
        b->updateGeometry();
    update();
}

QList<QAbstractButton *> SegmentedChoice::buttons() const
{
    QList<QAbstractButton *> list;
    for (int i = 0; i < _segments.size(); ++i)
        list << _group->button(i);
    return list;
}

void SegmentedChoice::rebuild()
{
    for (QAbstractButton *b : _group->buttons()) {
        _group->removeButton(b);
        delete b;
    }
    const QFont font = theme::font(_st.label, ui::fontScale(this));
    for (int i = 0; i < _segments.size(); ++i) {
        auto *button = new SegmentButton(_segments.at(i).label, _st, _showCheck, this);
        button->setFont(font);
        button->setEnds(i == 0, i == _segments.size() - 1);
        _group->addButton(button, i);
        static_cast<QHBoxLayout *>(layout())->addWidget(button, 1);
    }
    select();
}

void SegmentedChoice::select()
{
    // An exclusive group cannot be emptied while it is exclusive.
    _group->setExclusive(false);
    for (int i = 0; i < _segments.size(); ++i)
        _group->button(i)->setChecked(_segments.at(i).value == _value);
    _group->setExclusive(true);
    update();
}

QSize SegmentedChoice::sizeHint() const
{
    int widest = 0;
    for (QAbstractButton *b : _group->buttons())
        widest = qMax(widest, b->sizeHint().width());
    // Room for the outline and the lines between segments too, or a fixed width
    // of this size cuts the labels short.
    const int n = qMax<int>(1, _segments.size());
    const QMargins m = layout()->contentsMargins();
    return QSize(widest * n + m.left() + m.right() + layout()->spacing() * (n - 1), _st.height);
}

QSize SegmentedChoice::minimumSizeHint() const
{
    return QSize(0, _st.height);
}

void SegmentedChoice::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(_st.border.color(), 1));
    p.setBrush(Qt::NoBrush);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QList<QAbstractButton *> list = buttons();
    for (int i = 1; i < list.size(); ++i) {
        const qreal x = list.at(i)->geometry().left() - 0.5;
        p.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
    }
}
