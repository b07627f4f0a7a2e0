#pragma once

#include "widgets/segmented_style.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QButtonGroup;

// Material segmented buttons with one choice: a rounded outline split into
// segments of equal width, the selected one tinted (with a check unless that is
// switched off). `changed` reports a choice of the user that differs from the
// current one; setting the value from code reports nothing.
class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString value;
        QString label;
    };

    explicit SegmentedChoice(QWidget *parent = nullptr, const theme::SegmentedStyle &st = st::segmented);

    void setSegments(const QList<Segment> &segments);
    QList<Segment> segments() const { return _segments; }
    void setValue(const QString &value);
    // The selected segment's value; none while no segment carries the value set.
    std::optional<QString> value() const;
    void setShowCheck(bool show);
    bool showsCheck() const { return _showCheck; }

    QList<QAbstractButton *> buttons() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void changed(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void select();

    const theme::SegmentedStyle &_st;
    QList<Segment> _segments;
    QString _value;
    bool _showCheck = true;
    QButtonGroup *_group;
};
