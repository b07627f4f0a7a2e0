#include "screens/money/time_range_selector.h"

#include "models/period_presets.h"
#include "platform/platform.h"
#include "utils/detached_task.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using theme::ColorToken;

TimeRangeSelector::TimeRangeSelector(QWidget *parent)
    : QFrame(parent), _st(st::timeRangeSelector), _now(Platform::clock().now())
{
    setObjectName(QStringLiteral("timeRangeSelector"));
    // The bordered box is painted from the application sheet, which a plain frame skips.
    setAttribute(Qt::WA_StyledBackground);
    theme::setRole(this, theme::Role::PeriodBox);
    setFixedHeight(_st.height);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(_st.padding);
    row->setSpacing(_st.chipGap);

    _presets = new QComboBox(this);
    _presets->setObjectName(QStringLiteral("periodPresets"));
    _presets->addItems(period::presets());
    _presets->setMinimumWidth(_st.presetWidth);
    theme::setRole(_presets, theme::Role::PeriodPresets);
    row->addWidget(_presets);
    // `activated` comes from the user only, also for the preset already shown.
    connect(_presets, &QComboBox::activated, this, [this](int index) { choosePreset(_presets->itemText(index)); });

    _startChip = new QPushButton(this);
    _startChip->setObjectName(QStringLiteral("periodStart"));
    _startChip->setCursor(Qt::PointingHandCursor);
    _dash = new QLabel(QStringLiteral(" — "), this);
    _endChip = new QPushButton(this);
    _endChip->setObjectName(QStringLiteral("periodEnd"));
    _endChip->setCursor(Qt::PointingHandCursor);
    theme::setRole(_startChip, theme::Role::PeriodChip);
    theme::setRole(_endChip, theme::Role::PeriodChip);
    row->addWidget(_startChip);
    row->addWidget(_dash);
    row->addWidget(_endChip);
    row->addStretch(1);
    connect(_startChip, &QPushButton::clicked, this,
            [this] { startDetached([this] { return pickStart(); }, QStringLiteral("period start picker")); });
    connect(_endChip, &QPushButton::clicked, this,
            [this] { startDetached([this] { return pickEnd(); }, QStringLiteral("period end picker")); });

    _timeRange = period::thisMonth(_now);
    _selectedPeriod = period::kThisMonth;
    applyFonts();
    refresh();
}

void TimeRangeSelector::applyFonts()
{
    const qreal scale = ui::fontScale(this);
    _presets->setFont(theme::font(_st.preset, scale));
    _startChip->setFont(theme::font(_st.chip, scale));
    _endChip->setFont(theme::font(_st.chip, scale));
    _dash->setFont(theme::font(_st.chip, scale));
    theme::setTextColor(_dash, _st.separator);
}

void TimeRangeSelector::setRange(const DateRange &range)
{
    if (_passed && _passed->samePoints(range))
        return;
    _passed = range;
    // The page passing back the range of the user's 自定义 keeps it custom: a
    // range that happens to match a preset (today to today when every record
    // is from today) would otherwise close the chips before they were used.
    const bool ownCustom = _selectedPeriod == period::kCustom && _timeRange.samePoints(range);
    _timeRange = range;
    if (ownCustom)
        refresh();
    else
        deriveLabel();
}

void TimeRangeSelector::setEarliestDate(const std::optional<QDateTime> &earliest)
{
    _earliest = earliest;
}

void TimeRangeSelector::choosePreset(const QString &preset)
{
    // A choice looks from the moment it is made: a chooser left open past
    // midnight still ends 本月 and 全部 on today, with what was recorded since.
    _now = Platform::clock().now();
    const std::optional<DateRange> range = period::presetRange(preset, _now, _earliest, _now);
    if (!range)
        return;
    _timeRange = *range;
    _selectedPeriod = preset;
    refresh();
    Q_EMIT changed(_timeRange);
}

QCoro::Task<void> TimeRangeSelector::pickStart()
{
    if (_selectedPeriod != period::kCustom)
        co_return;
    QPointer<TimeRangeSelector> self(this);
    const std::optional<QDate> picked =
        co_await showDatePicker(this, _timeRange.start.date(), QDate(2020, 1, 1), _timeRange.end.date());
    if (!self || !picked)
        co_return;
    // A pick is the user's own range: it stays 自定义 whatever preset it matches.
    _timeRange = {QDateTime(*picked, QTime(0, 0)), _timeRange.end};
    refresh();
    Q_EMIT changed(_timeRange);
}

QCoro::Task<void> TimeRangeSelector::pickEnd()
{
    if (_selectedPeriod != period::kCustom)
        co_return;
    QPointer<TimeRangeSelector> self(this);
    const QDate last = Platform::clock().now().date();
    const std::optional<QDate> picked =
        co_await showDatePicker(this, _timeRange.end.date(), _timeRange.start.date(), last);
    if (!self || !picked)
        co_return;
    _timeRange = {_timeRange.start, QDateTime(*picked, QTime(0, 0))};
    refresh();
    Q_EMIT changed(_timeRange);
}

void TimeRangeSelector::deriveLabel()
{
    _selectedPeriod = period::labelFor(_timeRange, _now, _earliest);
    refresh();
}

QString TimeRangeSelector::chipText(const QDateTime &date) const
{
    const QDate d = date.date();
    if (_selectedPeriod == period::kThisMonth || _selectedPeriod == period::kLastMonth)
        return QStringLiteral("%1日").arg(d.day());
    if (_selectedPeriod == period::kThisYear)
        return QStringLiteral("%1月%2日").arg(d.month()).arg(d.day());
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

void TimeRangeSelector::refresh()
{
    const int index = _presets->findText(_selectedPeriod);
    {
        const QSignalBlocker block(_presets);
        _presets->setCurrentIndex(index);
    }
    const bool custom = _selectedPeriod == period::kCustom;
    _startChip->setEnabled(custom);
    _endChip->setEnabled(custom);
    _startChip->setText(chipText(_timeRange.start));
    _endChip->setText(chipText(_timeRange.end));
}
