/*
 * Shows one person's relationship network as a graph that grows into place, under a legend and
 * buttons for filter, depth and refresh. First show, refresh, retry, an applied filter, a new
 * depth and a closed editor lead to loadGraph, which fetches the data, builds the graph and hands
 * it to _showGraph for layout and animation. _isLoading, _error and _hasRelation decide which page
 * showState puts up, so they are set before it is called. Loads and dialogs are coroutines that
 * check the screen still exists after a wait. The view paints through a pointer to _graph, so it
 * is detached before the graph is replaced or destroyed.
 */
#include "screens/people/person_graph_screen.h"

#include "models/relation_types.h"
#include "models/user.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "screens/people/people_styles.h"
#include "screens/people/phone_dialer.h"
#include "screens/people/relation_graph_view.h"
#include "services/request_scope.h"
#include "utils/app_error.h"
#include "utils/detached_task.h"
#include "widgets/app_dialog.h"
#include "widgets/constrained_content.h"
#include "widgets/empty_state.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_view.h"
#include "widgets/input_chip.h"
#include "widgets/navigator.h"
#include "widgets/page_app_bar.h"
#include "widgets/scroll_column.h"
#include "widgets/state_pages.h"
#include "widgets/text_label.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/tinted_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace theme;
using icons::Icon;

namespace {

const theme::PersonGraphScreenStyle &kSt = st::personGraphScreen;

// The growth is timed by the clock, not by counting ticks, so this sets only its smoothness:
// kGrowMs of 1500 gives at most about 94 steps.
constexpr int kFrameMs = 16;
// This type has a colour in kRelationEdgeColors like the others, but legendTypes leaves it out.
const QString kMyRelation = QStringLiteral("my_relation");

// An AppDialog whose body and actions the screen fills in place.
class GraphDialog : public AppDialog {
public:
    using AppDialog::addAction;
    using AppDialog::AppDialog;
    using AppDialog::body;
};

QToolButton *barButton(QWidget *parent, const QString &tooltip)
{
    auto *button = new QToolButton(parent);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    setButtonVariant(button, ButtonVariant::Icon);
    return button;
}

// A type without an entry in the label table is shown by its raw key, so an unfamiliar kind still
// gets some text.
QString typeLabel(const QString &type)
{
    return kRelationEdgeLabels.value(type).value_or(type);
}

// The table yields an optional, so a type without a colour takes the caller's fallback instead of
// a black or invalid one.
QColor typeColor(const QString &type, const QColor &fallback)
{
    const std::optional<QRgb> c = kRelationEdgeColors.value(type);
    return c ? QColor::fromRgba(*c) : fallback;
}

// One info row of the node dialog.
QWidget *infoRow(Icon icon, const QString &label, const QString &value, QWidget *parent,
                 std::function<void()> onDial = {})
{
    auto *row = new QWidget(parent);
    // The name and the two properties let a row be found and read back without digging through its
    // labels.
    row->setObjectName(QStringLiteral("nodeInfoRow"));
    row->setProperty("label", label);
    row->setProperty("value", value);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, metrics::space4, 0, metrics::space4);
    line->setSpacing(metrics::space8);
    line->addWidget(new IconView(icons::glyph(icon), kSt.infoIcon, palette::textSecondary.color(), row));
    line->addWidget(textLabel(label + QStringLiteral(": "), kSt.infoLabel, row));
    line->addWidget(textLabel(value, kSt.infoValue, row), 1);
    // Without a handler the row has no call button. The connection uses the row as its context, so
    // the handler goes when the row does.
    if (onDial) {
        auto *call = new QToolButton(row);
        call->setObjectName(QStringLiteral("dialButton"));
        call->setToolTip(QStringLiteral("拨打"));
        call->setIcon(icons::icon(Icon::Call, palette::primary));
        call->setIconSize(QSize(kSt.dialIcon, kSt.dialIcon));
        setButtonVariant(call, ButtonVariant::Icon);
        QObject::connect(call, &QToolButton::clicked, row, std::move(onDial));
        line->addWidget(call);
    }
    return row;
}

}  // namespace

// The order matters here: the bar and the body have to exist before rebuildLegend writes the depth
// button's text and showState picks a page. Nothing is fetched yet; _isLoading starts out true, so
// the spinner shows until showEvent has started the first load and that load has ended.
PersonGraphScreen::PersonGraphScreen(AppStores &stores, QString personId, QString personName, QWidget *parent)
    : QWidget(parent),
      _stores(stores),
      _personId(std::move(personId)),
      _personName(std::move(personName)),
      _random(std::make_unique<SystemLayoutRandom>())
{
    setObjectName(QStringLiteral("personGraphScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, palette::surface.color());
    setPalette(pal);

    // The timer is only set up here; startAnimation starts it, and tick or leave stops it.
    _ticker = new QTimer(this);
    _ticker->setInterval(kFrameMs);
    connect(_ticker, &QTimer::timeout, this, &PersonGraphScreen::tick);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    _buildAppBar();
    outer->addWidget(_bar);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_makeLegend(content));
    column->addWidget(_makeBody(content), 1);
    outer->addWidget(new ConstrainedContent(content, this), 1);

    rebuildLegend();
    showState();
}

// The title with the filter, depth and refresh buttons.
void PersonGraphScreen::_buildAppBar()
{
    _bar = new PageAppBar(_personName + QStringLiteral(" · 人脉图谱"), this);
    connect(_bar, &PageAppBar::backRequested, this, &PersonGraphScreen::leave);
    _filterButton = barButton(_bar, QStringLiteral("关系类型筛选"));
    _filterButton->setObjectName(QStringLiteral("filterButton"));
    _filterButton->setIcon(icons::icon(Icon::FilterList, palette::text));
    _filterButton->setIconSize(QSize(kSt.barIcon, kSt.barIcon));
    _depthButton = barButton(_bar, QStringLiteral("调整图谱深度"));
    _depthButton->setObjectName(QStringLiteral("depthButton"));
    _depthButton->setFont(theme::font(kSt.depthButton));
    _depthButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    _refreshButton = barButton(_bar, QStringLiteral("刷新图谱"));
    _refreshButton->setObjectName(QStringLiteral("refreshButton"));
    _refreshButton->setIcon(icons::icon(Icon::Refresh, palette::text));
    _refreshButton->setIconSize(QSize(kSt.barIcon, kSt.barIcon));
    // The buttons are placed after whatever the bar's own row already holds. With another kind of
    // layout they would remain children of the bar without a place in it.
    if (auto *row = qobject_cast<QHBoxLayout *>(_bar->layout())) {
        row->addWidget(_filterButton);
        row->addWidget(_depthButton);
        row->addWidget(_refreshButton);
    }
    // A signal handler cannot await, so each button starts its coroutine through startDetached,
    // with a text naming the task.
    connect(_filterButton, &QToolButton::clicked, this,
            [this] { startDetached([this] { return showRelationTypeFilter(); }, QStringLiteral("graph: filter")); });
    connect(_depthButton, &QToolButton::clicked, this,
            [this] { startDetached([this] { return showDepthSelector(); }, QStringLiteral("graph: depth")); });
    connect(_refreshButton, &QToolButton::clicked, this,
            [this] { startDetached([this] { return loadGraph(); }, QStringLiteral("graph: refresh")); });
}

// The relation kinds' colours, over the graph.
QWidget *PersonGraphScreen::_makeLegend(QWidget *content)
{
    _legend = new QWidget(content);
    _legend->setObjectName(QStringLiteral("graphLegend"));
    _legend->setAutoFillBackground(true);
    QPalette legendPal = _legend->palette();
    legendPal.setColor(QPalette::Window, palette::legendStrip.color());
    _legend->setPalette(legendPal);
    auto *legendRow = new QHBoxLayout(_legend);
    legendRow->setContentsMargins(metrics::space16, metrics::space8, metrics::space16, metrics::space8);
    legendRow->setSpacing(0);
    legendRow->addWidget(textLabel(QStringLiteral("关系类型: "), kSt.legendTitle, _legend), 0, Qt::AlignTop);
    auto *legendItems = new QWidget(_legend);
    // The entries sit in a flow of their own so that they wrap beside the title; rebuildLegend
    // fills it.
    _legendFlow = new FlowLayout(legendItems, metrics::space12, metrics::space4);
    _legendFlow->setContentsMargins(0, 0, 0, 0);
    legendRow->addWidget(legendItems, 1);
    return _legend;
}

// The spinner, the empty state and the graph, one at a time.
QStackedWidget *PersonGraphScreen::_makeBody(QWidget *content)
{
    _body = new QStackedWidget(content);
    _spinnerPage = StatePages::spinner(_body);
    _body->addWidget(_spinnerPage);
    // Shown after a successful load that found no relation. Its button opens the person's editor,
    // and closing that reloads the graph, so a relation set there can replace this page.
    _noRelationView = new EmptyState(
        icons::glyph(Icon::LinkOff), QStringLiteral("还没有设置与 TA 的关系"),
        QStringLiteral("设置关系类型后即可在图中展示"), QStringLiteral("修改关系"),
        [this] { startDetached([this] { return openPersonDetail(); }, QStringLiteral("graph: edit relation")); },
        _body);
    _noRelationView->setObjectName(QStringLiteral("noRelationView"));
    _body->addWidget(_noRelationView);
    _view = new RelationGraphView(_body);
    connect(_view, &RelationGraphView::tapped, this, &PersonGraphScreen::handleTap);
    _body->addWidget(_view);
    return _body;
}

// Members are destroyed before the QWidget base deletes its children, so _graph is gone while
// _view still exists. Clearing the pointer first keeps the view from reading a dead graph.
PersonGraphScreen::~PersonGraphScreen()
{
    // The view reads the graph while it paints.
    _view->setGraph(nullptr);
}

// A widget can be shown many times, for instance on coming back to it, but only the first show
// loads. The zero timer moves the load out of the event handler, and as it is bound to this screen
// it does not fire once the screen is gone.
void PersonGraphScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    QTimer::singleShot(0, this,
                       [this] { startDetached([this] { return loadGraph(); }, QStringLiteral("graph: load")); });
}

void PersonGraphScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The picture keeps its positions; the growth takes the new middle.
    _view->setCanvasSize(drawingArea());
}

// The area the graph is laid out in: the body's width and a fixed share of the window's height. A
// window 800 high gives 800 * 0.65 = 520. Before the body has a width, the window's width stands
// in, so the layout does not get a zero width from it.
QSizeF PersonGraphScreen::drawingArea() const
{
    const QWidget *w = window();
    const int width = _body->width() > 0 ? _body->width() : w->width();
    return QSizeF(width, w->height() * kAreaFraction);
}

// Stops the ticks before the page is popped, so the growth does not go on behind a closing page.
// Without a Navigator above the screen nothing more happens.
void PersonGraphScreen::leave()
{
    _ticker->stop();
    if (Navigator *nav = Navigator::of(this))
        nav->pop();
}

// Keeps the order of the colour table's keys. An empty filter lets each type through except
// my_relation, which is skipped even when the filter contains it, so a filter of my_relation alone
// gives an empty legend.
QStringList PersonGraphScreen::legendTypes() const
{
    QStringList out;
    for (const QString &type : kRelationEdgeColors.keys()) {
        if (type == kMyRelation)
            continue;
        if (!_relationFilter.isEmpty() && !_relationFilter.contains(type))
            continue;
        out.append(type);
    }
    return out;
}

// Brings the legend in line with _relationFilter and the depth button in line with _depth, so it
// has to run after either changes. The button then reads, for example, "2度" for depth 2.
void PersonGraphScreen::rebuildLegend()
{
    // takeAt hands the item over to the caller, and deleting a layout item does not delete its
    // widget, so both are deleted here.
    while (QLayoutItem *item = _legendFlow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget *parent = _legendFlow->parentWidget();
    for (const QString &type : legendTypes()) {
        auto *entry = new QWidget(parent);
        entry->setObjectName(QStringLiteral("legendEntry"));
        entry->setProperty("type", type);
        auto *line = new QHBoxLayout(entry);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(metrics::space4);
        const QColor color = typeColor(type, palette::primary);
        line->addWidget(new LetterDisc(QString(), kSt.legendDot, color, color, font(), entry));
        line->addWidget(textLabel(typeLabel(type), kSt.legendItem, entry));
        _legendFlow->addWidget(entry);
    }
    _depthButton->setText(QStringLiteral("%1度").arg(_depth));
}

// Picks the page by precedence: loading hides an earlier error, and an error hides the graph or
// the no-relation page. Call it after changing any of the flags it reads.
void PersonGraphScreen::showState()
{
    if (_isLoading) {
        _body->setCurrentWidget(_spinnerPage);
        return;
    }
    if (_error) {
        // The message is given to the page when it is built, so each error gets a new page and the
        // old one is taken out of the stack. deleteLater keeps the old one alive until the event
        // loop runs again, so a retry that fails at once does not destroy the button whose click
        // is still being handled.
        if (_errorView) {
            _body->removeWidget(_errorView);
            _errorView->deleteLater();
        }
        _errorView = new EmptyState(
            icons::glyph(Icon::DeviceHub), *_error, QString(), QStringLiteral("重试"),
            [this] { startDetached([this] { return loadGraph(); }, QStringLiteral("graph: retry")); }, _body);
        _errorView->setObjectName(QStringLiteral("graphErrorView"));
        _body->addWidget(_errorView);
        _body->setCurrentWidget(_errorView);
        return;
    }
    // The two views have different types, and the conditional needs one common pointer type, hence
    // the cast.
    _body->setCurrentWidget(_hasRelation ? static_cast<QWidget *>(_view) : _noRelationView);
}

// Fetches the network, then the centre person for their relation to the user, and ends in
// _showGraph or _failLoad. Loads may overlap; only the latest one may change the screen, and an
// overtaken one ends without a loaded signal.
QCoro::Task<void> PersonGraphScreen::loadGraph()
{
    // The screen can be destroyed while a request is pending. The QPointer lives in the
    // coroutine's own frame and turns null then, so it can be tested when this no longer may be
    // used.
    QPointer<PersonGraphScreen> self(this);
    if (!_stores.auth().isSignedIn()) {
        _failLoad(QStringLiteral("未登录"));
        co_return;
    }
    // Numbers this load. If a depth 2 load is number 1 and the user picks depth 3, that load is
    // number 2; when the reply to number 1 comes late, 1 differs from _loadGeneration and it is
    // dropped.
    const quint64 generation = ++_loadGeneration;
    PersonProvider &people = _stores.persons();
    _isLoading = true;
    // The old error goes before showState runs, so a finished retry does not fall back to the
    // earlier message.
    _error.reset();
    showState();
    try {
        auto read = RequestScope::call(this, [&] { return people.fetchNetwork(_personId, _depth); });
        const std::optional<PersonNetwork> network = co_await std::move(read);
        if (!self)
            co_return;
        // A reply without a network counts as a failure, but an overtaken load must not put its
        // error over the newer one's result.
        if (!network) {
            if (generation == _loadGeneration)
                _failLoad(QStringLiteral("加载失败"));
            co_return;
        }
        QString myRelationType;
        // This second read is optional. Its failure is caught here, apart from the outer handler,
        // so the network already fetched is still drawn with an empty relation type.
        try {
            auto centreRead = RequestScope::call(this, [&] { return people.fetchPerson(_personId); });
            const std::optional<Person> centre = co_await std::move(centreRead);
            if (centre)
                myRelationType = centre->myRelationType();
        } catch (const std::exception &) {
            // The edge to "me" then reads "联系人".
        }
        if (!self)
            co_return;
        // The second wait gave another load time to start, so the number is compared again before
        // the reply is used.
        if (generation != _loadGeneration)
            co_return;
        // A relation of the user's own or an edge listed in the reply is enough. With neither, the
        // graph is still built, but showState puts up the no-relation page in its place.
        _hasRelation = !myRelationType.isEmpty() || PersonGraphs::listsEdges(*network);

        _showGraph(PersonGraphs::build(_graphInput(*network, myRelationType)));
    } catch (const std::exception &e) {
        // self is tested first because reading _loadGeneration needs a living screen.
        if (!self || generation != _loadGeneration)
            co_return;
        _failLoad(QStringLiteral("加载图谱失败: ") + AppError::from(e));
    }
}

// The common end of a failed load. It emits loaded as well, so a listener waiting for the load to
// end is told in either case and has to look at error() for the outcome.
void PersonGraphScreen::_failLoad(const QString &error)
{
    _isLoading = false;
    _error = error;
    showState();
    Q_EMIT loaded();
}

// What the graph is built from: the reply, the user (as "我" when nameless)
// and the person at the centre.
PersonGraphInput PersonGraphScreen::_graphInput(const PersonNetwork &network, const QString &myRelationType) const
{
    PersonGraphInput input;
    input.reply = network;
    input.myRelationType = myRelationType;
    // Without a stored user an empty one is used, so the node for the user still gets an id ("me")
    // and a name.
    const User user = _stores.auth().user().value_or(User());
    input.meId = user.id().value_or(QStringLiteral("me"));
    input.meName = QStringLiteral("我");
    // The name wins over the username, and the username over the default set above.
    if (const std::optional<QString> name = user.name())
        input.meName = *name;
    else if (!user.username().isEmpty())
        input.meName = user.username();
    input.personId = _personId;
    input.personName = _personName;
    input.filter = _relationFilter;
    return input;
}

// Lays the graph out in the drawing area and starts drawing it in.
void PersonGraphScreen::_showGraph(PersonGraph graph)
{
    const QSizeF area = drawingArea();
    // Positions are worked out on the local graph before the view sees it, and with the same area
    // the view is given next, so the picture fits its canvas.
    PersonGraphs::layOut(graph, area.width(), area.height(), *_random);
    _view->setCanvasSize(area);
    // The view lets go of _graph while it is overwritten, and gets the pointer again once the new
    // nodes are in place.
    _view->setGraph(nullptr);
    _graph = std::move(graph);
    _view->setGraph(&_graph);
    // The flag is cleared before showState, which would otherwise keep the spinner. The growth
    // starts after the page is shown, and loaded goes out last, when graph() and the flags are up
    // to date.
    _isLoading = false;
    showState();
    startAnimation();
    Q_EMIT loaded();
}

// Restarts the growth from nothing, also when an earlier one is still running: the start time is
// replaced, and starting a running QTimer simply restarts it.
void PersonGraphScreen::startAnimation()
{
    _progress = 0.0;
    _view->setProgress(0.0);
    _animationStartMs = Platform::clock().now().toMSecsSinceEpoch();
    _ticker->start();
}

void PersonGraphScreen::tick()
{
    const qint64 elapsed = Platform::clock().now().toMSecsSinceEpoch() - _animationStartMs;
    // Progress is elapsed time over kGrowMs: 750 ms gives 0.5 and 1600 ms is held at 1.0. A clock
    // set back gives a negative time, which is held at 0. Late or missed ticks therefore do not
    // lengthen the growth.
    _progress = std::clamp(qreal(elapsed) / kGrowMs, 0.0, 1.0);
    _view->setProgress(_progress);
    if (_progress >= 1.0)
        _ticker->stop();
}

// The hit test gives a node's index, or a negative number when the tap met none, and then nothing
// opens.
void PersonGraphScreen::handleTap(const QPointF &graphPoint)
{
    const int hit = PersonGraphs::hitTest(_graph, graphPoint);
    if (hit < 0)
        return;
    startDetached([this, hit] { return showNodeInfo(hit); }, QStringLiteral("graph: node"));
}

// Shows a node's details and, if asked, opens that person's editor after the dialog has closed. An
// index outside the current graph is ignored.
QCoro::Task<void> PersonGraphScreen::showNodeInfo(int index)
{
    if (index < 0 || index >= _graph.nodes.size())
        co_return;
    QPointer<PersonGraphScreen> self(this);
    // A copy, because a load that ends while the dialog is open replaces _graph and would leave a
    // reference dangling.
    const GraphNode node = _graph.nodes[index];
    auto *dialog = new GraphDialog(this, node.isMe ? QStringLiteral("我") : node.name);
    dialog->setObjectName(QStringLiteral("nodeInfoDialog"));
    auto *rows = new QWidget(dialog->panel());
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The user's own node has no company, phone or score rows and no detail button, just the
    // degree row. For other people, an empty company or phone and a missing score leave their row
    // out.
    if (!node.isMe) {
        if (node.company && !node.company->isEmpty())
            column->addWidget(infoRow(Icon::Business, QStringLiteral("公司"), *node.company, rows));
        const Person &person = node.person;
        if (const QString text = person.phone(); !text.isEmpty()) {
            column->addWidget(infoRow(Icon::Call, QStringLiteral("电话"), text, rows,
                                      [this, text] { PhoneDialer::dial(this, text); }));
        }
        if (const std::optional<QString> score = person.valueScore())
            column->addWidget(infoRow(Icon::Star, QStringLiteral("价值分"), *score + QStringLiteral("/100"), rows));
    }
    column->addWidget(infoRow(Icon::DeviceHub, QStringLiteral("关系度"), PersonGraphs::degreeText(node), rows));
    auto *scroll = new ScrollColumn(rows, {}, dialog->panel());
    // The list is as tall as its rows up to the limit and scrolls beyond it: with a limit of 300,
    // rows of 120 ask for 120 and rows of 450 for 300.
    scroll->setMinimumHeight(std::min(rows->sizeHint().height(), kSt.infoMaxHeight));
    dialog->body()->addWidget(scroll);

    // Set by the detail button through a reference. The coroutine is suspended in run while the
    // dialog is open, so the variable in its frame is still there when the click comes.
    bool openDetail = false;
    QPushButton *close = dialog->addAction(QStringLiteral("关闭"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    if (!node.isMe) {
        QPushButton *detail = dialog->addAction(QStringLiteral("查看详情"));
        detail->setObjectName(QStringLiteral("detailButton"));
        connect(detail, &QPushButton::clicked, dialog, [dialog, &openDetail] {
            openDetail = true;
            dialog->accept();
        });
    }
    co_await AppDialog::run(dialog);
    if (!self || !openDetail)
        co_return;
    // Calling an empty std::function throws, so without an editor set the request is dropped.
    if (openEditor)
        co_await openEditor(this, node.person);
}

// Offers depths 1 to 4 and takes a click as the answer, with no separate confirm button. A new
// depth updates the legend's button and reloads.
QCoro::Task<void> PersonGraphScreen::showDepthSelector()
{
    QPointer<PersonGraphScreen> self(this);
    auto *dialog = new GraphDialog(this, QStringLiteral("图谱深度"));
    dialog->setObjectName(QStringLiteral("depthDialog"));
    int chosen = _depth;
    for (int depth = 1; depth <= 4; ++depth) {
        auto *radio = new QRadioButton(QStringLiteral("%1 度关系").arg(depth), dialog->panel());
        radio->setObjectName(QStringLiteral("depth%1").arg(depth));
        radio->setChecked(depth == _depth);
        radio->setFont(theme::font(kSt.depthChoice));
        // clicked is used because setChecked does not emit it, so marking the current depth cannot
        // close the dialog.
        connect(radio, &QRadioButton::clicked, dialog, [dialog, depth, &chosen] {
            chosen = depth;
            dialog->accept();
        });
        dialog->body()->addWidget(radio);
    }
    const int result = co_await AppDialog::run(dialog);
    // Clicking the depth already in use accepts the dialog too, but there is nothing to reload
    // then.
    if (!self || result != QDialog::Accepted || chosen == _depth)
        co_return;
    _depth = chosen;
    rebuildLegend();
    co_await loadGraph();
}

// Lets the user choose the relation types with chips. The choice is kept apart from
// _relationFilter until the dialog is accepted, so cancelling leaves the filter as it was.
QCoro::Task<void> PersonGraphScreen::showRelationTypeFilter()
{
    QPointer<PersonGraphScreen> self(this);
    const QStringList types = kRelationEdgeColors.keys();
    // An empty filter stands for no restriction, so the dialog opens with each chip checked. The
    // list is shared with the chips' handlers, which hold it as long as they live.
    auto selection = std::make_shared<QStringList>(_relationFilter.isEmpty() ? types : _relationFilter);
    auto *dialog = new GraphDialog(this, QStringLiteral("关系类型筛选"));
    dialog->setObjectName(QStringLiteral("filterDialog"));
    auto *chips = new QWidget(dialog->panel());
    chips->setFixedWidth(kSt.filterWidth);
    auto *flow = new FlowLayout(chips, metrics::space8, metrics::space8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &type : types) {
        // A filter chip tinted, and checked, in the type's colour.
        const ColorToken tone{typeColor(type, palette::primary).rgba()};
        theme::ChipStyle style = st::chip;
        style.selectedFill = tone;
        style.selectedText = tone;
        auto *chip = new InputChip(typeLabel(type), InputChip::Kind::Filter, chips, style);
        chip->setObjectName(QStringLiteral("filterChip"));
        chip->setProperty("type", type);
        // Checked before the handler is connected, so setting the initial state does not alter the
        // selection.
        chip->setChecked(selection->contains(type));
        connect(chip, &QAbstractButton::toggled, chip, [selection, type](bool on) {
            // Removing before appending keeps a type from being listed twice, which matters
            // because the list's size is later compared with the number of types.
            selection->removeAll(type);
            if (on)
                selection->append(type);
        });
        flow->addWidget(chip);
    }
    dialog->body()->addWidget(chips);
    QPushButton *cancel = dialog->addAction(QStringLiteral("取消"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPushButton *apply = dialog->addAction(QStringLiteral("筛选"), ButtonVariant::Filled);
    apply->setObjectName(QStringLiteral("applyFilterButton"));
    connect(apply, &QPushButton::clicked, dialog, &QDialog::accept);
    const int result = co_await AppDialog::run(dialog);
    if (!self || result != QDialog::Accepted)
        co_return;
    // Every type or none both mean no filter; otherwise the chosen set applies.
    _relationFilter = selection->size() == types.size() ? QStringList() : *selection;
    // The legend follows the new filter at once, while the graph needs a new load because the
    // filter goes into PersonGraphs::build.
    rebuildLegend();
    co_await loadGraph();
}

// Opens the centre person's editor with the fullest record to be had, then reloads so that a
// changed relation shows in the graph.
QCoro::Task<void> PersonGraphScreen::openPersonDetail()
{
    QPointer<PersonGraphScreen> self(this);
    std::optional<Person> record;
    try {
        auto read = RequestScope::call(this, [this] { return _stores.persons().fetchPerson(_personId); });
        record = co_await std::move(read);
    } catch (const std::exception &) {
        // Opened with the id and name alone.
    }
    if (!self)
        co_return;
    // A failed read and an empty reply both end here, with a person made from the id and name the
    // screen was opened with.
    const Person person = record.value_or(Person::named(_personId, _personName));
    if (openEditor)
        co_await openEditor(this, person);
    if (!self)
        co_return;
    co_await loadGraph();
}
