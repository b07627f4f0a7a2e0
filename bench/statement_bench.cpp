// An account statement of 10,000 bookings: the rows computed from the reply
// (search included), the page's figures and rows read through the statement
// record beside the same read off the reply object, the rows laid out in the
// table, and one scrolled frame painted.
#include "models/account_statement.h"
#include "models/format_money.h"
#include "models/money_amount.h"
#include "models/statement_rows.h"
#include "screens/money/statement_table.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollBar>

namespace {

// Builds n entries whose running balance is summed in whole cents and divided by 100 only on
// output, so no rounding error builds up. The first three amounts are 10.00, 10.37 and 10.74,
// giving balances of 10.00, -0.37 and -11.11.
QJsonArray entries(int n)
{
    QJsonArray out;
    qint64 balance = 0;
    for (int i = 0; i < n; ++i) {
        const bool in = i % 3 == 0;
        // Spreads the amounts from 1000 to 50999 cents: i = 1400 gives 51800 % 50000 + 1000 =
        // 2800, or 28.00.
        const qint64 cents = 1000 + (i * 37) % 50000;
        balance += in ? cents : -cents;
        // Thirty entries share a date, so 10,000 of them run from 2024-01-01 to 2024-11-29. Every
        // 17th is labelled a transfer, but its balance still moves by the i % 3 rule: entry 0
        // adds, entry 17 subtracts.
        QJsonObject e{{"date", QDate(2024, 1, 1).addDays(i / 30).toString(Qt::ISODate)},
                      {"direction", i % 17 == 0 ? "transfer" : (in ? "income" : "expense")},
                      {"amount", cents / 100.0},
                      {"running_balance", balance / 100.0},
                      {"category_name", i % 5 == 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(QStringLiteral("餐饮"))},
                      {"description", QStringLiteral("午饭 %1 号").arg(i)}};
        if (i % 17 == 0)
            e.insert("counterpart_account_name", QStringLiteral("银行卡"));
        out.append(e);
    }
    return out;
}

// Built on the first call and shared afterwards. The benchmarks call it ahead of their timed
// loops, so generating the entries is not measured.
const QJsonArray &statement10k()
{
    static const QJsonArray data = entries(10000);
    return data;
}

void BM_ComputeRows(benchmark::State &state)
{
    const QJsonArray &data = statement10k();
    for (auto _ : state) {
        QList<StatementRow> rows = statement::rowsOf(statement::filterEntries(data, QString()));
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ComputeRows)->Unit(benchmark::kMillisecond);

void BM_SearchAndComputeRows(benchmark::State &state)
{
    const QJsonArray &data = statement10k();
    for (auto _ : state) {
        // The text occurs in the descriptions of entries whose index ends in 9, such as "午饭 19 号":
        // 1,000 of the 10,000.
        QList<StatementRow> rows = statement::rowsOf(statement::filterEntries(data, QStringLiteral("9 号")));
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_SearchAndComputeRows)->Unit(benchmark::kMillisecond);

// The four figures agree with one another (100 + 50.5 - 20 = 130.5) but are not derived from the
// entries. Whole and fractional numbers are mixed.
QJsonObject statementReply()
{
    return QJsonObject{{"period_start_balance", 100},
                       {"total_income", 50.5},
                       {"total_expense", 20},
                       {"period_end_balance", 130.5},
                       {"entries", statement10k()}};
}

// The statement page's refresh, from the reply to its figures and rows, read
// through the statement record.
void BM_StatementFromRecord(benchmark::State &state)
{
    // Constructed once ahead of the loop, so the timing covers the accessors, the formatting and
    // the rows, not the record's construction.
    const AccountStatement statement(statementReply());
    for (auto _ : state) {
        QStringList figures{formatMoneyCents(statement.startBalanceCents()), formatMoneyCents(statement.incomeCents()),
                            formatMoneyCents(statement.expenseCents()), formatMoneyCents(statement.endBalanceCents())};
        QList<StatementRow> rows = statement::rowsOf(statement::filterEntries(statement.entries(), QString()));
        benchmark::DoNotOptimize(figures);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_StatementFromRecord)->Unit(benchmark::kMillisecond);

// Its floor: the same read straight off the reply object, by key.
void BM_StatementFromObjectFloor(benchmark::State &state)
{
    const QJsonObject reply = statementReply();
    const auto figure = [&reply](const char *key) {
        return formatMoneyCents(centsOf(reply.value(QLatin1String(key))));
    };
    for (auto _ : state) {
        // Looks up and converts each figure again in every iteration, whereas the reply itself is
        // built outside the timing.
        QStringList figures{figure("period_start_balance"), figure("total_income"), figure("total_expense"),
                            figure("period_end_balance")};
        QList<StatementRow> rows =
            statement::rowsOf(statement::filterEntries(reply.value(QLatin1String("entries")).toArray(), QString()));
        benchmark::DoNotOptimize(figures);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_StatementFromObjectFloor)->Unit(benchmark::kMillisecond);

// Reply to first painted frame of the table.
void BM_ComputeAndLayOut(benchmark::State &state)
{
    const QJsonArray &data = statement10k();
    QImage frame(600, 700, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A new table each time, so its construction and destruction are timed too. It is not
        // shown: render() paints the viewport straight into the image, which is reused to keep its
        // allocation out of the figure.
        StatementTable table;
        table.resize(600, 700);
        table.setRows(statement::rowsOf(data));
        table.viewport()->render(&frame);
        benchmark::DoNotOptimize(frame.bits());
    }
}
BENCHMARK(BM_ComputeAndLayOut)->Unit(benchmark::kMillisecond);

// One frame of scrolling: move by a few rows and paint (60 fps leaves 16 ms).
void BM_ScrollFrame(benchmark::State &state)
{
    StatementTable table;
    table.resize(600, 700);
    // Rows are computed and set once, leaving only the scroll and the paint in the loop.
    table.setRows(statement::rowsOf(statement10k()));
    QImage frame(600, 700, QImage::Format_ARGB32_Premultiplied);
    int value = 0;
    for (auto _ : state) {
        // Wraps to the top before the end is reached: with rows of 40 and a maximum of 1000, 960 +
        // 120 becomes 80. The maximum must be above zero, so the rows have to overflow the
        // viewport.
        value = (value + 3 * table.rowHeight()) % table.verticalScrollBar()->maximum();
        table.verticalScrollBar()->setValue(value);
        table.viewport()->render(&frame);
        benchmark::DoNotOptimize(frame.bits());
    }
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
