#pragma once

#include "widgets/app_dialog.h"
#include "widgets/date_picker_style.h"

#include <QCoro/QCoroTask>
#include <QDate>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

// The month grid of the date picker: weekday headings 一 to 日 (weeks start on
// Monday) over six rows of days; days outside the allowed range are greyed and
// cannot be chosen.
class CalendarGrid : public QWidget {
    Q_OBJECT
public:
    CalendarGrid(QDate first, QDate last, QWidget *parent = nullptr, const theme::DatePickerStyle &st = st::datePicker);

    void showMonth(int year, int month);
    int year() const { return _year; }
    int month() const { return _month; }
    void setSelected(QDate date);
    QDate selected() const { return _selected; }
    // Where a day of the shown month is drawn; empty for any other date.
    QRect dayRect(QDate date) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void picked(QDate date);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QDate dateAt(QPoint pos) const;
    int headerHeight() const;

    const theme::DatePickerStyle &_st;
    QDate _first;
    QDate _last;
    QDate _selected;
    QDate _hovered;
    int _year = 2000;
    int _month = 1;
};

// A Material date picker in a dialog: the chosen day as a headline, a month
// row with a year list behind it and month arrows, the month grid, "取消" and
// "确定". Only "确定" gives a date.
class DatePickerDialog : public AppDialog {
    Q_OBJECT
public:
    // The initial date is brought into [first, last] (the picker can show no
    // other); an invalid one counts as today. No style record: the month switch
    // is a sheet rule built from st::datePicker.
    DatePickerDialog(QWidget *context, QDate initial, QDate first, QDate last);

    QDate selectedDate() const;
    CalendarGrid *grid() const { return _grid; }
    QToolButton *previousButton() const { return _previous; }
    QToolButton *nextButton() const { return _next; }
    QToolButton *monthButton() const { return _monthButton; }
    QPushButton *cancelButton() const { return _cancel; }
    QPushButton *confirmButton() const { return _confirm; }
    // The button of a year in the year list, or null.
    QPushButton *yearButton(int year) const;
    bool isShowingYears() const;

    void showPreviousMonth();
    void showNextMonth();
    void setShowingYears(bool years);

private:
    // Fills in an open end of the range and brings `initial` into it.
    QDate settleRange(QDate initial);
    void buildHeadline();
    QHBoxLayout *buildMonthRow();
    void buildPages();
    QScrollArea *buildYearList();
    void buildActions();
    void connectControls();
    void showMonth(int year, int month);
    void refresh();
    void chooseYear(int year);

    const theme::DatePickerStyle &_st;
    QDate _first;
    QDate _last;
    QLabel *_headline;
    QToolButton *_monthButton;
    QToolButton *_previous;
    QToolButton *_next;
    QStackedWidget *_pages;
    CalendarGrid *_grid;
    QScrollArea *_yearScroll;
    QList<QPushButton *> _years;
    QPushButton *_cancel;
    QPushButton *_confirm;
};

// The chosen date, or none when the picker was cancelled or dismissed. `last`
// is the last date that can be chosen.
QCoro::Task<std::optional<QDate>> showDatePicker(QWidget *context, QDate initial, QDate first, QDate last);

// "3月10日 周一"
QString zhDateHeadline(QDate date);
