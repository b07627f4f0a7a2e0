#pragma once

#include "models/date_range.h"
#include "screens/money/money_styles.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFrame>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

// The money screens' period chooser: the presets 本月, 上月, 本年, 全部 and
// 自定义 beside two date chips that can be tapped only under 自定义. The page
// owns the period: it passes the range in with setRange and hears every range
// the user chooses through `changed` (never a range it passed in itself).
// 自定义 and its date picks stay 自定义 until the user chooses another preset.
// Every preset is computed from the moment the chooser was created (the
// platform clock), which does not move while it lives.
class TimeRangeSelector : public QFrame {
    Q_OBJECT
public:
    // No style record: the box and chips are sheet rules built from st::timeRangeSelector.
    explicit TimeRangeSelector(QWidget *parent = nullptr);

    // The page's range. A range of the same two points as the last one passed
    // in changes nothing; another one is shown with its derived label, except
    // the user's own 自定义 range coming back, which stays 自定义.
    void setRange(const DateRange &range);
    DateRange range() const { return _timeRange; }
    // The user's earliest transaction, when the page knows it (全部 starts there).
    void setEarliestDate(const std::optional<QDateTime> &earliest);

    QString selectedPeriod() const { return _selectedPeriod; }
    QDateTime referenceNow() const { return _now; }

    // Chooses a preset as the user does (reports the range).
    void choosePreset(const QString &preset);
    // The date pickers of the two chips (only under 自定义).
    QCoro::Task<void> pickStart();
    QCoro::Task<void> pickEnd();

    QComboBox *presetBox() const { return _presets; }
    QPushButton *startChip() const { return _startChip; }
    QPushButton *endChip() const { return _endChip; }

Q_SIGNALS:
    void changed(const DateRange &range);

private:
    void deriveLabel();
    void refresh();
    QString chipText(const QDateTime &date) const;
    void applyFonts();

    const theme::TimeRangeSelectorStyle &_st;
    QDateTime _now;
    DateRange _timeRange;
    std::optional<DateRange> _passed;
    std::optional<QDateTime> _earliest;
    QString _selectedPeriod;
    QComboBox *_presets;
    QPushButton *_startChip;
    QLabel *_dash;
    QPushButton *_endChip;
};
