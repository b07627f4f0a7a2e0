/*
 * Keeps a row of SegmentButtons in step with a list of segments and one chosen value. Each
 * button's id in the group is its index in _segments, which is how clicks, value() and buttons()
 * find their segment. setSegments() rebuilds the buttons and setValue() only moves the check; both
 * end in select(). Only a click leads to changed().
 */
#include "widgets/segmented_choice.h"

#include "widgets/segment_button.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>

SegmentedChoice::SegmentedChoice(QWidget *parent, const theme::SegmentedStyle &st)
    : QWidget(parent), _st(st), _group(new QButtonGroup(this))
{
    auto *row = new QHBoxLayout(this);
    // The outline and the lines between segments are drawn in the gaps.
    row->setContentsMargins(st.outline, st.outline, st.outline, st.outline);
    row->setSpacing(st.outline);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _group->setExclusive(true);
    // idClicked comes from clicks and not from setChecked, so select() sets off no signal.
    connect(_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (id < 0 || id >= _segments.size())
            return;
        const QString chosen = _segments.at(id).value;
        // A click on the segment already chosen reports nothing.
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
    // Kept even when no segment carries it, so a value set before its segments is selected once
    // they arrive.
    _value = value;
    select();
}

std::optional<QString> SegmentedChoice::value() const
{
    // The id is -1 while nothing is checked.
    const int id = _group->checkedId();
    if (id < 0 || id >= _segments.size())
        return std::nullopt;
    return _segments.at(id).value;
}

void SegmentedChoice::setShowCheck(bool show)
{
    _showCheck = show;
    // The buttons read the flag by reference, but their size hints change with it and the layout
    // has to ask again.
    for (QAbstractButton *b : _group->buttons())
        b->updateGeometry();
    update();
}

QList<QAbstractButton *> SegmentedChoice::buttons() const
{
    QList<QAbstractButton *> list;
    // Fetched by id, which gives the order of the segments.
    for (int i = 0; i < _segments.size(); ++i)
        list << _group->button(i);
    return list;
}

void SegmentedChoice::rebuild()
{
    // buttons() returns a list of its own, so removing from the group does not disturb the loop.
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
    // The new buttons start unchecked; this brings back the choice held in _value.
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
    // Three segments with a widest hint of 80 and an outline of 1 need 240 + 2 + 2 = 244.
    return QSize(widest * n + m.left() + m.right() + layout()->spacing() * (n - 1), _st.height);
}

QSize SegmentedChoice::minimumSizeHint() const
{
    // No least width of its own: the segments elide their labels when squeezed.
    return QSize(0, _st.height);
}

void SegmentedChoice::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(_st.border.color(), _st.outline));
    p.setBrush(Qt::NoBrush);
    // Half a pixel in, a one-pixel line covers whole pixels instead of blurring over two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QList<QAbstractButton *> list = buttons();
    for (int i = 1; i < list.size(); ++i) {
        // The middle of the gap for a one-pixel outline: a segment starting at 81 has its line at
        // 80.5.
        const qreal x = list.at(i)->geometry().left() - 0.5;
        p.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
    }
}
