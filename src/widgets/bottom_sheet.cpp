/*
 * Shows a panel at the bottom of a covering dialog, slides it in, lets it be dragged away and
 * returns an optional value through a coroutine. The panel belongs to no layout: `placePanel` sets
 * its geometry from `panelHeight` and `_offset`, the distance below its resting place. The slide
 * animation and the handle drag both write `_offset`, so a drag stops the slide before it starts.
 * `run` opens the sheet and waits; `finish` stores a value and accepts, `dismiss` clears it and
 * rejects, and `run` then reads the value and schedules deletion.
 */
#include "widgets/bottom_sheet.h"

#include "widgets/cover_modality.h"
#include "widgets/dialog_backdrop.h"
#include "widgets/dialog_outcome.h"
#include "widgets/scroll_column.h"
#include "widgets/shown_text.h"
#include "widgets/text_label.h"
#include "widgets/theme/style_roles.h"

#include "widgets/ui_context.h"

#include <QCoro/QCoroSignal>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// White card with rounded top corners.
class SheetPanel : public QWidget {
public:
    SheetPanel(const theme::BottomSheetStyle &st, QWidget *parent) : QWidget(parent), _st(st) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = _st.radius;
        const QRectF box = rect();
        QPainterPath path;
        path.moveTo(box.left(), box.bottom() + 1);
        path.lineTo(box.left(), box.top() + r);
        path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
        path.lineTo(box.right() + 1 - r, box.top());
        path.arcTo(QRectF(box.right() + 1 - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
        path.lineTo(box.right() + 1, box.bottom() + 1);
        path.closeSubpath();
        p.fillPath(path, _st.background.color());
    }

private:
    const theme::BottomSheetStyle &_st;
};

// The strip with the little pill that can be dragged down.
class DragHandle : public QWidget {
public:
    // The strip only draws itself and sets a cursor; its mouse events are handled in
    // `BottomSheet::eventFilter`.
    DragHandle(const theme::BottomSheetStyle &st, QWidget *parent) : QWidget(parent), _st(st)
    {
        setFixedHeight(st.handleTop + st.handleHeight + st.handleBottom);
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_st.handleColor.withOpacity(_st.handleOpacity));
        const QRectF pill((width() - _st.handleWidth) / 2.0, _st.handleTop, _st.handleWidth, _st.handleHeight);
        p.drawRoundedRect(pill, _st.handleHeight / 2.0, _st.handleHeight / 2.0);
    }

private:
    const theme::BottomSheetStyle &_st;
};

// A scroll area that asks for the height of its content, so a short sheet
// stays short and a long one scrolls.
class SheetScroll : public ScrollColumn {
public:
    using ScrollColumn::ScrollColumn;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        const QWidget *inner = widget();
        if (!inner)
            return 0;
        // Wrapped content grows taller as it narrows, so its height is asked for at the given
        // width where it supports that.
        return inner->hasHeightForWidth() ? inner->heightForWidth(w) : inner->sizeHint().height();
    }
    QSize sizeHint() const override { return QSize(ScrollColumn::sizeHint().width(), heightForWidth(width())); }
    // `panelHeight` does not go below the layout's minimum, so a zero minimum here is what lets
    // long content be cut to the limit and scroll.
    QSize minimumSizeHint() const override { return QSize(0, 0); }
};

}  // namespace

BottomSheet::BottomSheet(QWidget *context, const QString &title, const theme::BottomSheetStyle &st)
    : QDialog(DialogBackdrop::coveredBy(context), DialogBackdrop::flagsFor(context)), _st(st)
{
    _backdrop = new DialogBackdrop(this);
    connect(_backdrop, &DialogBackdrop::coverChanged, this, [this] {
        if (isVisible())
            cover();
    });
    setWindowTitle(title);

    _panel = new SheetPanel(st, this);
    auto *column = new QVBoxLayout(_panel);
    // Only the bottom padding sits here; sides and top go to the inner column, so that the handle
    // spans the panel's full width.
    column->setContentsMargins(0, 0, 0, st.padding.bottom());
    column->setSpacing(0);

    _handle = new DragHandle(st, _panel);
    column->addWidget(_handle);

    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(st.padding.left(), st.padding.top(), st.padding.right(), 0);
    inner->setSpacing(0);
    column->addLayout(inner, 1);

    _makeTitleRow(title, context);
    inner->addLayout(_titleRow);
    inner->addSpacing(st.titleGap);

    _fixed = new QVBoxLayout;
    _fixed->setSpacing(0);
    inner->addLayout(_fixed);

    _makeScroll();
    inner->addWidget(_scroll, 1);

    _makeActionRow();
    inner->addWidget(_actionRow);

    _makeSlide();

    _panel->installEventFilter(this);
    _contentWidget->installEventFilter(this);
    _handle->installEventFilter(this);
}

// The title and the room for actions beside it.
void BottomSheet::_makeTitleRow(const QString &title, QWidget *context)
{
    _titleRow = new QHBoxLayout;
    _titleRow->setSpacing(_st.actionSpacing);
    _title = wordWrapped(textLabel(title, _st.title, _panel, ui::fontScale(context)));
    _title->setObjectName(QStringLiteral("sheetTitle"));
    _title->setVisible(!title.isEmpty());
    _titleRow->addWidget(_title, 1);
}

// The content scrolls in the panel's own white.
void BottomSheet::_makeScroll()
{
    // The sheet's own white shows through; the page colour would not match it.
    auto *scroll = new SheetScroll(ScrollColumn::NoHorizontalBar | ScrollColumn::ClearContent, _panel);
    _scroll = scroll;
    _contentWidget = scroll->content();
    _content = scroll->column();
}

// The row of buttons under the content, hidden until a button is added.
void BottomSheet::_makeActionRow()
{
    _actionRow = new QWidget(_panel);
    auto *actionColumn = new QVBoxLayout(_actionRow);
    // The gap is a margin inside the row, so it vanishes together with the hidden row.
    actionColumn->setContentsMargins(0, _st.actionsGap, 0, 0);
    _actions = new QHBoxLayout;
    _actions->setSpacing(_st.actionSpacing);
    _actions->addStretch(1);
    actionColumn->addLayout(_actions);
    _actionRow->hide();
}

// The slide in from below and out again.
void BottomSheet::_makeSlide()
{
    _slide = new QVariantAnimation(this);
    _slide->setDuration(_st.slideMs);
    _slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _offset = v.toInt();
        placePanel();
    });
}

QCoro::Task<std::optional<QVariant>> BottomSheet::run(BottomSheet *sheet)
{
    QPointer<BottomSheet> guard(sheet);
    DialogOutcome outcome(sheet);
    CoverModality::open(sheet);
    const int code = co_await qCoro(&outcome, &DialogOutcome::done);
    std::optional<QVariant> value;
    if (guard) {
        // The value is taken only after an accept; a sheet destroyed during the wait leaves it
        // empty. An accept without `finish` yields none as well.
        if (code == QDialog::Accepted)
            value = guard->_value;
        guard->deleteLater();
    }
    co_return value;
}

void BottomSheet::finish(const QVariant &value)
{
    // Stored before `accept`, because closing can resume `run`, which reads it.
    _value = value;
    accept();
}

void BottomSheet::setTitle(const QString &title)
{
    setWindowTitle(title);
    _title->setText(ui::shownText(title));
    _title->setVisible(!title.isEmpty());
}

QString BottomSheet::title() const
{
    return _title->text();
}

void BottomSheet::setHeaderTrailing(QWidget *widget)
{
    widget->setParent(_panel);
    _titleRow->addWidget(widget, 0, Qt::AlignVCenter);
    // Even an empty title is shown now: its stretch fills the row and keeps the widget at the far
    // end.
    _title->setVisible(true);
}

QPushButton *BottomSheet::addAction(const QString &label, theme::ButtonVariant variant)
{
    auto *button = new QPushButton(label, _actionRow);
    theme::setButtonVariant(button, variant);
    // Buttons inside a `QDialog` are auto-default unless told otherwise, and Enter in a field
    // could then press one.
    button->setAutoDefault(false);
    button->setFont(theme::font(theme::metrics::fontBody, QFont::Medium));
    _actions->addWidget(button);
    _actionRow->show();
    return button;
}

void BottomSheet::setFullHeight(bool full)
{
    _fullHeight = full;
    placePanel();
}

void BottomSheet::reject()
{
    if (_dismissible)
        dismiss();
}

void BottomSheet::dismiss()
{
    _value.reset();
    // The base version is named because the override above does nothing while the sheet is not
    // dismissible.
    QDialog::reject();
}

void BottomSheet::cover()
{
    if (!_backdrop->cover())
        resize(qMax(_st.bareSize.width(), _panel->sizeHint().width()), qMax(_st.bareSize.height(), panelHeight()));
    placePanel();
    update();
}

int BottomSheet::panelHeight() const
{
    const int w = qMin(width(), _st.maxWidth);
    QLayout *layout = _panel->layout();
    const int wanted = layout->hasHeightForWidth() ? layout->totalHeightForWidth(w) : layout->totalSizeHint().height();
    // With the default style and a window 800 high, the limit is 800 * 9 / 16 = 450: content
    // wanting 300 gets 300, content wanting 600 gets 450 and scrolls.
    const int limit = _fullHeight ? height() - _st.fullHeightTopGap : qRound(height() * _st.maxHeightFraction);
    // The layout's minimum wins over the limit, so the parts that cannot scroll keep their room; a
    // full-height limit below zero in a tiny window counts as 0.
    return qMax(layout->totalMinimumSize().height(), qMin(wanted, qMax(0, limit)));
}

void BottomSheet::placePanel()
{
    const int w = qMin(width(), _st.maxWidth);
    const int h = panelHeight();
    // In a window 1000 wide and 800 high, a 640 by 450 panel rests at x 180, y 350; an `_offset`
    // of 100 lowers it to y 450.
    _panel->setGeometry((width() - w) / 2, height() - h + qMax(0, _offset), w, h);
}

void BottomSheet::showEvent(QShowEvent *event)
{
    // Covering comes first because the panel height depends on the dialog's size. The panel is
    // then put fully below the edge before the base handler runs, so it does not flash at its
    // resting place.
    cover();
    _slide->stop();
    _slide->setStartValue(panelHeight());
    _slide->setEndValue(0);
    _offset = panelHeight();
    placePanel();
    QDialog::showEvent(event);
    _slide->start();
}

void BottomSheet::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placePanel();
}

bool BottomSheet::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && !_dismissible) {
        event->accept();
        return true;
    }
    return QDialog::event(event);
}

bool BottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == _panel || watched == _contentWidget) && event->type() == QEvent::LayoutRequest) {
        // A filter sees the event before the widget does, so the call is queued to measure once
        // the layout has taken in the change.
        QMetaObject::invokeMethod(this, &BottomSheet::placePanel, Qt::QueuedConnection);
    } else if (watched == _handle && _dismissible) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() == Qt::LeftButton) {
                _slide->stop();
                // This is the pointer position at which the offset would be 0. Pressed at 700
                // while the panel is still 40 down, it is 660, so moving to 720 gives an offset of
                // 60 and the panel does not jump.
                _dragStart = qRound(e->globalPosition().y()) - _offset;
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (_dragStart >= 0) {
                _offset = qMax(0, qRound(static_cast<QMouseEvent *>(event)->globalPosition().y()) - _dragStart);
                placePanel();
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (_dragStart >= 0) {
                _dragStart = -1;
                // A panel 400 high with the default 0.3 closes beyond 120; at 120 or less it
                // slides back from where it was let go.
                if (_offset > _panel->height() * _st.dismissDragFraction) {
                    dismiss();
                } else {
                    _slide->setStartValue(_offset);
                    _slide->setEndValue(0);
                    _slide->start();
                }
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void BottomSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    _backdrop->paint(p, _st.scrim.color());
}

void BottomSheet::mousePressEvent(QMouseEvent *event)
{
    if (!_panel->geometry().contains(event->position().toPoint())) {
        // The press is accepted even when it dismisses nothing, so it goes no further.
        if (_dismissible)
            dismiss();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}
