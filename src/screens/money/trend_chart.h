#pragma once

#include "screens/money/money_styles.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

// One bar pair of the trend chart, in cents.
struct TrendBucket {
    qint64 incomeCents = 0;
    qint64 expenseCents = 0;
    QString label;
};

// Income and expense per period as bar pairs: every period takes an equal
// share of the width; in each, the income bar stands on the expense bar (a
// small gap between), the label under them. Heights are relative to the
// largest value, with a minimum so an empty period still shows.
class TrendChart : public QWidget {
    Q_OBJECT
public:
    explicit TrendChart(QWidget *parent = nullptr, const theme::TrendChartStyle &st = st::trendChart);

    void setBuckets(QList<TrendBucket> buckets);
    const QList<TrendBucket> &buckets() const { return _buckets; }

    struct BarGeometry {
        QRectF income;
        QRectF expense;
        QRectF label;
    };
    // Where each bucket is drawn in a chart of `width`.
    QList<BarGeometry> geometry(int width) const;
    // A value's bar height: value / max × the full height, never below the minimum.
    static qreal barHeight(qint64 value, qint64 max, const theme::TrendChartStyle &st);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const theme::TrendChartStyle &_st;
    QList<TrendBucket> _buckets;
};
