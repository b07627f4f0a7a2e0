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
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>
#include <numbers>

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
    in.reply = PersonNetwork(QJsonObject{{"nodes",
                                          QJsonArray{node("p1"), node("a"), node("b"), node("c"), node("d"), node("e"),
                                                     node("f"), node("g"), node("h")}},
                                         {"edges",
                                          QJsonArray{edge("a", "b", "friend"), edge("c", "d", "朋友"),
                                                     edge("e", "f", "other"), edge("g", "h", "家人")}}});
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

// Arrowheads that overlap are one shape, not one blended over another, and
// heads far apart look the same however the view splits its painting: the
// view's pixels around the heads are those of the lines with every head filled
// as one path over them.
TEST(RelationGraphView, ArrowheadsArePaintedAsOneShapeWhereverTheyOverlap)
{
    const test::AppLook look;
    const auto &st = st::relationGraphView;
    // Two targets, each with five heads 8 degrees apart (wings spread 60
    // degrees, so neighbours overlap); the second far from the first.
    const QList<QPointF> targets{QPointF(200, 200), QPointF(620, 220)};
    QJsonArray nodes{node("p1"), node("t0"), node("t1")};
    QJsonArray edges;
    QList<QPointF> sources;
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < 5; ++k) {
            const QString id = QStringLiteral("s%1_%2").arg(t).arg(k);
            nodes.append(node(id));
            QJsonObject e = edge(id, QStringLiteral("t%1").arg(t), "friend");
            e.insert("directed", true);
            edges.append(e);
            const qreal angle = qDegreesToRadians(-16.0 + 8.0 * k);
            sources << targets[t] + 150 * QPointF(std::cos(angle), std::sin(angle));
        }
    }
    PersonGraphInput in;
    in.reply = PersonNetwork(QJsonObject{{"nodes", nodes}, {"edges", edges}});
    in.meId = "u1";
    in.meName = "我";
    in.personId = "p1";
    in.personName = "p1";
    PersonGraph graph = PersonGraphs::build(in);
    // Slots: u1, p1, t0, t1, then the sources.
    graph.positions = {QPointF(40, 400), QPointF(120, 400), targets[0], targets[1]};
    graph.positions << sources;
    ASSERT_EQ(graph.positions.size(), graph.slotIds.size());

    const QSize size(820, 440);
    const auto paint = [&](const PersonGraph &g) {
        RelationGraphView view;
        view.resize(size);
        view.setCanvasSize(size);
        view.setGraph(&g);
        view.setProgress(1.0);
        QImage image = view.grab().toImage();
        view.setGraph(nullptr);
        return image;
    };
    const QImage painted = paint(graph);

    PersonGraph undirected = graph;
    for (GraphEdge &e : undirected.edges)
        e.directed = false;
    QImage expected = paint(undirected);
    {
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QPainterPath heads;
        heads.setFillRule(Qt::WindingFill);
        for (const auto &[from, to] : graph.edgeSlots) {
            const QPointF a = graph.positions[from];
            const QPointF b = graph.positions[to];
            const qreal theta = std::atan2(b.y() - a.y(), b.x() - a.x());
            const QPointF tip = b - (st.smallRadius + st.ring / 2) * QPointF(std::cos(theta), std::sin(theta));
            constexpr qreal wing = std::numbers::pi / 6;
            heads.moveTo(tip - st.arrow * QPointF(std::cos(theta - wing), std::sin(theta - wing)));
            heads.lineTo(tip);
            heads.lineTo(tip - st.arrow * QPointF(std::cos(theta + wing), std::sin(theta + wing)));
            heads.closeSubpath();
        }
        QColor colour = QColor::fromRgba(*kRelationEdgeColors.value(QStringLiteral("friend")));
        colour.setAlphaF(st.arrowOpacity);
        p.fillPath(heads, colour);
    }
    // The heads' ring around each target, clear of the disc painted over them.
    int compared = 0;
    int differing = 0;
    for (const QPointF &target : targets) {
        for (int y = int(target.y()) - 40; y <= int(target.y()) + 40; ++y) {
            for (int x = int(target.x()) - 40; x <= int(target.x()) + 40; ++x) {
                const qreal d = std::hypot(x + 0.5 - target.x(), y + 0.5 - target.y());
                if (d < st.smallRadius + st.discMargin + 2 || d > st.smallRadius + st.arrow + 6)
                    continue;
                ++compared;
                differing += painted.pixel(x, y) != expected.pixel(x, y);
            }
        }
    }
    EXPECT_GT(compared, 1000);
    EXPECT_EQ(differing, 0);
    EXPECT_NE(painted, paint(undirected)) << "the heads are painted";
}

// The names under 我 and under the centre person's initial are set in their
// own small type, whatever the painter held before, so they stay on the disc.
TEST(RelationGraphView, TheBigDiscsNamesAreSetInTheirOwnTypeAndStayOnTheDisc)
{
    const test::AppLook look;
    PersonGraphInput in;
    QJsonObject centre = node("p1");
    centre["name"] = "王芳芳";
    in.reply = PersonNetwork(
        QJsonObject{{"nodes", QJsonArray{centre, node("a")}}, {"edges", QJsonArray{edge("p1", "a", "friend")}}});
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
