/*
 * Finds and draws the chain of acquaintances between one person and a chosen target. The chooser
 * dialog sets the target id, `findPath` asks the person provider for the chain, and `showState`
 * builds the matching page from the loading flag, the error and the path. The list of people is
 * filled by `loadPersons` and by picks in the chooser; it feeds the chooser's candidates and
 * decides whether a picked target may be searched. The coroutines wait on the server or the
 * dialog, so each checks that the page still exists before it touches members again.
 */
#include "screens/people/person_path_screen.h"

#include "models/person_path.h"
#include "models/person_visuals.h"
#include "models/relation_types.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "screens/people/path_target_chooser.h"
#include "screens/people/people_styles.h"
#include "services/request_scope.h"
#include "utils/app_error.h"
#include "utils/detached_task.h"
#include "widgets/app_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/icon_view.h"
#include "widgets/page_app_bar.h"
#include "widgets/scroll_column.h"
#include "widgets/state_pages.h"
#include "widgets/text_label.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"
#include "widgets/tinted_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace theme;
using icons::Icon;

namespace {

const theme::PersonPathScreenStyle &kSt = st::personPathScreen;

// Restates as public the base members that `showTargetSelector` calls from outside; it adds no
// state or behaviour of its own.
class PathDialog : public AppDialog {
public:
    using AppDialog::addAction;
    using AppDialog::AppDialog;
    using AppDialog::body;
};

}  // namespace

PersonPathScreen::PersonPathScreen(AppStores &stores, QString personId, QString personName, QWidget *parent)
    : StatedPage(QStringLiteral("认识链路"), BodyWidth::Narrowed, parent),
      _stores(stores),
      _personId(std::move(personId)),
      _personName(std::move(personName))
{
    setObjectName(QStringLiteral("personPathScreen"));
    _targetButton = new QToolButton(appBar());
    _targetButton->setObjectName(QStringLiteral("targetButton"));
    _targetButton->setToolTip(QStringLiteral("选择目标联系人"));
    _targetButton->setIcon(icons::icon(Icon::PersonAdd, palette::text));
    _targetButton->setIconSize(QSize(kSt.targetIcon, kSt.targetIcon));
    _targetButton->setCursor(Qt::PointingHandCursor);
    setButtonVariant(_targetButton, ButtonVariant::Icon);
    // The button gets a place in the bar only when the bar's layout is a horizontal box; with any
    // other layout it stays a plain child of the bar.
    if (auto *row = qobject_cast<QHBoxLayout *>(appBar()->layout()))
        row->addWidget(_targetButton);
    connect(_targetButton, &QToolButton::clicked, this,
            [this] { startDetached([this] { return showTargetSelector(); }, QStringLiteral("path: chooser")); });
    // With no load, error or path yet, this gives the start view, which names the person and
    // offers the chooser.
    showState();
}

void PersonPathScreen::startLoads()
{
    // Runs beside the page without touching `_isLoading`, so the start view stays usable while the
    // people are read.
    startDetached([this] { return loadPersons(); }, QStringLiteral("path: people"));
}

QCoro::Task<void> PersonPathScreen::loadPersons()
{
    // Taken before the first wait: it turns null when the page is destroyed, whereas `this` would
    // dangle unnoticed.
    QPointer<PersonPathScreen> self(this);
    if (!_stores.auth().isSignedIn())
        co_return;
    try {
        auto read =
            RequestScope::call(this, [this] { return _stores.persons().fetchPersons(PersonProvider::kPageSize); });
        const QList<Person> people = co_await std::move(read);
        if (!self)
            co_return;
        _persons = people;
        // Emitted only after a successful read; a signed-out user or a failed request ends the
        // task without the signal.
        Q_EMIT personsLoaded();
    } catch (const std::exception &) {
        // The chooser lists whom it had.
    }
}

QList<Person> PersonPathScreen::candidates() const
{
    // Keeps the order of `_persons`, so people appended by a pick in the chooser come after the
    // loaded ones.
    QList<Person> out;
    for (const Person &person : _persons) {
        if (person.id() != _personId && person.isActive())
            out.append(person);
    }
    return out;
}

QCoro::Task<void> PersonPathScreen::findPath(QString targetId)
{
    QPointer<PersonPathScreen> self(this);
    // Signed out, the call ends before any state changes: the view and the target stay and
    // `searched` is not emitted.
    if (!_stores.auth().isSignedIn())
        co_return;
    // Numbers the searches so that only the latest may write its result. If search 2 starts while
    // 1 is waiting, the counter is 2; the reply to 1 compares 1 with 2 and leaves, and the spinner
    // stays for search 2.
    const quint64 generation = ++_searchGeneration;
    _isLoading = true;
    _error.reset();
    _targetId = targetId;
    // `_path` may still hold the previous chain here; the spinner shows all the same because
    // `showState` tests the loading flag first.
    showState();
    try {
        // Capturing `targetId` by reference holds across the wait, as a by-value parameter lives
        // in the coroutine's frame.
        auto read = RequestScope::call(this, [&] { return _stores.persons().fetchPath(_personId, targetId); });
        const std::optional<PersonPathReply> reply = co_await std::move(read);
        if (!self || generation != _searchGeneration)
            co_return;
        // Every failure replaces the chain shown before, so the message shows.
        _path.reset();
        // Two kinds of absence: no reply at all is a failed load, while a reply without a path
        // means the two people are not linked.
        if (!reply) {
            _error = QStringLiteral("加载失败");
        } else {
            _path = reply->path;
            if (!_path)
                _error = QStringLiteral("两人之间没有关系链路");
        }
    } catch (const std::exception &e) {
        // A failure of an overtaken search must not replace the newer one's state either. `self`
        // is tested first because reading `_searchGeneration` needs a live page.
        if (!self || generation != _searchGeneration)
            co_return;
        _path.reset();
        _error = AppError::from(e);
    }
    // Cleared before `showState`, which would otherwise draw the spinner again.
    _isLoading = false;
    showState();
    // Marks the end of a search whether it found a chain or set an error; an overtaken search has
    // returned before this.
    Q_EMIT searched();
}

void PersonPathScreen::showState()
{
    QWidget *next = nullptr;
    auto chooser = [this] { startDetached([this] { return showTargetSelector(); }, QStringLiteral("path: chooser")); };
    // The order of the branches sets the precedence: loading, then an error without a path, then
    // the path, then the start view.
    if (_isLoading) {
        next = StatePages::spinner(body());
        next->setObjectName(QStringLiteral("pathLoading"));
    } else if (_error && !_path) {
        next = new EmptyState(icons::glyph(Icon::LinkOff), *_error, QString(), QStringLiteral("选择联系人"), chooser,
                              body());
        next->setObjectName(QStringLiteral("pathErrorView"));
    } else if (_path) {
        next = buildPathResult();
    } else {
        next = new EmptyState(icons::glyph(Icon::Hub), _personName,
                              QStringLiteral("点击右上角选择目标联系人，查找认识链路"), QStringLiteral("选择联系人"),
                              chooser, body());
        next->setObjectName(QStringLiteral("pathStartView"));
    }
    showPage(next);
}

QWidget *PersonPathScreen::buildPathResult()
{
    const QList<Person> nodes = _path->nodes();
    const QList<PersonPath::Edge> edges = _path->edges();
    auto *scroll = new ScrollColumn({}, body(), st::paddedScrollColumn);
    scroll->setObjectName(QStringLiteral("pathResult"));
    QWidget *content = scroll->content();
    QVBoxLayout *column = scroll->column();

    auto *header = new TintedBox(palette::primary.withOpacity(0.08), Qt::transparent, metrics::radiusMedium,
                                 kSt.headerPadding, content);
    header->setObjectName(QStringLiteral("pathHeader"));
    header->row()->setSpacing(metrics::space8);
    header->row()->addWidget(new IconView(icons::glyph(Icon::Link), kSt.headerIcon, palette::primary.color(), header));
    // Counts links, not people: a chain of three people has two edges and reads "发现 2 层关系链路".
    auto *count = textLabel(QStringLiteral("发现 %1 层关系链路").arg(edges.size()), kSt.count, header);
    count->setObjectName(QStringLiteral("pathCount"));
    header->row()->addWidget(count, 1);
    column->addWidget(header);
    column->addSpacing(metrics::space16);

    // Alternates people and links: three nodes and two edges give node, edge, node, edge, node.
    // The bound on `edges` keeps a connector from following the last person.
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        column->addWidget(buildPathNode(nodes[i], int(i + 1), i == 0, i == nodes.size() - 1));
        if (i < edges.size())
            column->addWidget(buildEdgeConnector(edges[i]), 0, Qt::AlignLeft);
    }
    column->addStretch(1);
    return scroll;
}

QWidget *PersonPathScreen::buildPathNode(const Person &node, int index, bool isStart, bool isEnd)
{
    const QString name = node.name();
    // The start wins when one person is both.
    const bool end = isEnd && !isStart;
    // Made without a parent; adding it to the column in `buildPathResult` gives it one.
    auto *row = new TintedBox(Qt::transparent, Qt::transparent, 0, QMargins(0, 0, 0, metrics::space8));
    row->setObjectName(QStringLiteral("pathNode"));
    row->setProperty("name", name);
    QHBoxLayout *line = row->row();
    line->setSpacing(0);
    const QColor discFill = isStart ? palette::primary.color()
        : end                       ? palette::success.color()
                                    : palette::primary.withOpacity(0.3);
    const QColor discText = isStart || end ? palette::onPrimary.color() : palette::primary.color();
    auto *disc = new LetterDisc(name.isEmpty() ? QStringLiteral("?") : initialsOf(name), kSt.nodeDisc, discFill,
                                discText, theme::font(kSt.nodeInitials), row);
    disc->setObjectName(QStringLiteral("pathDisc"));
    line->addWidget(disc);
    line->addSpacing(metrics::space12);
    line->addWidget(textLabel(name, kSt.nodeName, row));
    line->addSpacing(metrics::space8);
    const QColor tagColor = isStart ? palette::primary.color()
        : end                       ? palette::success.color()
                                    : palette::textSecondary.color();
    const QColor tagFill = isStart ? palette::primary.withOpacity(0.12)
        : end                      ? palette::success.withOpacity(0.12)
                                   : palette::textHint.withOpacity(0.12);
    auto *tag = new TintedBox(tagFill, Qt::transparent, kSt.tagRadius, kSt.tagPadding, row);
    // Only the people in between show their one-based position: a chain of four is tagged 发起人, #2,
    // #3, 目标人.
    auto *tagText = textLabel(isStart   ? QStringLiteral("发起人")
                                  : end ? QStringLiteral("目标人")
                                        : QStringLiteral("#%1").arg(index),
                              theme::font(kSt.tag), tagColor, tag);
    tagText->setObjectName(QStringLiteral("pathTag"));
    tag->row()->addWidget(tagText);
    line->addWidget(tag);
    line->addStretch(1);
    line->addWidget(new IconView(icons::glyph(Icon::ChevronRight), kSt.chevron, palette::greySoft.color(), row));
    // The record is copied because `node` refers to a list local to `buildPathResult`, gone by the
    // time of a tap. `openEditor` is looked up at the tap, so it may be set after the rows are
    // built.
    row->setAction([this, record = node] {
        if (openEditor)
            startDetached([this, record] { return openEditor(this, record); }, QStringLiteral("path: open person"));
    });
    return row;
}

QWidget *PersonPathScreen::buildEdgeConnector(const PersonPath::Edge &edge)
{
    const QString type = edge.type().value_or(QStringLiteral("other"));
    // A relation made in the app carries a kind's label ("朋友") as its type
    // and reads as that kind, as in the graph.
    const QString kind = namedRelationEdgeKind(type).value_or(type);
    // An empty (or blank) label would leave an empty pill: it reads as no label.
    const QString label = edge.label().value_or(kRelationEdgeLabels.value(kind).value_or(QStringLiteral("关系")));
    const QColor color = QColor::fromRgba(relationEdgeColor(kind));
    auto *wrap = new QWidget;
    auto *margin = new QVBoxLayout(wrap);
    margin->setContentsMargins(0, metrics::space4, 0, metrics::space4);
    auto *badge = new TintedBox(atAlpha(color, 0.1), atAlpha(color, 0.3), kSt.badgeRadius, kSt.badgePadding, wrap);
    badge->setObjectName(QStringLiteral("edgeBadge"));
    badge->row()->setSpacing(kSt.badgeGap);
    badge->row()->addWidget(new IconView(icons::glyph(Icon::Link), kSt.badgeIcon, color, badge));
    badge->row()->addWidget(textLabel(label, theme::font(kSt.badge), color, badge));
    // Together with the left alignment this holds the pill to the size of its content instead of
    // the column's width.
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    margin->addWidget(badge, 0, Qt::AlignLeft);
    return wrap;
}

QCoro::Task<void> PersonPathScreen::showTargetSelector()
{
    QPointer<PersonPathScreen> self(this);
    auto *dialog = new PathDialog(this, QStringLiteral("选择目标联系人"));
    dialog->setObjectName(QStringLiteral("targetDialog"));
    auto *chooser = new PathTargetChooser(_stores.persons(), candidates(), _personId, _targetId,
                                          _stores.auth().isSignedIn(), dialog->panel());
    chooser->setObjectName(QStringLiteral("targetChooser"));
    dialog->body()->addWidget(chooser);

    QPushButton *cancel = dialog->addAction(QStringLiteral("取消"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPushButton *find = dialog->addAction(QStringLiteral("查找链路"), ButtonVariant::Filled);
    find->setObjectName(QStringLiteral("findPathButton"));
    // A target left from an earlier round can be searched again without a new pick.
    find->setEnabled(_targetId.has_value());
    connect(find, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(chooser, &PathTargetChooser::chose, this, [this, chooser, find](const QString &id) {
        // Stored at the tap, not on accept, so a pick remains the target even when the dialog is
        // then cancelled.
        _targetId = id;
        find->setEnabled(true);
        // One found by a search is known from now on, and ticked when the chooser opens again.
        if (const std::optional<Person> &person = chooser->chosen(); person && !isKnown(id))
            _persons.append(*person);
    });

    const int result = co_await AppDialog::run(dialog);
    if (!self || result != QDialog::Accepted || !_targetId)
        co_return;
    const QString target = *_targetId;
    // The target may have left the list, for instance when a finished `loadPersons` replaced it;
    // then no search starts.
    if (!isKnown(target))
        co_return;
    co_await findPath(target);
}

bool PersonPathScreen::isKnown(const QString &id) const
{
    // Compares ids only; the chooser's handler asks this before appending, so a repeated pick adds
    // no second entry.
    return std::any_of(_persons.begin(), _persons.end(), [&](const Person &p) { return p.id() == id; });
}
