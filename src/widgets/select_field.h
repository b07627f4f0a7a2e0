#pragma once

#include "widgets/select_field_style.h"
#include "widgets/theme/icons.h"

#include <QAbstractButton>
#include <QPointer>

#include <optional>

class IconView;
class QHBoxLayout;
class QLabel;

// A read-only form field that opens a picker when tapped: an outlined dense
// frame with its label, the value on one line (grey "请选择" while blank) and a
// drop-down arrow, or a control of the caller's at its end.
class SelectField : public QAbstractButton {
    Q_OBJECT
public:
    explicit SelectField(const QString &label, QWidget *parent = nullptr,
                         const theme::SelectFieldStyle &st = st::selectField);

    void setLabel(const QString &label);
    QString label() const;
    void setValue(const QString &value);
    QString value() const { return _value; }
    // The text the field shows (the value, or the blank hint).
    QString shownText() const;
    // The grey hint while blank ("请选择" unless set).
    void setBlankText(const QString &text);
    void setLeadingIcon(std::optional<icons::Icon> icon);
    // Replaces the drop-down arrow; the field owns it.
    void setTrailing(QWidget *trailing);
    QWidget *trailing() const { return _trailing; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshValue();

    const theme::SelectFieldStyle &_st;
    QString _value;
    QString _blank = QStringLiteral("请选择");
    IconView *_icon;
    QLabel *_label;
    QLabel *_valueLabel;
    IconView *_arrow;
    QPointer<QWidget> _trailing;
    QHBoxLayout *_row;
};
