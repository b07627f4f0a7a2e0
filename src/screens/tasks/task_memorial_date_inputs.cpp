/*
 * Edits the date of an anniversary directly in the form's TaskRepeatState, which it holds by
 * reference and which must outlive it. Each input writes its value into the state, calls refresh()
 * to show the state again, and only then emits changed(), so listeners find both up to date.
 * Choosing the lunar calendar, a lunar month or a lunar day also emits lunarChoiceChanged(). The
 * solar date comes from a dialog awaited in a coroutine. The converted date is only displayed and
 * cleared here; the state receives it from elsewhere.
 */
#include "screens/tasks/task_memorial_date_inputs.h"

#include "platform/platform.h"
#include "screens/tasks/task_form_styles.h"
#include "screens/tasks/task_repeat_state.h"
#include "utils/detached_task.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/icon_view.h"
#include "widgets/segmented_choice.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/type_field.h"
#include "widgets/ui_context.h"

#include <QAbstractButton>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const theme::TaskMemorialDateInputsStyle &kSt = st::taskMemorialDateInputs;
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// A bordered tile: calendar icon, the date in bold over "每年此日", and an arrow.
class InlineTile : public QAbstractButton {
public:
    explicit InlineTile(QWidget *parent) : QAbstractButton(parent)
    {
        using namespace theme;
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(kSt.tileHeight);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kSt.tilePadding);
        row->setSpacing(metrics::space12);
        row->addWidget(new IconView(icons::glyph(icons::Icon::Today), kSt.tileIcon, palette::primary, this));
        auto *column = new QVBoxLayout;
        column->setSpacing(metrics::space2);
        _date = new QLabel(this);
        _date->setTextFormat(Qt::PlainText);
        _date->setFont(theme::font(kSt.tileDate));
        auto *sub = new QLabel(QStringLiteral("每年此日"), this);
        sub->setTextFormat(Qt::PlainText);
        sub->setFont(theme::font(kSt.tileNote));
        theme::setTextColor(sub, kSt.tileNote.color);
        column->addWidget(_date);
        column->addWidget(sub);
        row->addLayout(column, 1);
        row->addWidget(
            new IconView(icons::glyph(icons::Icon::ArrowDropDown), kSt.tileArrow, palette::textSecondary, this));
        // A press on an icon or a label must land on the tile, or it would not count as a click on
        // the button. This comes last because it reaches only the children that exist by now.
        for (QWidget *w : findChildren<QWidget *>())
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setDate(const QString &date)
    {
        _date->setText(date.isEmpty() ? QStringLiteral("请选择日期") : date);
        // paintEvent() draws no text, so this does not show; it gives the button itself the words
        // of its label, for whatever asks it for text().
        setText(_date->text());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        using namespace theme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette::inputBorder.color(), kSt.tileBorder));
        p.setBrush(isDown() ? palette::text.withOpacity(kSt.tilePressedOpacity) : palette::surface.color());
        // A pen is centred on its path, so the path moves in by half the border. With a border of
        // 1, a tile 56 high is outlined from 0.5 to 55.5, and the stroke fills 0 to 56 without
        // being cut off at the edge.
        const qreal half = kSt.tileBorder / 2;
        p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), metrics::radiusMedium,
                          metrics::radiusMedium);
    }

private:
    QLabel *_date;
};

// Options from 1 to last, both included. The value is the bare number and the label adds the
// suffix: numbered(12, " 月") runs from "1" with "1 月" to "12" with "12 月". The handlers parse the
// value back with toInt(), so the suffix must stay out of it.
QList<TypeOption> numbered(int last, const QString &suffix)
{
    QList<TypeOption> options;
    for (int i = 1; i <= last; ++i)
        options.append({QString::number(i), QString::number(i) + suffix});
    return options;
}

}  // namespace

TaskMemorialDateInputs::TaskMemorialDateInputs(TaskRepeatState &state, QWidget *parent) : QWidget(parent), _state(state)
{
    using namespace theme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics::space12);

    _calendar = new SegmentedChoice(this);
    _calendar->setObjectName(QStringLiteral("calendarChoice"));
    _calendar->setSegments(
        {{QStringLiteral("solar"), QStringLiteral("阳历")}, {QStringLiteral("lunar"), QStringLiteral("农历")}});
    column->addWidget(_calendar);

    auto *tile = new InlineTile(this);
    tile->setObjectName(QStringLiteral("memorialSolarDate"));
    _solarTile = tile;
    column->addWidget(_solarTile);

    // Creates _lunar and the fields inside it. It has to run before the lines below, as the
    // connections and refresh() use these pointers, which have no initial value.
    _makeLunarInputs();
    column->addWidget(_lunar);

    _connectInputs();
    refresh();
}

// The lunar month and day, and what day they fall on.
void TaskMemorialDateInputs::_makeLunarInputs()
{
    using namespace theme;
    _lunar = new QWidget(this);
    auto *lunarColumn = new QVBoxLayout(_lunar);
    lunarColumn->setContentsMargins(0, 0, 0, 0);
    lunarColumn->setSpacing(metrics::space8);
    auto *pair = new QHBoxLayout;
    pair->setSpacing(metrics::space12);
    _month = new TypeField(_lunar);
    _month->setObjectName(QStringLiteral("lunarMonth"));
    _month->setLabel(QStringLiteral("农历月"));
    _month->setOptions(numbered(12, QStringLiteral(" 月")));
    _day = new TypeField(_lunar);
    _day->setObjectName(QStringLiteral("lunarDay"));
    _day->setLabel(QStringLiteral("农历日"));
    // Always 30 days, whichever month is chosen: the options are not rebuilt when the month
    // changes.
    _day->setOptions(numbered(30, QStringLiteral(" 日")));
    pair->addWidget(_month, 1);
    pair->addWidget(_day, 1);
    lunarColumn->addLayout(pair);
    _preview = new QLabel(_lunar);
    _preview->setTextFormat(Qt::PlainText);
    _preview->setObjectName(QStringLiteral("lunarPreview"));
    _preview->setWordWrap(true);
    _preview->setFont(theme::font(kSt.preview, ui::fontScale(this)));
    lunarColumn->addWidget(_preview);
}

void TaskMemorialDateInputs::_connectInputs()
{
    // A switch to solar emits changed() alone, since no lunar date needs converting then. The
    // lunar month and day stay in the state, so switching back shows them again.
    connect(_calendar, &SegmentedChoice::changed, this, [this](const QString &value) {
        _state.calendarType = value;
        refresh();
        Q_EMIT changed();
        if (value == QLatin1String("lunar"))
            Q_EMIT lunarChoiceChanged();
    });
    connect(_solarTile, &QAbstractButton::clicked, this,
            [this] { startDetached([this] { return _pickMemorialSolarDate(); }, QStringLiteral("memorial date")); });
    connect(_month, &TypeField::changed, this, [this](const QString &value) {
        bool ok = false;
        const int n = value.toInt(&ok);
        // A value that is not a number falls back to month 8, and in the day's handler to day 15,
        // so the state always gets a number.
        _state.lunarMonth = ok ? n : 8;
        _lunarChosen();
    });
    connect(_day, &TypeField::changed, this, [this](const QString &value) {
        bool ok = false;
        const int n = value.toInt(&ok);
        _state.lunarDay = ok ? n : 15;
        _lunarChosen();
    });
}

void TaskMemorialDateInputs::_lunarChosen()
{
    // The date shown belonged to the month and day before: the hint stands
    // until the new choice has its own answer, which may never come.
    _state.lunarSolarPreview.clear();
    refresh();
    Q_EMIT changed();
    Q_EMIT lunarChoiceChanged();
}

// Only reads the state and writes the widgets, so it can be called after any change of the state,
// also one made outside this class. Both calendars' inputs are filled each time, the hidden ones
// too, and are therefore current when the choice brings them back.
void TaskMemorialDateInputs::refresh()
{
    using namespace theme;
    const bool lunar = _state.calendarType == QLatin1String("lunar");
    // Any calendar type other than "lunar" is shown as solar.
    _calendar->setValue(lunar ? QStringLiteral("lunar") : QStringLiteral("solar"));
    // The cast holds because the constructor puts nothing but an InlineTile into _solarTile; the
    // header knows it only as a button.
    static_cast<InlineTile *>(_solarTile)->setDate(_state.memorialSolarDate);
    _solarTile->setVisible(!lunar);
    _lunar->setVisible(lunar);
    _month->setValue(QString::number(_state.lunarMonth));
    _day->setValue(QString::number(_state.lunarDay));
    // An empty preview means that no converted date is known, and the hint takes its place. The
    // colour is set in both branches, as the label keeps the one from the time before.
    if (!_state.lunarSolarPreview.isEmpty()) {
        _preview->setText(QStringLiteral("对应公历：") + _state.lunarSolarPreview
                          + QStringLiteral("（每年农历此日提醒）"));
        theme::setTextColor(_preview, kSt.previewDate);
    } else {
        _preview->setText(QStringLiteral("选择农历月日后自动换算公历"));
        theme::setTextColor(_preview, kSt.preview.color);
    }
}

QCoro::Task<void> TaskMemorialDateInputs::_pickMemorialSolarDate()
{
    // The widget can be destroyed while the dialog is open. The pointer turns null then, and the
    // coroutine ends before it touches the state or emits.
    QPointer<TaskMemorialDateInputs> self(this);
    // An empty or unreadable date gives an invalid QDate, and the dialog then starts at today by
    // the platform's clock.
    QDate initial = QDate::fromString(_state.memorialSolarDate, kDateFormat);
    if (!initial.isValid())
        initial = Platform::clock().now().date();
    const std::optional<QDate> picked = co_await showDatePicker(this, initial, QDate(2000, 1, 1), QDate(2100, 1, 1));
    if (!self || !picked)
        co_return;
    // Written in the format that is parsed above, so the next opening starts at this date. A
    // cancelled dialog returns earlier and leaves the old one.
    _state.memorialSolarDate = picked->toString(kDateFormat);
    refresh();
    Q_EMIT changed();
}
