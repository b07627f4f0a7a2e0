#pragma once

#include "models/date_range.h"

#include <QString>
#include <QStringList>

#include <optional>

// The period chooser's presets and the label a range carries.
namespace period {

inline const QString kThisMonth = QStringLiteral("本月");
inline const QString kLastMonth = QStringLiteral("上月");
inline const QString kThisYear = QStringLiteral("本年");
inline const QString kAll = QStringLiteral("全部");
inline const QString kCustom = QStringLiteral("自定义");

// In the order the chooser lists them.
QStringList presets();

// The range a preset stands for, seen from `now`; `action` is the moment of the
// choice (自定义 starts and ends there). None for a text that is no preset.
std::optional<DateRange> presetRange(const QString &preset, const QDateTime &now,
                                     const std::optional<QDateTime> &earliest, const QDateTime &action);

// The preset a range is shown as, comparing calendar days only: the first rule
// that holds in the order 本月, 上月, 本年, 全部, else 自定义.
QString labelFor(const DateRange &range, const QDateTime &now, const std::optional<QDateTime> &earliest);

// The first of the current month to `now`: the money screens' default period.
DateRange thisMonth(const QDateTime &now);
// January 1 to December 31 of `now`'s year, both at 00:00.
DateRange thisYear(const QDateTime &now);

// Whether `range` is the default month seen from `now` (it starts on the first
// of `now`'s month and ends on `now`'s day).
bool isDefaultMonth(const DateRange &range, const QDateTime &now);

}  // namespace period
