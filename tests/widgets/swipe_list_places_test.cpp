#include "widgets/swipe_list_delegate.h"
#include "widgets/swipe_list_view.h"

#include "support/async_test.h"
#include "support/qt_printers.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QDebug>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

// What a row asks for: "#…" headers 30 px, "tall …" rows 90, others 60; a
// "long …" row wraps to two lines (30 px more) in less than 300 px; all times
// the font scale.
int askedHeight(const QString &text, int width, double scale)
{
    int height = text.startsWith('#') ? 30 : text.startsWith(QLatin1String("tall")) ? 90 : 60;
    if (text.startsWith(QLatin1String("long")) && width < 300)
        height += 30;
    return qRound(height * scale);
}

class MeasuredDelegate : public SwipeListDelegate {
public:
    using SwipeListDelegate::SwipeListDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++measured;
        return {0, askedHeight(index.data().toString(), option.rect.width(), scale)};
    }

    double scale = 1.0;
    mutable int measured = 0;

protected:
    void paintRow(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index, bool) const override
    {
        p->drawText(option.rect, index.data().toString());
    }
};

// The same rows in a plain QListView: the places it gives them are the ones the list keeps.
class PlainDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {0, askedHeight(index.data().toString(), option.rect.width(), scale)};
    }

    double scale = 1.0;
};

QStandardItem *rowItem(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setFlags(text.startsWith('#') ? Qt::NoItemFlags : Qt::ItemIsEnabled);
    return item;
}

void fill(QStandardItemModel &model, int count, const QString &prefix)
{
    for (int i = 0; i < count; ++i) {
        const QString kind = i % 10 == 0 ? QStringLiteral("#")
            : i % 7 == 0                 ? QStringLiteral("tall ")
            : i % 5 == 0                 ? QStringLiteral("long ")
                                         : QString();
        model.appendRow(rowItem(kind + prefix + QString::number(i)));
    }
}

std::string textOf(const QRegion &region)
{
    QString text;
    QDebug(&text) << region;
    return text.toStdString();
}

// The regions the widget is asked to paint.
class PaintedRegions : public QObject {
public:
    explicit PaintedRegions(QWidget *widget) { widget->installEventFilter(this); }
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

class SwipeListPlacesTest : public ::testing::Test {
public:  // the table's changes reach the rows and the view
    void SetUp() override
    {
        fill(model, 60, QStringLiteral("row "));
        view = std::make_unique<SwipeListView>();
        delegate = new MeasuredDelegate(view.get());
        show(*view, delegate, 400);
        // The scroll bar came after the first layout: as QListView, the list
        // would lay every row out in the narrower box at the next change.
        view->relayout();
        test::runPostedEvents();
    }

    void show(SwipeListView &list, MeasuredDelegate *with, int width)
    {
        list.setItemDelegate(with);
        list.setModel(&model);
        list.resize(width, 600);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        test::runPostedEvents();
    }

    // A list built afresh over the rows as they are now, as wide and as spaced as the view.
    std::unique_ptr<SwipeListView> freshList()
    {
        auto fresh = std::make_unique<SwipeListView>();
        auto *freshDelegate = new MeasuredDelegate(fresh.get());
        freshDelegate->scale = delegate->scale;
        fresh->setSpacing(view->spacing());
        show(*fresh, freshDelegate, view->width());
        return fresh;
    }

    // QListView as the list is set up, over the same rows.
    std::unique_ptr<QListView> plainList()
    {
        auto plain = std::make_unique<QListView>();
        auto *plainDelegate = new PlainDelegate(plain.get());
        plainDelegate->scale = delegate->scale;
        plain->setItemDelegate(plainDelegate);
        plain->setFrameShape(QFrame::NoFrame);
        plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        plain->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        plain->setSpacing(view->spacing());
        plain->setModel(&model);
        plain->resize(view->width(), 600);
        plain->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(plain.get()));
        test::runPostedEvents();
        return plain;
    }

    QStandardItemModel model;
    std::unique_ptr<SwipeListView> view;
    MeasuredDelegate *delegate = nullptr;
};

// Every row's box, the row under points all over the viewport (gaps and
// margins too) and the scroll range, at the top and scrolled.
void expectSamePlaces(QListView &list, QListView &other, const std::string &what)
{
    ASSERT_EQ(list.model()->rowCount(), other.model()->rowCount()) << what;
    for (int scroll : {0, 137}) {
        list.verticalScrollBar()->setValue(scroll);
        other.verticalScrollBar()->setValue(scroll);
        test::runPostedEvents();
        EXPECT_EQ(list.verticalScrollBar()->maximum(), other.verticalScrollBar()->maximum()) << what;
        for (int row = 0; row < list.model()->rowCount(); ++row) {
            const QModelIndex index = list.model()->index(row, 0);
            EXPECT_EQ(list.visualRect(index), other.visualRect(index)) << what << ", row " << row << ", at " << scroll;
        }
        for (int y = -2; y < list.viewport()->height(); y += 7) {
            for (int x : {0, 2, 150}) {
                EXPECT_EQ(list.indexAt({x, y}), other.indexAt({x, y})) << what << " at " << x << "," << y;
            }
        }
    }
    list.verticalScrollBar()->setValue(0);
    other.verticalScrollBar()->setValue(0);
}

}  // namespace

TEST_F(SwipeListPlacesTest, AfterEachChangeTheRowsStandWhereAFreshListPutsThem)
{
    const struct {
        const char *name;
        std::function<void(SwipeListPlacesTest &)> change;
        // Fonts, widths and spacing change every height: those measure every row.
        bool everyRow;
    } cases[] =
        {
            {"insert in front", [](auto &t) { t.model.insertRow(0, rowItem(QStringLiteral("new"))); }, false},
            {"insert three in the middle", [](auto &t) { t.model.insertRows(17, 3); }, false},
            {"insert a tall row at the end",
             [](auto &t) {
        t.model.appendRow(rowItem(QStringLiteral("tall end")));
             },
             false},
            {"remove the first", [](auto &t) { t.model.removeRow(0); }, false},
            {"remove five in the middle", [](auto &t) { t.model.removeRows(10, 5); }, false},
            {"remove the last", [](auto &t) { t.model.removeRow(t.model.rowCount() - 1); }, false},
            {"move one down",
             [](auto &t) {
        const QList<QStandardItem *> taken = t.model.takeRow(3);
        t.model.insertRow(20, taken);
             },
             false},
      {"a row made taller by a rename", [](auto &t) { t.model.item(4)->setText(QStringLiteral("tall four")); }, false},
      {"a row made shorter by a rename", [](auto &t) { t.model.item(7)->setText(QStringLiteral("short")); }, false},
      {"the last row renamed", [](auto &t) { t.model.item(t.model.rowCount() - 1)->setText(QStringLiteral("#")); },
       false},
      {"a rename that keeps the height", [](auto &t) { t.model.item(8)->setText(QStringLiteral("eight")); }, false},
      {"reset",
       [](auto &t) {
        t.model.clear();
        fill(t.model, 45, QStringLiteral("again "));
       },
       true},
        {"narrower, the long rows wrap",
         [](auto &t) {
        t.view->resize(280, 600);
        t.view->relayout();
         },
         true},
        {"font scale",
         [](auto &t) {
        t.delegate->scale = 1.25;
        t.view->relayout();
         },
         true},
        {"spacing", [](auto &t) { t.view->setSpacing(3); }, true},
        {"insert in front, spaced", [](auto &t) { t.model.insertRow(0, rowItem(QStringLiteral("tall new"))); }, false},
        {"remove in the middle, spaced", [](auto &t) { t.model.removeRows(20, 2); }, false},
        {"a rename, spaced", [](auto &t) { t.model.item(2)->setText(QStringLiteral("long two")); }, false},
        {"emptied", [](auto &t) { t.model.removeRows(0, t.model.rowCount()); }, false},
        // Each row comes on its own, and the scroll bar comes back.
        {"filled again", [](auto &t) { fill(t.model, 30, QStringLiteral("third ")); }, true},
        };
    for (const auto &c : cases) {
        delegate->measured = 0;
        c.change(*this);
        test::runPostedEvents();
        if (!c.everyRow) {
            // Only the rows the change names and the rows painted are measured.
            EXPECT_LT(delegate->measured, 30) << c.name;
        }
        const std::unique_ptr<SwipeListView> fresh = freshList();
        expectSamePlaces(*view, *fresh, std::string(c.name) + ", against a fresh list");
        const std::unique_ptr<QListView> plain = plainList();
        expectSamePlaces(*view, *plain, std::string(c.name) + ", against QListView");
    }
}

TEST_F(SwipeListPlacesTest, FindsTheRowUnderAPointAndMovesTheCurrentRowAsQListViewDoes)
{
    view->setSpacing(2);
    test::runPostedEvents();
    view->verticalScrollBar()->setValue(300);
    const QRect row = view->visualRect(model.index(12, 0));
    ASSERT_TRUE(view->viewport()->rect().intersects(row));
    EXPECT_EQ(view->indexAt(row.center()), model.index(12, 0));
    EXPECT_EQ(view->indexAt(row.topLeft()), model.index(12, 0));
    // Between two rows, and in the margin left of them, no row.
    EXPECT_FALSE(view->indexAt(row.bottomLeft() + QPoint(5, 1)).isValid());
    EXPECT_FALSE(view->indexAt(QPoint(0, row.center().y())).isValid());
    // Moved by pages, rows and to the ends, as QListView moves the current row.
    view->setCurrentIndex(model.index(12, 0));
    const std::unique_ptr<QListView> plain = plainList();
    plain->setCurrentIndex(model.index(12, 0));
    QList<int> rows;  // where it went: pages too, not only single rows
    for (auto key : {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_PageUp,
                     Qt::Key_End, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_Left, Qt::Key_Right}) {
        QTest::keyClick(view.get(), key);
        QTest::keyClick(plain.get(), key);
        EXPECT_EQ(view->currentIndex().row(), plain->currentIndex().row()) << key;
        rows << view->currentIndex().row();
    }
    EXPECT_EQ(rows, (QList<int>{12, 12, 13, 13, 5, 5, 59, 52, 52, 59, 59, 59}));
}

TEST_F(SwipeListPlacesTest, RowsThatMoveBelowTheFramePaintNothingAndThoseInItPaintFromTheirRowDown)
{
    PaintedRegions painted(view->viewport());
    QWidget *viewport = view->viewport();
    // A mark of our own goes with whatever the changes asked for: its frame shows what they did.
    const auto frameAfter = [&](const std::function<void()> &change) {
        painted.regions.clear();
        change();
        viewport->update(QRect(0, 0, 1, 1));
        EXPECT_TRUE(test::spinUntil([&] { return !painted.regions.isEmpty(); }));
        return painted.regions.value(0);
    };
    ASSERT_GT(view->visualRect(model.index(40, 0)).top(), viewport->height());
    const QRegion below = frameAfter([&] {
        const QList<QStandardItem *> row = model.takeRow(45);
        model.insertRow(50, row);
    });
    EXPECT_EQ(below, QRegion(0, 0, 1, 1));

    // Row 3 goes, comes or grows: its room and everything below it are
    // painted again, whatever else paints the row itself.
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"removed", [&] { model.removeRow(3); }},
        {"inserted", [&] { model.insertRow(3, rowItem(QStringLiteral("new three"))); }},
        {"made taller", [&] { model.item(3)->setText(QStringLiteral("tall three")); }},
    };
    for (const int spacing : {0, 4}) {
        view->setSpacing(spacing);
        test::runPostedEvents();
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", spacing " << spacing);
            const int roomTop = view->visualRect(model.index(3, 0)).top() - spacing;
            const QRegion within = frameAfter(c.change);
            // QRegion::contains(QRect) only asks for an overlap.
            const QRegion room(0, roomTop, viewport->width(), viewport->height() - roomTop);
            EXPECT_TRUE(room.subtracted(within).isEmpty()) << "not painted: " << textOf(room.subtracted(within));
            EXPECT_FALSE(within.contains(QPoint(5, view->visualRect(model.index(0, 0)).center().y())));
        }
    }
}

TEST_F(SwipeListPlacesTest, AChangeOverSeveralRowsMovesWhatIsBelowWhenAnyOfThemChangedItsHeight)
{
    const auto footerOf = [](SwipeListView &list) {
        auto *footer = new QLabel(QStringLiteral("更多"));
        footer->setFixedHeight(40);
        list.setFooter(footer);
    };
    footerOf(*view);
    test::runPostedEvents();
    // One signal for rows 4-8, as a model that changed them together sends it.
    const struct {
        const char *name;
        QList<std::pair<int, const char *>> texts;
    } cases[] = {
        {"the first grows", {{4, "tall four"}}},
        {"one in the middle shrinks", {{6, "#six"}}},
        {"the last grows", {{8, "tall eight"}}},
        {"one grows as much as another shrinks", {{5, "tall five"}, {7, "row seven"}}},
    };
    for (const auto &c : cases) {
        // Each from the same rows, so that no case leans on the last one's places.
        model.clear();
        fill(model, 60, QStringLiteral("row "));
        test::runPostedEvents();
        {
            const QSignalBlocker quiet(model);
            for (const auto &[row, text] : c.texts)
                model.item(row)->setText(QString::fromUtf8(text));
        }
        Q_EMIT model.dataChanged(model.index(4, 0), model.index(8, 0));
        test::runPostedEvents();
        const std::unique_ptr<SwipeListView> fresh = freshList();
        footerOf(*fresh);
        test::runPostedEvents();
        expectSamePlaces(*view, *fresh, c.name);
        for (SwipeListView *list : {view.get(), fresh.get()})
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        EXPECT_EQ(view->footer()->y(), fresh->footer()->y()) << c.name;
        EXPECT_EQ(view->footer()->height(), fresh->footer()->height()) << c.name;
        EXPECT_TRUE(view->footer()->isVisible()) << c.name;
        view->verticalScrollBar()->setValue(0);
    }
}

TEST_F(SwipeListPlacesTest, RowsOfHeightsThatIgnoreTheWidthStayPlacedWhenTheScrollBarCameAfterTheirLayout)
{
    // Laid out before its scroll bar showed, and not laid out again: at 400 px
    // the narrower box changes no height here.
    SwipeListView list;
    auto *measuring = new MeasuredDelegate(&list);
    list.setHeightsFollowWidth(false);
    show(list, measuring, 400);
    ASSERT_TRUE(list.verticalScrollBar()->isVisible());
    // QListView over the same rows, scrolled and current as the list, hears each change too.
    const std::unique_ptr<QListView> follower = plainList();
    const auto moveRow = [](QStandardItemModel &m, int from, int to) {
        const QList<QStandardItem *> taken = m.takeRow(from);
        m.insertRow(to, taken);
    };
    const struct {
        const char *name;
        std::function<void(QStandardItemModel &)> change;
    } cases[] = {
        {"one moved up past the frame's top", [&](auto &m) { moveRow(m, 30, 3); }},
        {"one moved down past the frame's bottom", [&](auto &m) { moveRow(m, 9, 40); }},
        {"one moved up within the frame", [&](auto &m) { moveRow(m, 14, 11); }},
        {"one moved to the front", [&](auto &m) { moveRow(m, 25, 0); }},
        {"one moved to the end", [&](auto &m) { moveRow(m, 2, m.rowCount() - 1); }},
        {"the last moved to the front", [&](auto &m) { moveRow(m, m.rowCount() - 1, 0); }},
        {"the first moved to the end", [&](auto &m) { moveRow(m, 0, m.rowCount() - 1); }},
        {"a tall one moved down", [&](auto &m) { moveRow(m, 7, 12); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (QListView *shown : {static_cast<QListView *>(&list), follower.get()}) {
            shown->verticalScrollBar()->setValue(500);
            shown->setCurrentIndex(model.index(12, 0));
        }
        test::runPostedEvents();
        measuring->measured = 0;
        c.change(model);
        test::runPostedEvents();
        // The moved row and the rows painted, not every row again.
        EXPECT_LT(measuring->measured, 30);
        EXPECT_EQ(list.verticalScrollBar()->value(), follower->verticalScrollBar()->value());
        EXPECT_EQ(list.currentIndex().row(), follower->currentIndex().row());
        const std::unique_ptr<SwipeListView> fresh = freshList();
        expectSamePlaces(list, *fresh, "against a fresh list");
        expectSamePlaces(list, *follower, "against QListView");
    }
}
