/*
 * Shows the signed-in user's contacts as one card per relation type under a disc for the user.
 * loadData() fetches the people, groupPeople() sorts them into _groups, and showState() builds the
 * page that fits the current members: spinner, error, empty view or map. _isLoading, _error and
 * _groups are the whole input of showState(), so they must be set before it is called. Tapping a
 * contact goes to the openEditor callback, and the call button goes to PhoneDialer.
 */
#include "screens/people/my_network_mind_map_screen.h"

#include "config/ui_config.h"
#include "models/person_visuals.h"
#include "models/relation_types.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/relation_type_store.h"
#include "screens/people/people_styles.h"
#include "screens/people/phone_dialer.h"
#include "screens/people/relation_type_glyph.h"
#include "services/request_scope.h"
#include "utils/app_error.h"
#include "utils/detached_task.h"
#include "widgets/empty_state.h"
#include "widgets/icon_view.h"
#include "widgets/scroll_column.h"
#include "widgets/state_pages.h"
#include "widgets/text_label.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"
#include "widgets/tinted_box.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace theme;
using icons::Icon;

namespace {

const theme::MyNetworkMindMapScreenStyle &kSt = st::myNetworkMindMapScreen;

// Both the heading for people without a relation type and the key by which buildMindMap()
// recognises that group, so the two uses must stay the same string.
const QString kUnsorted = QStringLiteral("未分类");

// The user's disc at the top of the overview.
class MeDisc : public QWidget {
public:
    // The disc itself is painted in paintEvent(); the icon and text are child widgets centred
    // between two stretches. The shadow effect works on the rendered widget, so it follows the
    // round shape instead of the square bounds.
    explicit MeDisc(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("meDisc"));
        setFixedSize(kSt.meDisc, kSt.meDisc);
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(palette::primary.withOpacity(0.3));
        shadow->setOffset(kSt.meShadowOffset);
        shadow->setBlurRadius(kSt.meShadowBlur);
        setGraphicsEffect(shadow);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addStretch(1);
        column->addWidget(new IconView(icons::glyph(Icon::Person), kSt.meIcon, palette::onPrimary.color(), this), 0,
                          Qt::AlignHCenter);
        column->addWidget(textLabel(QStringLiteral("我"), kSt.meText, this), 0, Qt::AlignHCenter);
        column->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette::primary.color());
        p.drawEllipse(rect());
    }
};

}  // namespace

// Only puts up a first page; the request is made later, through startLoads().
MyNetworkMindMapScreen::MyNetworkMindMapScreen(AppStores &stores, QWidget *parent)
    : StatedPage(QStringLiteral("我的人脉网络"), BodyWidth::Full, parent), _stores(stores)
{
    setObjectName(QStringLiteral("myNetworkMindMapScreen"));
    showState();
}

void MyNetworkMindMapScreen::startLoads()
{
    startDetached([this] { return loadData(); }, QStringLiteral("network overview: load"));
}

// Works in two passes: people are first collected into groups in the order their types appear,
// then the groups are reordered with the presets first and other types after them in order of
// appearance. With presets A, B and people of types X, B, A, B the result is A (1), B (2), X (1).
// Presets without people produce no group, and people keep their incoming order inside a group.
QList<MyNetworkMindMapScreen::Group> MyNetworkMindMapScreen::groupPeople(const QList<Person> &people)
{
    QList<Group> seen;
    for (const Person &person : people) {
        QString name = person.myRelationType();
        // An empty type is renamed before the search, so these people share a group with anyone
        // whose type is literally this word.
        if (name.isEmpty())
            name = kUnsorted;
        auto it = std::find_if(seen.begin(), seen.end(), [&](const Group &g) { return g.first == name; });
        if (it == seen.end())
            seen.append({name, {person}});
        else
            it->second.append(person);
    }
    QList<Group> ordered;
    // The fixed nine, whatever the user's edited list holds.
    for (const QString &preset : RelationTypeStore::defaults()) {
        for (const Group &g : seen) {
            if (g.first == preset)
                ordered.append(g);
        }
    }
    for (const Group &g : seen) {
        if (!RelationTypeStore::defaults().contains(g.first))
            ordered.append(g);
    }
    return ordered;
}

QCoro::Task<void> MyNetworkMindMapScreen::loadData()
{
    // The page can be destroyed while the request is pending. After the co_await, on success and
    // on failure alike, this pointer is checked before any member is touched.
    QPointer<MyNetworkMindMapScreen> self(this);
    // Being signed out ends in the error view, and loaded() is still emitted, so a listener is
    // told about this outcome as well.
    if (!_stores.auth().isSignedIn()) {
        _isLoading = false;
        _error = QStringLiteral("未登录");
        showState();
        Q_EMIT loaded();
        co_return;
    }
    _isLoading = true;
    // A leftover error would win over the new groups in showState(), so a retry has to clear it
    // first.
    _error.reset();
    showState();
    try {
        // One request is made, and the groups and their counts cover just the people it returns.
        auto read =
            RequestScope::call(this, [this] { return _stores.persons().fetchPersons(PersonProvider::kPageSize); });
        const QList<Person> people = co_await std::move(read);
        if (!self)
            co_return;
        _groups = groupPeople(people);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // _groups keeps its earlier content after a failure, but the error view is shown because
        // showState() tests _error first.
        _error = QStringLiteral("加载失败: ") + AppError::from(e);
    }
    _isLoading = false;
    showState();
    Q_EMIT loaded();
}

// Builds a new page on each call and hands it to showPage(). The order of the tests matters:
// loading hides an old error or old groups, and an error hides groups from an earlier load.
void MyNetworkMindMapScreen::showState()
{
    QWidget *next = nullptr;
    if (_isLoading) {
        next = StatePages::spinner(body());
        next->setObjectName(QStringLiteral("overviewLoading"));
    } else if (_error) {
        // Retrying runs the same loadData(), so it goes through the spinner again and ends in
        // whichever state the new request gives.
        next = new EmptyState(
            icons::glyph(Icon::ErrorOutline), *_error, QString(), QStringLiteral("重试"),
            [this] { startDetached([this] { return loadData(); }, QStringLiteral("network overview: retry")); },
            body());
        next->setObjectName(QStringLiteral("overviewErrorView"));
    } else if (_groups.isEmpty()) {
        next = new EmptyState(icons::glyph(Icon::People), QStringLiteral("暂无人脉数据"), QString(), QString(), {},
                              body());
        next->setObjectName(QStringLiteral("overviewEmptyView"));
        // There is nothing to do from the empty view, so its button is hidden if it has one. The
        // cast holds because next was created as an EmptyState just above.
        if (auto *button = static_cast<EmptyState *>(next)->actionButton())
            button->hide();
    } else {
        next = buildMindMap();
    }
    showPage(next);
}

QWidget *MyNetworkMindMapScreen::buildMindMap()
{
    auto *scroll = new ScrollColumn({}, body(), st::paddedScrollColumn);
    scroll->setObjectName(QStringLiteral("overviewMap"));
    QWidget *content = scroll->content();
    QVBoxLayout *column = scroll->column();
    column->addWidget(new MeDisc(content), 0, Qt::AlignHCenter);
    column->addSpacing(metrics::space24);
    const QColor grey = palette::textHint.color();
    for (const Group &group : _groups) {
        const bool unsorted = group.first == kUnsorted;
        // The unsorted group is grey without a lookup. For other names the same grey is passed
        // along as the fallback colour.
        const QColor color = unsorted ? grey : QColor::fromRgba(relationTypeColor(group.first, grey.rgba()));
        const QIcon icon = unsorted ? icons::glyph(Icon::Person) : relationTypeGlyph(group.first);
        column->addWidget(buildTypeGroup(group.first, group.second, color, icon));
        column->addSpacing(metrics::space16);
    }
    // The stretch takes the spare height, which keeps the cards together at the top when there are
    // few of them.
    column->addStretch(1);
    return scroll;
}

// Builds one card: a tinted head with icon, name and number of people, then a row per person. The
// head, the badge and the contact discs are tints of the one group colour at different opacities,
// so a new colour needs changing only in the caller.
QWidget *MyNetworkMindMapScreen::buildTypeGroup(const QString &name, const QList<Person> &people, const QColor &color,
                                                const QIcon &icon)
{
    auto *card =
        new TintedBox(palette::surface.color(), palette::divider.color(), metrics::radiusMedium, kSt.groupBorder);
    card->setObjectName(QStringLiteral("groupCard"));
    card->setProperty("group", name);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    card->row()->addLayout(column);

    auto *head = new TintedBox(atAlpha(color, 0.1), Qt::transparent, metrics::radiusMedium, kSt.groupHeadPadding, card);
    // The contact rows follow directly below the head, so its lower edge stays square.
    head->setTopCornersOnly(true);
    head->row()->setSpacing(metrics::space8);
    head->row()->addWidget(new IconView(icon, kSt.groupIcon, color, head));
    // The scale comes from the window width at the moment the card is built, and is applied to the
    // group name.
    const qreal scale = UiConfig::fontScale(window() ? window()->width() : 0);
    head->row()->addWidget(textLabel(name, theme::font(kSt.groupName, scale), color, head));
    auto *badge = new TintedBox(atAlpha(color, 0.2), Qt::transparent, kSt.badgeRadius, kSt.badgePadding, head);
    auto *count = textLabel(QString::number(people.size()), theme::font(kSt.badge), color, badge);
    count->setObjectName(QStringLiteral("groupCount"));
    badge->row()->addWidget(count);
    head->row()->addWidget(badge);
    head->row()->addStretch(1);
    column->addWidget(head);
    for (const Person &person : people)
        column->addWidget(buildContactItem(person, color));
    return card;
}

// Builds one contact row. A missing name is shown as a question mark, which also goes into the
// "name" property.
QWidget *MyNetworkMindMapScreen::buildContactItem(const Person &record, const QColor &color)
{
    const QString name = record.name().isEmpty() ? QStringLiteral("?") : record.name();
    const QString company = record.company();
    const QString phone = record.phone();
    auto *row = new TintedBox(Qt::transparent, Qt::transparent, 0, kSt.contactPadding);
    row->setObjectName(QStringLiteral("contactItem"));
    row->setTopRule(atAlpha(palette::textHint.color(), 0.2), theme::metrics::hairline / 2.0);
    row->setProperty("name", name);
    QHBoxLayout *line = row->row();
    line->setSpacing(0);
    line->addWidget(new LetterDisc(name.isEmpty() ? QStringLiteral("?") : initialsOf(name), kSt.contactDisc,
                                   atAlpha(color, 0.15), color, theme::font(kSt.contactInitials), row));
    line->addSpacing(metrics::space12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(textLabel(name, kSt.contactName, row));
    if (!company.isEmpty() || !phone.isEmpty()) {
        // The company takes precedence over the phone number: with both, the line shows the
        // company and the number is reachable through the call button; with only a number, the
        // line shows that; with neither, the row has just the name.
        auto *second = textLabel(company.isEmpty() ? phone : company, kSt.contactSecond, row);
        second->setObjectName(QStringLiteral("contactSecondLine"));
        texts->addWidget(second);
    }
    // The stretch factor gives the texts the remaining width, which pushes the call button and
    // chevron to the right edge.
    line->addLayout(texts, 1);
    if (!phone.isEmpty()) {
        auto *call = new QToolButton(row);
        call->setObjectName(QStringLiteral("dialButton"));
        call->setToolTip(QStringLiteral("拨打"));
        call->setIcon(icons::icon(Icon::Call, palette::primary));
        call->setIconSize(QSize(kSt.dialIcon, kSt.dialIcon));
        setButtonVariant(call, ButtonVariant::Icon);
        // The number is captured by value, because record is a reference that need not last as
        // long as the button.
        connect(call, &QToolButton::clicked, this, [this, phone] { dial(phone); });
        line->addWidget(call);
    }
    line->addWidget(new IconView(icons::glyph(Icon::ChevronRight), kSt.chevron, palette::greySoft.color(), row));
    // The action holds its own copy of the person, so it does not depend on _groups, which a later
    // load replaces. openEditor is tested at the time of the tap; while it is unset, tapping does
    // nothing.
    row->setAction([this, person = record] {
        if (openEditor)
            startDetached([this, person] { return openEditor(this, person); },
                          QStringLiteral("network overview: open"));
    });
    return row;
}

void MyNetworkMindMapScreen::dial(const QString &phone)
{
    PhoneDialer::dial(this, phone, dialLauncher);
}
