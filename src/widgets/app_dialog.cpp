#include "widgets/app_dialog.h"

#include "widgets/theme/theme.h"

#include <QCoro/QCoroSignal>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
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
    const theme::DialogStyle &_st;
};

}  // namespace

// Turns "the dialog finished" and "the dialog is gone" into one signal, sent
// from the event loop so that the awaiting code never runs inside a destructor.
class DialogOutcome : public QObject {
    Q_OBJECT
public:
    explicit DialogOutcome(QDialog *dialog)
    {
        connect(dialog, &QDialog::finished, this, &DialogOutcome::finish);
        connect(dialog, &QObject::destroyed, this, [this] { finish(QDialog::Rejected); });
    }

    void finish(int code)
    {
        if (_sent)
            return;
        _sent = true;
        QMetaObject::invokeMethod(this, [this, code] { emit done(code); }, Qt::QueuedConnection);
    }

signals:
    void done(int code);

private:
    bool _sent = false;
};

AppDialog::AppDialog(QWidget *context, const QString &title, const theme::DialogStyle &st)
    : QDialog(context ? context->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint), _st(st)
{
    _cover = parentWidget();
    setWindowTitle(title);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(st.padding, st.padding, st.padding, st.padding);
    outer->addStretch(1);
    _panel = new DialogPanel(st, this);
    _panel->setMinimumWidth(st.minWidth);
    _panel->setMaximumWidth(st.maxWidth);
    outer->addWidget(_panel, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    auto *column = new QVBoxLayout(_panel);
    column->setContentsMargins(st.padding, st.padding, st.padding, st.padding);
    column->setSpacing(0);
    auto *heading = new QLabel(title, _panel);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setFont(theme::font(st.title));
    QPalette pal = heading->palette();
    pal.setColor(QPalette::WindowText, st.title.color);
    heading->setPalette(pal);
    column->addWidget(heading);
    column->addSpacing(st.titleGap);
    _body = new QVBoxLayout;
    _body->setSpacing(0);
    column->addLayout(_body);
    column->addSpacing(st.actionsGap);
    _actions = new QHBoxLayout;
    _actions->setSpacing(st.actionSpacing);
    _actions->addStretch(1);
    column->addLayout(_actions);

    if (_cover)
        _cover->installEventFilter(this);
}

QCoro::Task<int> AppDialog::run(AppDialog *dialog)
{
    QPointer<AppDialog> guard(dialog);
    DialogOutcome outcome(dialog);
    dialog->open();
    const int code = co_await qCoro(&outcome, &DialogOutcome::done);
    if (guard)
        guard->deleteLater();
    co_return code;
}

void AppDialog::cover()
{
    if (_cover) {
        // An opaque window over a picture of the one below: translucent windows
        // need a compositor, which not every desktop runs.
        _backdrop = _cover->grab();
        setGeometry(_cover->geometry());
    } else {
        resize(sizeHint());
    }
    update();
}

void AppDialog::showEvent(QShowEvent *event)
{
    cover();
    QDialog::showEvent(event);
}

bool AppDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _cover && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        cover();
    return QDialog::eventFilter(watched, event);
}

void AppDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!_cover) {
        p.fillRect(rect(), _st.background.color());
        return;
    }
    p.drawPixmap(0, 0, _backdrop);
    p.fillRect(rect(), _st.scrim.color());
}

void AppDialog::mousePressEvent(QMouseEvent *event)
{
    if (_cover && !_panel->geometry().contains(event->position().toPoint()))
        reject();
    else
        QDialog::mousePressEvent(event);
}

#include "app_dialog.moc"
