#include "models/person_graph.h"
#include "models/relation_types.h"
#include "screens/people/people_styles.h"
#include "screens/people/relation_graph_view.h"

#include "support/app_look.h"
#include "support/painted_texts.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QJsonArray>

namespace {

QJsonObject node(const QString &id)
{
    return QJsonObject{{"id", id}, {"name", id}, {"distance", 1}};
}

QJsonObject edge(const QString &from, const QString &to, const QString &type)
{
    return QJsonObject{{"from", from}, {"to", to}, {"type", type}};
}

// The colours painted along a horizontal line from x0 to x1 at height y,
// a band of rows around it, left to right.
QList<QRgb> band(const QImage &image, int y, int x0, int x1)
{
    QList<QRgb> out;
    for (int row = y - 2; row <= y + 2; ++row)
        for (int x = x0; x <= x1; ++x)
            out << image.pixel(x, row);
    return out;
}

// The graph in a view of `size`, fully grown.
void showGrown(RelationGraphView &view, const PersonGraph &graph, const QSize &size)
{
    view.resize(size);
    view.setCanvasSize(QSizeF(size));
    view.setGraph(&graph);
    view.setProgress(1.0);
}

}  // namespace

// Relations made in the app carry a kind's label ("朋友") as their type; they
// are drawn in the colour the legend shows for that kind, as the wire value is.
TEST(RelationGraphView, ALabelTypedEdgeIsPaintedInItsKindsColour)
{
    const test::AppLook look;
    PersonGraphInput in;
    in.reply = QJsonObject{{"nodes",
                            QJsonArray{node("p1"), node("a"), node("b"), node("c"), node("d"), node("e"), node("f"),
                                       node("g"), node("h")}},
                           {"edges",
                            QJsonArray{edge("a", "b", "friend"), edge("c", "d", "朋友"), edge("e", "f", "other"),
                                       edge("g", "h", "家人")}}};
    in.meId = "u1";
    in.meName = "我";
    in.personId = "p1";
    in.personName = "p1";
    PersonGraph graph = PersonGraphs::build(in);
    // Slots: u1, p1, then a to h. Four level lines, each 300 px long.
    graph.positions = {QPointF(50, 20), QPointF(350, 20)};
    for (int line = 0; line < 4; ++line)
        graph.positions << QPointF(50, 80 + 60 * line) << QPointF(350, 80 + 60 * line);
    ASSERT_EQ(graph.positions.size(), graph.slotIds.size());

    RelationGraphView view;
    showGrown(view, graph, QSize(400, 320));
    const QImage image = view.grab().toImage();
    // Clear of the discs (radius 26) and of the label in the middle.
    const auto lineAt = [&](int line) { return band(image, 80 + 60 * line, 90, 150); };
    EXPECT_EQ(lineAt(1), lineAt(0)) << "朋友 is drawn as friend";
    EXPECT_EQ(lineAt(3), lineAt(2)) << "家人 is drawn as other";
    EXPECT_NE(lineAt(0), lineAt(2));
    view.setGraph(nullptr);
}

// The names under 我 and under the centre person's initial are set in their
// own small type, whatever the painter held before, so they stay on the disc.
TEST(RelationGraphView, TheBigDiscsNamesAreSetInTheirOwnTypeAndStayOnTheDisc)
{
    const test::AppLook look;
    PersonGraphInput in;
    QJsonObject centre = node("p1");
    centre["name"] = "王芳芳";
    in.reply = QJsonObject{{"nodes", QJsonArray{centre, node("a")}}, {"edges", QJsonArray{edge("p1", "a", "friend")}}};
    in.meId = "u1";
    in.meName = "moss_user";
    in.personId = "p1";
    in.personName = "王芳芳";
    PersonGraph graph = PersonGraphs::build(in);
    graph.positions = {QPointF(60, 60), QPointF(200, 60), QPointF(340, 60)};
    ASSERT_EQ(graph.positions.size(), graph.slotIds.size());

    RelationGraphView view;
    showGrown(view, graph, QSize(400, 140));
    const theme::RelationGraphViewStyle &st = st::relationGraphView;
    QStringList names;
    for (const test::PaintedText &t : test::paintedTextItems(&view)) {
        if (t.text != "moss_user" && t.text != "王芳芳")
            continue;
        names << t.text;
        SCOPED_TRACE(t.text.toStdString());
        EXPECT_EQ(t.font.pixelSize(), st.name.pixelSize);
        EXPECT_LE(QFontMetrics(t.font).horizontalAdvance(t.text), 2 * st.bigRadius);
    }
    EXPECT_EQ(names, (QStringList{"moss_user", "王芳芳"}));
    view.setGraph(nullptr);
}
