/*
 * Shows a person's linked tasks and transactions under a header that folds the body. The
 * constructor builds the fixed frame once, while the body is thrown away and built again whenever
 * the records or the loading state change. Each builder step appends widgets to the content layout
 * and the matching text to a list of lines, so the two must be changed together. Folding only
 * hides the body, so its widgets and lines stay current while it is closed.
 */
#include "screens/people/related_records_card.h"

#include "models/format_money.h"
#include "models/money_amount.h"
#include "models/task_status.h"
#include "models/transaction_direction.h"
#include "models/transaction_type.h"
#include "screens/people/people_styles.h"
#include "widgets/icon_view.h"
#include "widgets/plain_tool_tip.h"
#include "widgets/progress_spinner.h"
#include "widgets/shown_text.h"
#include "widgets/text_label.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using namespace theme;

const RelatedRecordsCardStyle &kSt = st::relatedRecordsCard;

// The header row of the card: icon, bold title, spinner, chevron; a press folds.
class Header : public QAbstractButton {
public:
    explicit Header(QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("关联数据"));
    }
    QSize sizeHint() const override { return kSt.header.hint; }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so an override is required. It paints
    // nothing because the child widgets in the header's layout draw themselves.
    void paintEvent(QPaintEvent *) override {}
};

}  // namespace

RelatedRecordsCard::RelatedRecordsCard(QWidget *parent) : AppCard(nullptr, parent, kSt.frame)
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _header = new Header(box);
    _header->setObjectName(QStringLiteral("relatedHeader"));
    auto *row = new QHBoxLayout(_header);
    row->setContentsMargins(metrics::space16, 0, metrics::space16, 0);
    row->setSpacing(metrics::space8);
    row->addWidget(new IconView(icons::glyph(icons::Icon::Link), kSt.header.icon, palette::primary.color(), _header));
    row->addWidget(textLabel(QStringLiteral("关联数据"), kSt.header.title, _header), 1);
    _spinner = new ProgressSpinner(kSt.header.spinner, kSt.header.spinnerStroke, palette::primary.color(), _header);
    row->addWidget(_spinner);
    auto *chevron = new IconView(icons::glyph(icons::Icon::ArrowDropDown), kSt.header.chevron,
                                 palette::textSecondary.color(), _header);
    row->addWidget(chevron);
    column->addWidget(_header);

    // The header and the body are siblings in one column, so hiding the body leaves the header in
    // place to be pressed again.
    _content = new QWidget(box);
    _contentLayout = new QVBoxLayout(_content);
    _contentLayout->setContentsMargins(metrics::space16, 0, metrics::space16, metrics::space16);
    _contentLayout->setSpacing(0);
    column->addWidget(_content);
    setChild(box);

    connect(_header, &QAbstractButton::clicked, this, [this] { setExpanded(!_expanded); });
    // These calls use the spinner, the body and its layout, so they have to come after all of
    // those exist.
    rebuild();
    setExpanded(false);
    setLoading(false);
}

void RelatedRecordsCard::setRecords(const QList<Task> &tasks, const QList<Transaction> &transactions)
{
    _tasks = tasks;
    _transactions = transactions;
    // Nothing is compared with the previous records: each call replaces the whole body, and
    // pointers to its old widgets become invalid.
    rebuild();
}

void RelatedRecordsCard::setLoading(bool loading)
{
    _loading = loading;
    _spinner->setVisible(loading);
    // The body depends on this flag too, since the empty line is held back while loading.
    rebuild();
}

void RelatedRecordsCard::setExpanded(bool expanded)
{
    _expanded = expanded;
    _content->setVisible(expanded);
}

QStringList RelatedRecordsCard::shownLines() const
{
    return _lines;
}

void RelatedRecordsCard::rebuild()
{
    // takeAt hands over the layout item but not the widget in it, so both are deleted. A nested
    // layout, here the row of count boxes, is its own item and is emptied first; otherwise its
    // cards would stay behind as children of the body. For spacers widget() is null, and deleting
    // null does nothing.
    while (QLayoutItem *item = _contentLayout->takeAt(0)) {
        if (item->layout()) {
            while (QLayoutItem *inner = item->layout()->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item->widget();
        delete item;
    }
    // The lines are cleared together with the widgets, or the text of the previous build would be
    // reported again.
    _lines.clear();
    _addCountBoxes();
    if (!_tasks.isEmpty()) {
        _addSectionLabel(QStringLiteral("相关任务"));
        // Only the first kTilesShown records get a tile, in the order given. With 8 tasks the
        // count box says 8 and five tiles follow.
        for (qsizetype i = 0; i < _tasks.size() && i < kTilesShown; ++i) {
            const Task &task = _tasks.at(i);
            const TaskStatus status = task.status();
            _addTile(task.title(), TaskStatuses::label(status), QColor::fromRgba(TaskStatuses::color(status)));
        }
    }
    if (!_transactions.isEmpty()) {
        _addSectionLabel(QStringLiteral("相关记账"));
        for (qsizetype i = 0; i < _transactions.size() && i < kTilesShown; ++i) {
            const Transaction &tx = _transactions.at(i);
            // A transaction without a description is titled by its type.
            const QString title = tx.description().isEmpty() ? TransactionTypes::label(tx.type()) : tx.description();
            // Every direction other than expense takes the plus sign and the success colour.
            const bool expense = tx.direction() == TransactionDirection::expense;
            const QString amount = formatMoneyPlainCents(tx.amountCents());
            _addTile(title, (expense ? QStringLiteral("-¥") : QStringLiteral("+¥")) + amount,
                     expense ? palette::error.color() : palette::success.color());
        }
    }
    // The count boxes appear even with no records and show zeros. This hint is added below them
    // only once loading is over, so that a pending load is not presented as an empty result.
    if (!_loading && _tasks.isEmpty() && _transactions.isEmpty()) {
        _contentLayout->addSpacing(metrics::space8);
        auto *empty = textLabel(QStringLiteral("暂无关联数据，可在任务或记账时关联此人"), kSt.empty, _content);
        empty->setWordWrap(true);
        _contentLayout->addWidget(empty);
        _lines << empty->text();
    }
}

// Two count boxes side by side: the tasks and the transactions.
void RelatedRecordsCard::_addCountBoxes()
{
    // Both numbers are counted over the full lists, not just the records that get tiles.
    // std::as_const keeps the range loops from detaching the shared lists.
    int openTasks = 0;
    for (const Task &task : std::as_const(_tasks))
        if (task.status() != TaskStatus::completed)
            ++openTasks;
    int expenses = 0;
    for (const Transaction &tx : std::as_const(_transactions))
        if (tx.direction() == TransactionDirection::expense)
            ++expenses;
    auto *boxes = new QHBoxLayout;
    boxes->setSpacing(metrics::space12);
    _addCountBox(boxes, icons::Icon::TaskAlt, palette::primary.color(), QStringLiteral("关联任务"),
                 QStringLiteral("%1 项").arg(_tasks.size()), QStringLiteral("未完成"), openTasks);
    _addCountBox(boxes, icons::Icon::Receipt, palette::error.color(), QStringLiteral("关联记账"),
                 QStringLiteral("%1 笔").arg(_transactions.size()), QStringLiteral("支出"), expenses);
    _contentLayout->addLayout(boxes);
}

void RelatedRecordsCard::_addCountBox(QHBoxLayout *boxes, icons::Icon icon, const QColor &color, const QString &title,
                                      const QString &count, const QString &caption, int number)
{
    auto *inner = new QWidget;
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new IconView(icons::glyph(icon), kSt.countIcon, color, inner), 0, Qt::AlignLeft);
    col->addSpacing(metrics::space8);
    col->addWidget(textLabel(count, kSt.count, inner));
    // The two-string arg fills %1 and %2 in one step and the second call fills %3. Two open tasks
    // give "关联任务 · 未完成2", with no space before the number.
    const QString line = QStringLiteral("%1 · %2%3").arg(title, caption).arg(number);
    col->addWidget(textLabel(line, kSt.countLine, inner));
    auto *card = new AppCard(inner, _content, kSt.countBox);
    // Equal stretch gives the two boxes the same share of the row.
    boxes->addWidget(card, 1);
    _lines << title << count << line;
}

void RelatedRecordsCard::_addSectionLabel(const QString &text)
{
    _contentLayout->addSpacing(metrics::space8);
    _contentLayout->addWidget(textLabel(text, kSt.section, _content));
    _contentLayout->addSpacing(metrics::space4);
    _lines << text;
}

// One task or transaction: its title and, when it has one, its status or amount.
void RelatedRecordsCard::_addTile(const QString &title, const QString &trailing, const QColor &color)
{
    auto *inner = new QWidget;
    auto *line = new QHBoxLayout(inner);
    line->setContentsMargins(kSt.tilePadding);
    line->setSpacing(metrics::space8);
    QLabel *titleLabel = textLabel(QString(), kSt.tileTitle, inner);
    titleLabel->setObjectName(QStringLiteral("relatedTitle"));
    titleLabel->setMinimumWidth(1);
    // The tooltip is made from the full title, whatever the label has room to show.
    titleLabel->setToolTip(plainToolTip(title));
    titleLabel->setText(ui::shownText(title));
    // An Ignored width and a minimum of 1 stop a long title from widening the card. The label
    // takes what the row has left, and the trailing text keeps its own width.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(titleLabel, 1);
    if (!trailing.isEmpty())
        line->addWidget(textLabel(trailing, theme::font(kSt.tileTrailing), color, inner));
    _contentLayout->addWidget(new AppCard(inner, _content, kSt.tile));
    _contentLayout->addSpacing(kSt.tileGap);
    // The line records the title as passed in, not the result of shownText, and leaves out the bar
    // when there is no trailing text.
    _lines << (trailing.isEmpty() ? title : title + QLatin1Char('|') + trailing);
}
