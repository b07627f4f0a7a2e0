/*
 * Draws income and expense per period as stacked pairs of bars. setBuckets() stores the data and
 * asks for a repaint; paintEvent() then takes its rectangles from geometry(), which works them out
 * from the current buckets and width and keeps nothing between calls. Both read the label font
 * from the same style and font scale, so the space left under the bars matches the text drawn
 * there.
 */
#include "screens/money/trend_chart.h"

#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

// The style is held by reference, so it must outlive the chart.
TrendChart::TrendChart(QWidget *parent, const theme::TrendChartStyle &st) : QWidget(parent), _st(st)
{
    setObjectName(QStringLiteral("trendChart"));
    setFixedHeight(_st.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TrendChart::setBuckets(QList<TrendBucket> buckets)
{
    _buckets = std::move(buckets);
    update();
}

QSize TrendChart::sizeHint() const
{
    return QSize(_st.widthHint, _st.height);
}
QSize TrendChart::minimumSizeHint() const
{
    return QSize(0, _st.height);
}

qreal TrendChart::barHeight(qint64 value, qint64 max, const theme::TrendChartStyle &st)
{
    // Zero and negative values get the minimum bar. Testing max here also keeps the division below
    // from dividing by zero when no bucket has a positive value.
    if (max <= 0 || value <= 0)
        return st.minBar;
    return std::max(st.minBar, qreal(value) / qreal(max) * st.fullBar);
}

QList<TrendChart::BarGeometry> TrendChart::geometry(int width) const
{
    QList<BarGeometry> out;
    if (_buckets.isEmpty())
        return out;
    qint64 max = 0;
    // One maximum serves both series, which keeps income and expense comparable. A bucket that
    // holds the maximum in both needs twice fullBar plus the gap above the base line.
    for (const TrendBucket &b : _buckets)
        max = std::max({max, b.incomeCents, b.expenseCents});
    const qreal share = qreal(width) / _buckets.size();
    // The floor of 1 keeps a bar visible when the margins use up the whole share.
    const qreal barWidth = std::max<qreal>(1, std::min(_st.maxBarWidth, share - 2 * _st.bucketMargin));
    const qreal labelHeight = QFontMetricsF(theme::font(_st.label, ui::fontScale(this))).height();
    const qreal labelTop = _st.height - labelHeight;
    const qreal base = labelTop - _st.labelGap;  // the expense bars stand here
    for (int i = 0; i < _buckets.size(); ++i) {
        const TrendBucket &b = _buckets.at(i);
        const qreal left = i * share;
        const qreal x = left + (share - barWidth) / 2;
        const qreal expenseHeight = barHeight(b.expenseCents, max, _st);
        const qreal incomeHeight = barHeight(b.incomeCents, max, _st);
        BarGeometry g;
        g.expense = QRectF(x, base - expenseHeight, barWidth, expenseHeight);
        g.income = QRectF(x, g.expense.top() - _st.barGap - incomeHeight, barWidth, incomeHeight);
        g.label = QRectF(left, labelTop, share, labelHeight);
        out.append(g);
    }
    return out;
}

void TrendChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QList<BarGeometry> bars = geometry(width());
    const QFont font = theme::font(_st.label, ui::fontScale(this));
    p.setFont(font);
    const QFontMetricsF fm(font);
    // Labels that would run into each other are thinned out evenly.
    qreal widest = 0;
    for (const TrendBucket &b : _buckets)
        widest = std::max(widest, fm.horizontalAdvance(b.label));
    const qreal share = bars.isEmpty() ? 0 : bars.first().label.width();
    // Every n-th label is drawn: with a widest label of 46 and a share of 20, (46 + 4) / 20 = 2.5
    // rounds up to 3, so buckets 0, 3, 6 and so on are labelled.
    const int every = share > 0 ? std::max(1, int(std::ceil((widest + 4) / share))) : 1;
    for (int i = 0; i < bars.size(); ++i) {
        const BarGeometry &g = bars.at(i);
        const qreal r = std::min<qreal>(2, g.income.width() / 2);
        p.setPen(Qt::NoPen);
        p.setBrush(_st.income.color());
        p.drawRoundedRect(g.income, r, r);
        p.setBrush(_st.expense.color());
        p.drawRoundedRect(g.expense, r, r);
        if (i % every != 0)
            continue;
        p.setPen(_st.label.color.color());
        QRectF label = g.label;
        // The rectangle is widened around the same centre, since a label may be wider than its own
        // share.
        label.setLeft(label.center().x() - widest);
        label.setWidth(2 * widest);
        p.drawText(label, Qt::AlignHCenter | Qt::AlignTop, _buckets.at(i).label);
    }
}
