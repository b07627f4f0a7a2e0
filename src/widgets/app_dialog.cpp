/*
 * Builds a modal dialog whose panel floats in the middle of a larger surface, and runs it as a
 * coroutine. The constructor lays out heading, body and action row; `run` then opens the dialog,
 * waits for its result code and schedules its deletion. Showing it, or a change reported by the
 * backdrop, leads through `cover` to a new size and a repaint. Whether the backdrop has a cover
 * also decides how the dialog paints itself and what a press beside the panel does.
 */
#include "widgets/app_dialog.h"

#include "widgets/cover_modality.h"
#include "widgets/dialog_backdrop.h"
#include "widgets/dialog_outcome.h"
#include "widgets/icon_view.h"
#include "widgets/text_label.h"
#include "widgets/theme/theme.h"

#include <QCoro/QCoroSignal>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The rounded card in the middle of the scrim.
class DialogPanel : public QWidget {
public:
    DialogPanel(const theme::DialogStyle &st, QWidget *parent) : QWidget(parent), _st(st) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_st.background.color());
        p.drawRoundedRect(rect(), _st.radius, _st.radius);
    }

private:
    // Held by reference, so the style must outlive the panel; the default `st::dialog` lasts as
    // long as the program.
    const theme::DialogStyle &_st;
};

}  // namespace

AppDialog::AppDialog(QWidget *context, const QString &title, const theme::DialogStyle &st)
    : QDialog(DialogBackdrop::coveredBy(context), DialogBackdrop::flagsFor(context)), _st(st)
{
    _backdrop = new DialogBackdrop(this);
    // A hidden dialog needs no update here, since `showEvent` covers afresh each time.
    connect(_backdrop, &DialogBackdrop::coverChanged, this, [this] {
        if (isVisible())
            cover();
    });
    setWindowTitle(title);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(st.padding, st.padding, st.padding, st.padding);
    outer->addStretch(1);
    _panel = new DialogPanel(st, this);
    _panel->setMinimumWidth(st.minWidth);
    _panel->setMaximumWidth(st.maxWidth);
    // Centred by a row, not by alignment: the column then asks the panel's
    // height for the width it gets, so wrapped text is never cut off.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(_panel);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    auto *column = new QVBoxLayout(_panel);
    column->setContentsMargins(st.padding, st.padding, st.padding, st.padding);
    column->setSpacing(0);
    _heading = wordWrapped(textLabel(title, st.title, _panel));
    _heading->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(_heading);
    column->addSpacing(st.titleGap);
    _body = new QVBoxLayout;
    _body->setSpacing(0);
    column->addLayout(_body);
    column->addSpacing(st.actionsGap);
    _actions = new QHBoxLayout;
    _actions->setSpacing(st.actionSpacing);
    _actions->addStretch(1);
    column->addLayout(_actions);
}

void AppDialog::setHeadingIcon(const QIcon &icon, const QColor &color)
{
    // The constructor gave the panel this column, so the cast holds. Icon and gap go in at 0 and
    // 1, ahead of the heading; a second call would add another pair above them.
    auto *column = static_cast<QVBoxLayout *>(_panel->layout());
    auto *view = new IconView(icon, _st.iconSize, color, _panel);
    view->setObjectName(QStringLiteral("dialogIcon"));
    column->insertWidget(0, view, 0, Qt::AlignHCenter);
    column->insertSpacing(1, _st.iconGap);
    _heading->setAlignment(Qt::AlignHCenter);
}

QCoro::Task<int> AppDialog::run(AppDialog *dialog)
{
    QPointer<AppDialog> guard(dialog);
    DialogOutcome outcome(dialog);
    CoverModality::open(dialog);
    const int code = co_await qCoro(&outcome, &DialogOutcome::done);
    // The guard is null if the dialog was destroyed during the wait. Deletion is deferred because
    // this may resume from within the dialog's own closing.
    if (guard)
        guard->deleteLater();
    co_return code;
}

void AppDialog::cover()
{
    if (!_backdrop->cover())
        resize(sizeHint());
    update();
}

void AppDialog::showEvent(QShowEvent *event)
{
    cover();
    QDialog::showEvent(event);
}

void AppDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!_backdrop->hasCover()) {
        p.fillRect(rect(), _st.background.color());
        return;
    }
    _backdrop->paint(p, _st.scrim.color());
}

void AppDialog::mousePressEvent(QMouseEvent *event)
{
    // Panel geometry and event position are both in dialog coordinates. Without a cover, the
    // margin round the panel is ordinary dialog surface, so a press there does not reject.
    if (_backdrop->hasCover() && !_panel->geometry().contains(event->position().toPoint()))
        reject();
    else
        QDialog::mousePressEvent(event);
}

QPushButton *AppDialog::addAction(const QString &label, theme::ButtonVariant variant)
{
    auto *button = new QPushButton(label, _panel);
    theme::setButtonVariant(button, variant);
    // Until there is a primary action, buttons are added without auto-default. With Cancel (text)
    // and then OK (filled), Cancel starts with it off, and adding OK turns it on for both through
    // `setPrimaryAction`.
    button->setAutoDefault(_primary != nullptr);
    button->setFont(theme::font(theme::metrics::fontBody, QFont::Medium));
    _actions->addWidget(button);
    if (!_primary && (variant == theme::ButtonVariant::Filled || variant == theme::ButtonVariant::Danger))
        setPrimaryAction(button);
    return button;
}

void AppDialog::setPrimaryAction(QPushButton *button)
{
    // The row's leading stretch has no widget, so the cast below yields null and skips it.
    _primary = button;
    // Every action takes Enter while it has the focus (Tab to 取消, Enter
    // cancels); the primary one takes it from everywhere else.
    for (int i = 0; i < _actions->count(); ++i)
        if (auto *action = qobject_cast<QPushButton *>(_actions->itemAt(i)->widget()))
            action->setAutoDefault(true);
    button->setDefault(true);
}
