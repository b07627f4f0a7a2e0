#pragma once

#include "models/graph_layout.h"
#include "models/person_graph.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppStores;
class EmptyState;
class FlowLayout;
class PageAppBar;
class QStackedWidget;
class QTimer;
class QToolButton;
class RelationGraphView;

// The relationship graph around one person: "me", the person and the people
// the server reports up to a depth of 1 to 4, laid out by forces once per load
// and grown out of the middle over 1.5 s. A tap on a node shows its details.
class PersonGraphScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGrowMs = 1500;
    static constexpr qreal kAreaFraction = 0.65;

    PersonGraphScreen(AppStores &stores, QString personId, QString personName, QWidget *parent = nullptr);
    ~PersonGraphScreen() override;

    // Opens a person's editor and completes once it has closed (the app's
    // editor page; tests put their own).
    std::function<QCoro::Task<void>(QWidget *context, Person person)> openEditor;

    // Tests script the start positions.
    void setRandomSource(std::unique_ptr<LayoutRandom> random) { _random = std::move(random); }

    QCoro::Task<void> loadGraph();
    QCoro::Task<void> showDepthSelector();
    QCoro::Task<void> showRelationTypeFilter();
    QCoro::Task<void> showNodeInfo(int node);
    QCoro::Task<void> openPersonDetail();
    // A tap in graph coordinates.
    void handleTap(const QPointF &graphPoint);
    // Advances the growth from the clock; the timer calls it once a frame.
    void tick();

    bool isLoading() const { return _isLoading; }
    const std::optional<QString> &error() const { return _error; }
    int depth() const { return _depth; }
    // The relation kinds whose server edges are shown; empty shows all.
    const QStringList &relationFilter() const { return _relationFilter; }
    bool hasRelation() const { return _hasRelation; }
    const PersonGraph &graph() const { return _graph; }
    qreal progress() const { return _progress; }
    // The types the legend lists, in order.
    QStringList legendTypes() const;

    PageAppBar *appBar() const { return _bar; }
    QToolButton *filterButton() const { return _filterButton; }
    QToolButton *depthButton() const { return _depthButton; }
    QToolButton *refreshButton() const { return _refreshButton; }
    RelationGraphView *graphView() const { return _view; }
    QStackedWidget *body() const { return _body; }

Q_SIGNALS:
    // A load ended (with data or with an error).
    void loaded();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _buildAppBar();
    QWidget *_makeLegend(QWidget *content);
    QStackedWidget *_makeBody(QWidget *content);
    void _failLoad(const QString &error);
    PersonGraphInput _graphInput(const PersonNetwork &network, const QString &myRelationType) const;
    void _showGraph(PersonGraph graph);
    void rebuildLegend();
    void showState();
    void startAnimation();
    QSizeF drawingArea() const;
    void leave();

    AppStores &_stores;
    QString _personId;
    QString _personName;
    bool _started = false;

    bool _isLoading = true;
    std::optional<QString> _error;
    int _depth = 2;
    QStringList _relationFilter;
    bool _hasRelation = false;
    PersonGraph _graph;
    qreal _progress = 0.0;
    quint64 _loadGeneration = 0;
    std::unique_ptr<LayoutRandom> _random;
    QTimer *_ticker = nullptr;
    qint64 _animationStartMs = 0;

    PageAppBar *_bar = nullptr;
    QToolButton *_filterButton = nullptr;
    QToolButton *_depthButton = nullptr;
    QToolButton *_refreshButton = nullptr;
    QWidget *_legend = nullptr;
    FlowLayout *_legendFlow = nullptr;
    QStackedWidget *_body = nullptr;
    QWidget *_spinnerPage = nullptr;
    EmptyState *_errorView = nullptr;
    EmptyState *_noRelationView = nullptr;
    RelationGraphView *_view = nullptr;
};
