/*
 * Shows the store's people grouped by relation type, with search, paging, refreshing and swipe
 * actions. Requests go to the shared PersonProvider, and its changed() signal brings the outcome
 * back through rebuild(), which picks the body page and calls updateList() to sync the rows.
 * `_rows` and `_shown` use the same keys, so a row that is kept can find the person it shows now.
 * The first load and the search listener start after the first show. Work started from here runs
 * detached, holding guarded pointers in case the page or the store goes first.
 */
#include "screens/person_list_screen.h"

#include "providers/relation_type_store.h"
#include "widgets/navigator.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "utils/detached_task.h"
#include "utils/json_value.h"
#include "utils/onboarding_targets.h"
#include "utils/relation_types.h"
#include "widgets/app_toast.h"
#include "widgets/confirm_dialog.h"
#include "widgets/constrained_content.h"
#include "widgets/drag_to_move.h"
#include "widgets/empty_state.h"
#include "widgets/floating_action_button.h"
#include "widgets/notice_dialog.h"
#include "widgets/offline_banner.h"
#include "widgets/person_avatar.h"
#include "widgets/progress_spinner.h"
#include "widgets/pull_refresh_area.h"
#include "widgets/swipe_group.h"
#include "widgets/swipe_row.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

namespace pal = theme::palette;

// These ids tie the swipe actions added in makeRow() to the branches of its handler.
const QString kEditAction = QStringLiteral("edit");
const QString kDeleteAction = QStringLiteral("delete");

// A next page is asked for once no more than this much list remains below the view.
constexpr int kPagingMargin = 200;
// Position of a relation label that is not among the user's types: after all of them.
constexpr int kUnlistedPosition = 999;
constexpr int kSearchFieldHeight = 48;
// Half the field's height, which rounds its ends fully.
constexpr int kSearchRadius = 24;

// The order must match the order in which the constructor adds the pages to `_body`, since
// rebuild() uses these values as stack indexes.
enum BodyPage { SpinnerPage, NoResultsPage, NoPeoplePage, ListPage };

// A label that elides its one line of text to its width.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        // Ignoring the width hint lets the layout shrink the label below its text. Otherwise a
        // long name would push the rest of the row aside instead of being elided.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setFullText(const QString &text)
    {
        // The whole text is kept apart from the shown one, so a label that grows again can bring
        // back what was cut off.
        _full = text;
        refit();
    }
    QString fullText() const { return _full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        refit();
    }
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        // A new font changes how much text fits even when the width stays the same.
        if (event->type() == QEvent::FontChange)
            refit();
    }

private:
    void refit() { setText(fontMetrics().elidedText(_full, Qt::ElideRight, std::max(0, width()))); }

    QString _full;
};

// Works on a copy of the palette and changes only WindowText, the role a QLabel draws plain text
// with; the other roles stay as they were.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    widget->setPalette(p);
}

// The header of one group: a coloured bar, the label, the group's size and a
// hairline to the end of the row.
class TimelineSection : public QWidget {
public:
    TimelineSection(const QString &label, int count, const QColor &color, double scale, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("timelineSection"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 16, 16, 8);
        row->setSpacing(0);

        auto *bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("sectionBar"));
        bar->setFixedSize(2, 12);
        // A plain widget draws no background of its own accord; this makes it fill itself with the
        // Window colour set below. The hairline at the end of the row works the same way.
        bar->setAutoFillBackground(true);
        QPalette barPalette = bar->palette();
        barPalette.setColor(QPalette::Window, color);
        bar->setPalette(barPalette);
        row->addWidget(bar);
        row->addSpacing(8);

        auto *name = new QLabel(label, this);
        name->setObjectName(QStringLiteral("sectionLabel"));
        name->setTextFormat(Qt::PlainText);
        QFont nameFont = theme::font(12, QFont::Normal, scale);
        nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        name->setFont(nameFont);
        setTextColor(name, pal::textSecondary);
        row->addWidget(name);
        row->addSpacing(6);

        auto *size = new QLabel(QString::number(count), this);
        size->setTextFormat(Qt::PlainText);
        size->setObjectName(QStringLiteral("sectionCount"));
        size->setFont(theme::font(10, QFont::Normal, scale));
        setTextColor(size, pal::greySoft);
        row->addWidget(size);
        row->addSpacing(12);

        auto *rule = new QWidget(this);
        rule->setFixedHeight(1);
        // Expanding, together with the stretch of 1 where it is added, gives the hairline all the
        // width that the label and the count leave.
        rule->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        rule->setAutoFillBackground(true);
        QPalette rulePalette = rule->palette();
        rulePalette.setColor(QPalette::Window, pal::divider.color());
        rule->setPalette(rulePalette);
        row->addWidget(rule, 1, Qt::AlignVCenter);
    }
};

// One person of the list: avatar, name with company and job title below it,
// the number of relations when there are any, and a chevron. The swipe row
// around it takes the clicks.
class TimelineTile : public QWidget {
public:
    explicit TimelineTile(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("timelineTile"));
        // Makes Qt repaint the tile when the pointer enters or leaves, which the hover tint in
        // paintEvent() depends on.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 13);  // the last pixel is the bottom border
        row->setSpacing(0);

        _avatar = new PersonAvatar(QString(), 34, 13, this);
        row->addWidget(_avatar);
        row->addSpacing(12);

        auto *column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        _name = new ElidedLabel(this);
        _name->setObjectName(QStringLiteral("tileName"));
        setTextColor(_name, pal::text);
        column->addWidget(_name);
        _gap = new QWidget(this);
        _gap->setFixedHeight(2);
        column->addWidget(_gap);
        _subtitle = new ElidedLabel(this);
        _subtitle->setObjectName(QStringLiteral("tileSubtitle"));
        setTextColor(_subtitle, pal::textSecondary);
        column->addWidget(_subtitle);
        row->addLayout(column, 1);

        _hub = new QLabel(this);
        _hub->setTextFormat(Qt::PlainText);
        _hub->setObjectName(QStringLiteral("tileHub"));
        _hub->setFixedSize(10, 10);
        row->addWidget(_hub);
        _hubGap = new QWidget(this);
        _hubGap->setFixedWidth(2);
        row->addWidget(_hubGap);
        _count = new QLabel(this);
        _count->setTextFormat(Qt::PlainText);
        _count->setObjectName(QStringLiteral("tileRelationCount"));
        setTextColor(_count, pal::textHint);
        row->addWidget(_count);
        _countGap = new QWidget(this);
        _countGap->setFixedWidth(6);
        row->addWidget(_countGap);

        auto *chevron = new QLabel(this);
        chevron->setTextFormat(Qt::PlainText);
        chevron->setObjectName(QStringLiteral("tileChevron"));
        chevron->setFixedSize(12, 12);
        chevron->setPixmap(icons::tinted(icons::glyph(icons::Icon::ChevronRight), pal::greyLight, 12, devicePixelRatioF()));
        row->addWidget(chevron);
    }

    // Runs again on tiles that are kept between updates, so it sets each part for both cases and
    // leaves nothing over from the person shown before.
    void setPerson(const Person &person, int relationCount, double scale)
    {
        const QString name = person.name();
        _avatar->setName(name);
        _name->setFont(theme::font(14, QFont::DemiBold, scale));
        _name->setFullText(name);

        // Empty parts are skipped before joining: "ACME" and "CTO" give "ACME · CTO", while a
        // title alone shows no separator.
        QStringList parts;
        for (const QString &part : {person.company(), person.title()}) {
            if (!part.isEmpty())
                parts << part;
        }
        const QString subtitle = parts.join(QStringLiteral(" · "));
        _subtitle->setFont(theme::font(12, QFont::Normal, scale));
        _subtitle->setFullText(subtitle);
        _subtitle->setVisible(!subtitle.isEmpty());
        // The gap goes with the subtitle, so a name on its own is centred without an extra 2
        // pixels below it.
        _gap->setVisible(!subtitle.isEmpty());

        const bool related = relationCount > 0;
        // The icon is drawn the first time the tile has relations to show, and then kept; people
        // without any cost no drawing.
        if (related && _hub->pixmap().isNull())
            _hub->setPixmap(icons::tinted(icons::glyph(icons::Icon::Hub), pal::greySoft, 10, devicePixelRatioF()));
        _count->setFont(theme::font(10, QFont::Normal, scale));
        _count->setText(related ? QString::number(relationCount) : QString());
        // The spacers are widgets so that they can be hidden too; otherwise a person without
        // relations would keep 8 blank pixels before the chevron.
        for (QWidget *w : {static_cast<QWidget *>(_hub), _hubGap, static_cast<QWidget *>(_count), _countGap})
            w->setVisible(related);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Opaque: the row slides over its action pane.
        p.fillRect(rect(), pal::page.color());
        if (underMouse())
            p.fillRect(rect(), pal::text.withOpacity(0.04));
        // The border is drawn on the last pixel row, which the 13 pixel bottom margin, one more
        // than the top, keeps free of content.
        p.fillRect(QRect(0, height() - 1, width(), 1), pal::divider.color());
    }

private:
    PersonAvatar *_avatar;
    ElidedLabel *_name;
    QWidget *_gap;
    ElidedLabel *_subtitle;
    QLabel *_hub;
    QWidget *_hubGap;
    QLabel *_count;
    QWidget *_countGap;
};

// "relation_count" as a whole number, 0 when absent or unreadable.
int relationCountOf(const Person &person)
{
    const double value = jDouble(person["relation_count"]);
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(value > 0))
        return 0;
    // Converting a double beyond int's range is undefined behaviour, so large values stop at the
    // maximum. Fractions are cut off: 3.7 counts as 3.
    return value >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(value);
}

// The button has no text, so the tooltip is also set as the name that assistive tools read.
QAbstractButton *headerIconButton(icons::Icon icon, const QString &tooltip, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setIcon(icons::icon(icon, pal::textSecondary));
    button->setIconSize(QSize(theme::metrics::iconSize, theme::metrics::iconSize));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    theme::setButtonVariant(button, theme::ButtonVariant::Icon);
    button->setFixedSize(theme::metrics::iconButton + 8, theme::metrics::iconButton + 8);
    return button;
}

}  // namespace

PersonListScreen::PersonListScreen(AppStores &stores, QWidget *parent) : QWidget(parent), _stores(stores)
{
    setObjectName(QStringLiteral("PersonListScreen"));

    // Has to exist before _buildHeader() runs, which uses it as the header's parent.
    _column = new QWidget(this);
    auto *column = new QVBoxLayout(_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_buildHeader());
    column->addSpacing(12);

    _offline = new OfflineBanner(QStringLiteral("离线模式 - 显示缓存数据"), _column);
    _offline->setObjectName(QStringLiteral("offlineBanner"));
    _offline->hide();
    column->addWidget(_offline);

    _body = new QStackedWidget(_column);
    _body->setObjectName(QStringLiteral("personListBody"));
    auto *spinnerPage = new QWidget(_body);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new ProgressSpinner(36, 3, pal::primary, spinnerPage), 0, Qt::AlignCenter);
    _body->addWidget(spinnerPage);

    _noResults = new EmptyState(icons::glyph(icons::Icon::SearchOff), QStringLiteral("未找到联系人"),
                                QStringLiteral("换个关键词试试"), QString(), {}, _body);
    _noResults->setObjectName(QStringLiteral("noResults"));
    _body->addWidget(_noResults);
    _noPeople = new EmptyState(icons::glyph(icons::Icon::People), QStringLiteral("暂无联系人"),
                               QStringLiteral("点击右下角 + 添加，或从通讯录导入"), QStringLiteral("添加联系人"),
                               [this] { _openPersonDetail(); }, _body);
    _noPeople->setObjectName(QStringLiteral("noPeople"));
    _body->addWidget(_noPeople);

    _scroll = new PullRefreshArea(_body);
    _scroll->setObjectName(QStringLiteral("personList"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the viewport and the host left unfilled, the page colour painted by paintEvent() shows
    // through below the rows.
    _scroll->viewport()->setAutoFillBackground(false);
    _listHost = new QWidget;
    _listHost->setObjectName(QStringLiteral("personListHost"));
    _listHost->setAutoFillBackground(false);
    // This layout only serves until the first updateList(), which replaces it. The footer is a
    // child of `_listHost`, not of the layout, so it survives each replacement.
    _list = new QVBoxLayout(_listHost);
    _footer = new QWidget(_listHost);
    _footer->setObjectName(QStringLiteral("listFooter"));
    auto *footerLayout = new QHBoxLayout(_footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    _footerSpinner = new ProgressSpinner(24, 2, pal::primary, _footer);
    _footerSpinner->setObjectName(QStringLiteral("footerSpinner"));
    footerLayout->addWidget(_footerSpinner, 0, Qt::AlignCenter);
    _scroll->setWidget(_listHost);
    _body->addWidget(_scroll);
    column->addWidget(_body, 1);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(new ConstrainedContent(_column, this));

    _swipeGroup = new SwipeGroup(this);
    _swipeGroup->closeOnScroll(_scroll);

    _buildDraggableFab();

    // Desktop stand-in for pulling the list, in every state of the page.
    _refreshAction = new QAction(QStringLiteral("刷新"), this);
    _refreshAction->setObjectName(QStringLiteral("personList.refresh"));
    _refreshAction->setShortcuts({QKeySequence::Refresh, QKeySequence(Qt::CTRL | Qt::Key_R)});
    // The shortcut works while the focus is anywhere inside this page, and leaves other pages'
    // shortcuts alone. It takes effect only because the action is also added to the page below.
    _refreshAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(_refreshAction);
    connect(_refreshAction, &QAction::triggered, this, &PersonListScreen::_refreshFromPull);
    connect(_scroll, &PullRefreshArea::refreshRequested, this, &PersonListScreen::_refreshFromPull);
    // The banner reloads and leaves the search text in place, unlike a pull or the shortcut, which
    // also clear it.
    connect(_offline, &OfflineBanner::refreshRequested, this, &PersonListScreen::_loadPersons);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &PersonListScreen::_onScroll);
    connect(&_stores.persons(), &PersonProvider::changed, this, &PersonListScreen::rebuild);

    // Both calls need the finished widget tree: applyPadding() uses the outer layout and the title
    // label, and rebuild() the body pages, the footer and the swipe group.
    applyPadding();
    rebuild();
}

PersonListScreen::~PersonListScreen() = default;

QWidget *PersonListScreen::_buildHeader()
{
    auto *header = new QWidget(_column);
    header->setObjectName(QStringLiteral("personListHeader"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    auto *title = new QLabel(QStringLiteral("人脉"), header);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("personListTitle"));
    setTextColor(title, pal::text);
    titleRow->addWidget(title, 1);

    _networkButton = headerIconButton(icons::Icon::Hub, QStringLiteral("我的人脉网络"), header);
    _networkButton->setObjectName(QStringLiteral("networkButton"));
    OnboardingTargets::tag(_networkButton, QStringLiteral("person.network"));
    connect(_networkButton, &QAbstractButton::clicked, this, &PersonListScreen::_onNetworkPressed);
    titleRow->addWidget(_networkButton);

    _importButton = headerIconButton(icons::Icon::FileDownload, QStringLiteral("导入通讯录"), header);
    _importButton->setObjectName(QStringLiteral("importButton"));
    OnboardingTargets::tag(_importButton, QStringLiteral("person.import"));
    // The page is held through a guarded pointer and checked again inside the task, so a click
    // does not keep using a page that has been destroyed.
    connect(_importButton, &QAbstractButton::clicked, this, [guard = QPointer<PersonListScreen>(this)] {
        startDetached([guard]() -> QCoro::Task<void> {
            if (guard)
                co_await guard->_onImportPressed();
        }, QStringLiteral("PersonListScreen.import"));
    });
    titleRow->addWidget(_importButton);
    column->addLayout(titleRow);

    _searchController = new QLineEdit(header);
    _searchController->setObjectName(QStringLiteral("searchField"));
    _searchController->setPlaceholderText(QStringLiteral("搜索姓名、公司、电话..."));
    _searchController->setFont(theme::font(theme::metrics::fontBody));
    // Each arg() call fills the lowest markers still left, so the order matters: the colours go to
    // %1 and %2, the radius to %3, the next colours to %4 and %5, and the height to %6 in both
    // places. The height is 48 - 2 = 46, and the 1 pixel borders at top and bottom bring it back
    // to 48.
    _searchController->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: %3px; padding: 0 12px;"
                       " min-height: %6px; max-height: %6px; color: %4; }"
                       "QLineEdit:focus { border: 1px solid %5; }")
            .arg(pal::searchFill.css(), pal::inputBorder.css())
            .arg(kSearchRadius)
            .arg(pal::text.css(), pal::primary.css())
            .arg(kSearchFieldHeight - 2));  // inside the 1 px border
    _searchController->addAction(icons::icon(icons::Icon::Search, pal::textSecondary), QLineEdit::LeadingPosition);
    QAction *clear = _searchController->addAction(icons::icon(icons::Icon::Close, pal::textSecondary),
                                                  QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("clearSearch"));
    clear->setToolTip(QStringLiteral("清除"));
    // Hidden at first because the field starts empty and textChanged has not fired yet.
    clear->setVisible(false);
    connect(clear, &QAction::triggered, _searchController, &QLineEdit::clear);
    connect(_searchController, &QLineEdit::textChanged, clear,
            [clear](const QString &text) { clear->setVisible(!text.isEmpty()); });
    // Empty states depend on the text; the listener that searches starts after the first load.
    connect(_searchController, &QLineEdit::textChanged, this, &PersonListScreen::rebuild);
    column->addWidget(_searchController);
    return header;
}

void PersonListScreen::_buildDraggableFab()
{
    _fab = new FloatingActionButton(icons::Icon::Add, this);
    _fab->setObjectName(QStringLiteral("addPersonButton"));
    _fab->setAccessibleName(QStringLiteral("添加联系人"));
    OnboardingTargets::tag(_fab, QStringLiteral("person.add"));
    _fab->setMargins(qRound(_fabRight), qRound(_fabBottom));
    // No bounds: the button may be dragged past the page's edges.
    new DragToMove(_fab, [this](QPoint delta) {
        // The margins are measured from the right and bottom edges, so they shrink as the button
        // moves right or down: a delta of (10, 5) takes 10 off the right margin and 5 off the
        // bottom one. Rounding happens only when they are applied, not to the stored values.
        _fabRight -= delta.x();
        _fabBottom -= delta.y();
        _fab->setMargins(qRound(_fabRight), qRound(_fabBottom));
    });
    connect(_fab, &QAbstractButton::clicked, this, [this] { _openPersonDetail(); });
}

// Trims the label, so " A " and "A" fall into one group, and puts people with a blank type under
// the store's name for no relation.
QString PersonListScreen::groupLabelOf(const Person &person)
{
    const QString label = jStr(person["my_relation_type"]).trimmed();
    return label.isEmpty() ? RelationTypeStore::kNoRelation : label;
}

QList<PersonListScreen::Group> PersonListScreen::groupPersons(const QList<Person> &persons)
{
    QList<Group> groups;
    // Maps a label to its position in `groups` instead of to a pointer, because appending a group
    // may move the earlier ones in memory.
    QHash<QString, qsizetype> indexOf;
    for (const Person &person : persons) {
        const QString label = groupLabelOf(person);
        auto it = indexOf.find(label);
        if (it == indexOf.end()) {
            // The size before the append is the index the new group is about to get.
            it = indexOf.insert(label, groups.size());
            groups.append({label, relationTypeColor(label, pal::primary.argb), {}});
        }
        groups[*it].people.append(person);
    }
    const QStringList types = RelationTypeStore::all();
    auto position = [&types](const QString &label) {
        const qsizetype at = types.indexOf(label);
        return at < 0 ? kUnlistedPosition : int(at);
    };
    // The sort is stable because unlisted labels share one position: they stay in the order they
    // first appeared. With types A and B, people labelled X, B, Y, A give the groups A, B, X, Y.
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const Group &a, const Group &b) { return position(a.label) < position(b.label); });
    return groups;
}

// Returns null for a key that is not on show. Keys are person ids, apart from the "#" keys that
// updateList() makes up.
SwipeRow *PersonListScreen::rowFor(const QString &personId) const
{
    return _rows.value(personId, nullptr);
}

void PersonListScreen::_loadPersons()
{
    const AuthProvider &auth = _stores.auth();
    const std::optional<QString> token = auth.token();
    // Without both a token and a user nothing is asked for, and the list stays as it is.
    if (!token || !auth.user())
        return;
    // The task carries the store as a guarded pointer and its own copies of the token and user id,
    // so a load goes on when this page is closed.
    QPointer<PersonProvider> persons(&_stores.persons());
    startDetached([persons, token, userId = auth.userId()]() -> QCoro::Task<void> {
        if (persons)
            co_await persons->loadPersons(token, userId, true);
    }, QStringLiteral("PersonListScreen.loadPersons"));
}

// Takes the query by value, since the coroutine may still need it after the caller's string has
// gone. An empty query is how _resetSearch() asks for the search to end.
QCoro::Task<void> PersonListScreen::_filterPersons(QString query)
{
    const AuthProvider &auth = _stores.auth();
    const std::optional<QString> token = auth.token();
    if (!token || !auth.user())
        co_return;
    // The store applies only the latest search's answer.
    co_await _stores.persons().searchPersons(query, token);
}

void PersonListScreen::_resetSearch()
{
    // Clearing the field searches only if that changes its value, and only once the listener runs,
    // so the empty query is also sent explicitly below.
    _searchController->clear();
    startDetached([guard = QPointer<PersonListScreen>(this)]() -> QCoro::Task<void> {
        if (guard)
            co_await guard->_filterPersons(QString());
    }, QStringLiteral("PersonListScreen.resetSearch"));
}

void PersonListScreen::_refreshFromPull()
{
    const AuthProvider &auth = _stores.auth();
    // Without a login there is nothing to ask the server with, so the refresh rereads the cache
    // instead.
    if (!auth.token() || !auth.user()) {
        QPointer<PersonProvider> persons(&_stores.persons());
        startDetached([persons, userId = auth.userId()]() -> QCoro::Task<void> {
            if (persons)
                co_await persons->refreshFromCache(userId);
        }, QStringLiteral("PersonListScreen.refreshFromCache"));
    } else {
        _loadPersons();
    }
    _resetSearch();
}

// Without a person the editor opens for a new one. The callback reloads the list afterwards, so
// what was saved in the editor shows up here.
void PersonListScreen::_openPersonDetail(std::optional<Person> person)
{
    if (_openEditor)
        Navigator::pushThen(this, _openEditor(std::move(person)), [this] { _loadPersons(); });
}

void PersonListScreen::openPerson(const QString &key)
{
    // The key is looked up at the time of the click, so the row opens the person it shows now. An
    // unknown key or an unset page factory does nothing.
    const auto it = _shown.constFind(key);
    if (it == _shown.constEnd() || !_openPerson)
        return;
    Navigator::pushThen(this, _openPerson(Person(JsonModel::asMap(*it))));
}

// Takes its own copy of the person, as the list can be rebuilt while the confirmation is open.
QCoro::Task<void> PersonListScreen::_deletePerson(Person person)
{
    QPointer<PersonListScreen> self(this);
    if (!_stores.auth().token())
        co_return;
    const bool confirmed = co_await showConfirm(this, QStringLiteral("删除联系人"),
                                                QStringLiteral("确定删除「%1」吗？").arg(person.name()));
    // `self` has to be checked before `_stores` is used again, because the page may have been
    // closed during the question.
    if (!confirmed || !self)
        co_return;
    // Read again after the dialog, since the login can change while it is open. A person without
    // an id stops here too, as the store deletes by id.
    const std::optional<QString> token = _stores.auth().token();
    const QString id = person.id();
    if (!token || id.isEmpty())
        co_return;
    QPointer<PersonProvider> persons(&_stores.persons());
    // No message: the row goes when the store drops the person.
    startDetached([persons, id, token]() -> QCoro::Task<void> {
        if (persons)
            co_await persons->deletePerson(id, token);
    }, QStringLiteral("PersonListScreen.deletePerson"));
}

QCoro::Task<void> PersonListScreen::_onImportPressed()
{
    if (!_stores.auth().token())
        co_return;
    co_await showNotice(this, QStringLiteral("导入通讯录"),
                        QStringLiteral("请使用手机端 App 导入通讯录。\n\n在手机端导入后，登录同一账号即可自动同步到本设备。"));
}

void PersonListScreen::_onNetworkPressed()
{
    // An empty list has no network to show, so the user gets a short message instead of an empty
    // page.
    if (_stores.persons().persons().isEmpty()) {
        showSnackBar(this, QStringLiteral("暂无联系人"));
        return;
    }
    if (_openNetwork)
        Navigator::pushThen(this, _openNetwork());
}

void PersonListScreen::_onScroll()
{
    const QScrollBar *bar = _scroll->verticalScrollBar();
    // With a maximum of 1000, nothing is asked for until the position reaches 800.
    if (bar->value() < bar->maximum() - kPagingMargin)
        return;
    const AuthProvider &auth = _stores.auth();
    const std::optional<QString> token = auth.token();
    if (!token || !auth.user())
        return;
    PersonProvider &store = _stores.persons();
    if (!store.hasMore() || store.isLoading())
        return;
    // The store ignores the call while a next page is on its way.
    QPointer<PersonProvider> persons(&store);
    startDetached([persons, token, userId = auth.userId()]() -> QCoro::Task<void> {
        if (persons)
            co_await persons->loadMore(token, userId);
    }, QStringLiteral("PersonListScreen.loadMore"));
}

// Runs once, from the first show. It records the field's present state before connecting, so
// onSearchValue() has something to compare with and the first signal counts only if something
// differs.
void PersonListScreen::_startSearchListener()
{
    _listening = true;
    _seenText = _searchController->text();
    _seenCursor = _searchController->cursorPosition();
    _seenSelectionStart = _searchController->selectionStart();
    _seenSelectionLength = _searchController->selectedText().size();
    // Every change of the field's value searches: text, cursor and selection.
    connect(_searchController, &QLineEdit::textChanged, this, &PersonListScreen::onSearchValue);
    connect(_searchController, &QLineEdit::cursorPositionChanged, this, &PersonListScreen::onSearchValue);
    connect(_searchController, &QLineEdit::selectionChanged, this, &PersonListScreen::onSearchValue);
}

void PersonListScreen::onSearchValue()
{
    // One edit reports its text and its cursor separately; it is one change.
    const QString text = _searchController->text();
    const int cursor = _searchController->cursorPosition();
    const int selectionStart = _searchController->selectionStart();
    const int selectionLength = int(_searchController->selectedText().size());
    // The second signal of one edit finds the values already recorded and stops here, so typing a
    // letter sends one search and not two. Moving the cursor alone does differ, and searches
    // again.
    if (text == _seenText && cursor == _seenCursor && selectionStart == _seenSelectionStart
        && selectionLength == _seenSelectionLength)
        return;
    _seenText = text;
    _seenCursor = cursor;
    _seenSelectionStart = selectionStart;
    _seenSelectionLength = selectionLength;
    startDetached([guard = QPointer<PersonListScreen>(this), text]() -> QCoro::Task<void> {
        if (guard)
            co_await guard->_filterPersons(text);
    }, QStringLiteral("PersonListScreen.search"));
}

// Chooses the body page from the store's state. The order of the tests matters: loading comes
// first, so an empty list does not claim that there are no people while they are on their way, and
// a search that found nothing is told apart from having nobody at all. Once people are there, a
// reload leaves them on show instead of the spinner.
void PersonListScreen::rebuild()
{
    const PersonProvider &store = _stores.persons();
    const QList<Person> &persons = store.persons();
    _offline->setVisible(store.isOffline());
    if (store.isLoading() && persons.isEmpty())
        _body->setCurrentIndex(SpinnerPage);
    else if (persons.isEmpty() && !_searchController->text().trimmed().isEmpty())
        _body->setCurrentIndex(NoResultsPage);
    else if (persons.isEmpty())
        _body->setCurrentIndex(NoPeoplePage);
    else
        _body->setCurrentIndex(ListPage);
    updateList();
}

// The handlers hold the key and not the person, because a kept row is given new data by
// updateList(). The row must wrap a TimelineTile, which updateList() relies on when it casts the
// content.
SwipeRow *PersonListScreen::makeRow(const QString &key)
{
    auto *row = new SwipeRow(new TimelineTile, _listHost);
    row->setObjectName(QStringLiteral("personRow"));
    row->addAction(kEditAction, icons::Icon::Edit, QStringLiteral("修改"), pal::primary);
    row->addAction(kDeleteAction, icons::Icon::Delete, QStringLiteral("删除"), pal::error);
    row->setGroup(_swipeGroup);
    // A row is kept across rebuilds; it acts on the person it shows now.
    connect(row, &SwipeRow::activated, this, [this, key] { openPerson(key); });
    connect(row, &SwipeRow::actionTriggered, this, [this, key](const QString &action) {
        // The person may have left the list since the row was made; the action is then dropped.
        const auto it = _shown.constFind(key);
        if (it == _shown.constEnd())
            return;
        // Copied out of `_shown`, as the action may lead to an update that replaces that hash.
        const Person person = *it;
        if (action == kEditAction) {
            _openPersonDetail(person);
        } else if (action == kDeleteAction) {
            startDetached([guard = QPointer<PersonListScreen>(this), person]() -> QCoro::Task<void> {
                if (guard)
                    co_await guard->_deletePerson(person);
            }, QStringLiteral("PersonListScreen.delete"));
        }
    });
    return row;
}

// Brings the widgets in line with the store: section headers are made anew, while rows are matched
// by key and reused, so a person still on show keeps the same row widget.
void PersonListScreen::updateList()
{
    const PersonProvider &store = _stores.persons();
    const double scale = ui::fontScale(this);
    // Remembered so that resizeEvent() can tell whether the fonts need setting again.
    _appliedScale = scale;
    _groups = groupPersons(store.persons());

    // The layout is made anew; rows of people still shown are kept.
    delete _list;
    // A widget can have only one layout, so the old one has to be deleted first. Deleting it
    // leaves the rows alone, as they belong to `_listHost`.
    _list = new QVBoxLayout(_listHost);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(0);
    for (QWidget *section : std::as_const(_sections)) {
        // Hidden at once because deletion waits for the event loop, and the old headers would
        // otherwise be seen along with the new ones.
        section->hide();
        section->deleteLater();
    }
    _sections.clear();

    QHash<QString, SwipeRow *> rows;
    QHash<QString, Person> shown;
    int unnamed = 0;
    for (const Group &group : std::as_const(_groups)) {
        auto *section = new TimelineSection(group.label, int(group.people.size()), QColor::fromRgba(group.color),
                                            scale, _listHost);
        _sections << section;
        _list->addWidget(section);
        // A child added to a parent that is already visible starts out hidden, so it is shown
        // explicitly.
        section->show();
        for (const Person &person : group.people) {
            // By id; a record without one (or a repeated id) gets a key of its own.
            QString key = person.id();
            // If two people share the id 7, the first gets the key "7" and the second "#0". The
            // numbers restart with each update, so such a key can stand for another person the
            // next time; setPerson() and `_shown` are renewed together to match.
            if (key.isEmpty() || shown.contains(key))
                key = QStringLiteral("#%1").arg(unnamed++);
            // Taking a row out of the old hash marks it as used: what is left in `_rows` after the
            // loop is exactly the rows to drop.
            SwipeRow *row = _rows.take(key);
            if (!row)
                row = makeRow(key);
            rows.insert(key, row);
            shown.insert(key, person);
            static_cast<TimelineTile *>(row->content())->setPerson(person, relationCountOf(person), scale);
            _list->addWidget(row);
            row->show();
        }
    }
    // Rows of people no longer shown go; later, as one may be sending its signal.
    for (SwipeRow *gone : std::as_const(_rows)) {
        gone->hide();
        gone->deleteLater();
    }
    // Only now, as the loop above still needs the old hash. Both are replaced together to keep
    // their keys equal.
    _rows = std::move(rows);
    _shown = std::move(shown);

    _footer->setVisible(store.hasMore());
    // The 16 pixels on each side are there only while the spinner shows; otherwise the footer
    // takes up no room of its own.
    _footer->layout()->setContentsMargins(QMargins() + (store.isLoadingMore() ? 16 : 0));
    _footerSpinner->setVisible(store.isLoadingMore());
    _list->addWidget(_footer);
    // Takes the spare height, so a short list stays at the top instead of spreading out.
    _list->addStretch(1);
}

void PersonListScreen::applyPadding()
{
    const int pad = ui::padding(this);
    layout()->setContentsMargins(pad, pad, pad, pad);
    // Found by the object name that _buildHeader() gives it, so the two strings have to stay the
    // same.
    auto *title = findChild<QLabel *>(QStringLiteral("personListTitle"));
    QFont font = theme::font(22, QFont::Bold, ui::fontScale(this));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    title->setFont(font);
}

void PersonListScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Repeated on each show, as the padding and font scale worked out in the constructor may not
    // fit the window the page ended up in.
    applyPadding();
    if (_started)
        return;
    // Set before the timer is started, so showing the page again neither loads a second time nor
    // connects the search signals twice.
    _started = true;
    // After the first frame: the first load, then the live search.
    QTimer::singleShot(0, this, [this] {
        _loadPersons();
        _startSearchListener();
    });
}

void PersonListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyPadding();
    // The rows' fonts follow the window width.
    if (ui::fontScale(this) != _appliedScale)
        updateList();
}

void PersonListScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), pal::page.color());
}
