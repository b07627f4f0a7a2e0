/*
 * Offers a list of people to tap, rebuilt from scratch whenever its inputs change. Typing filters
 * the given candidates at once and restarts a pause timer; when that fires, a coroutine asks the
 * provider, and its answer replaces the candidates until the next change of the text. Typing,
 * answers and taps end in _refill, which draws from the query text, _found, _chosenId and
 * _searching, so these have to be set before it runs. A sequence number ties an answer to the
 * query it was asked for.
 */
#include "screens/people/path_target_chooser.h"

#include "models/person_visuals.h"
#include "providers/person_provider.h"
#include "screens/people/people_styles.h"
#include "screens/people/person_choice_delegate.h"
#include "services/request_scope.h"
#include "utils/detached_task.h"
#include "widgets/icon_view.h"
#include "widgets/progress_spinner.h"
#include "widgets/scroll_column.h"
#include "widgets/search_field.h"
#include "widgets/text_label.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/tinted_box.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

#include <functional>

using namespace theme;
using icons::Icon;

namespace {

const theme::PersonPathScreenStyle &kSt = st::personPathScreen;

// One candidate: avatar, name (bold when chosen), company and phone, check.
class CandidateRow : public QWidget {
public:
    CandidateRow(const Person &person, bool selected, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), _onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("candidateRow"));
        setProperty("personId", person.id());
        setProperty("selected", selected);
        setCursor(Qt::PointingHandCursor);
        const QString name = person.name().isEmpty() ? QStringLiteral("?") : person.name();
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(metrics::space8, metrics::space8, metrics::space8, metrics::space8);
        line->setSpacing(metrics::space12);
        line->addWidget(new LetterDisc(initialsOf(name), kSt.choiceDisc, palette::primary.withOpacity(0.12),
                                       kSt.choiceInitials.color, theme::font(kSt.choiceInitials), this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(
            textLabel(name, theme::font(kSt.choiceName, selected ? QFont::Bold : QFont::Normal), palette::text, this));
        // Two people of one name read apart, as in the add-relation list.
        const QString detail = PersonChoiceDelegate::detailOf(person);
        if (!detail.isEmpty()) {
            QLabel *detailLabel = textLabel(detail, kSt.choiceDetail, this);
            detailLabel->setObjectName(QStringLiteral("candidateDetail"));
            texts->addWidget(detailLabel);
        }
        line->addLayout(texts, 1);
        if (selected)
            line->addWidget(
                new IconView(icons::glyph(Icon::CheckCircle), kSt.choiceTick, palette::primary.color(), this));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *) override
    {
        // The tap makes _refill hide this row and schedule its deletion, so it runs from the event
        // loop, after this handler has returned. The timer holds its own copy of the callback and,
        // with the row as its context, does not fire once the row is gone.
        QTimer::singleShot(0, this, [tap = _onTap] { tap(); });
    }

private:
    std::function<void()> _onTap;
};

// A case-insensitive substring test: "li" matches "Alice". An empty query lets everyone through,
// which gives the unfiltered list.
bool matchesQuery(const Person &person, const QString &query)
{
    return query.isEmpty() || person.name().contains(query, Qt::CaseInsensitive)
        || person.company().contains(query, Qt::CaseInsensitive);
}

}  // namespace

// Order matters: _refill reads the search field's text and fills the widgets made by _buildList,
// so both must exist before the first refill.
PathTargetChooser::PathTargetChooser(PersonProvider &persons, QList<Person> candidates, QString startId,
                                     std::optional<QString> chosenId, bool canSearch, QWidget *parent)
    : QWidget(parent),
      _persons(persons),
      _candidates(std::move(candidates)),
      _startId(std::move(startId)),
      _chosenId(std::move(chosenId)),
      _canSearch(canSearch)
{
    setFixedWidth(kSt.chooserWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics::space12);
    _search = new SearchField(QStringLiteral("搜索姓名..."), SearchField::Clear::None, this);
    _search->setObjectName(QStringLiteral("targetSearch"));
    column->addWidget(_search);
    _buildList();
    _pause.setSingleShot(true);
    connect(&_pause, &AppTimer::timeout, this,
            [this] { startDetached([this] { return _runSearch(); }, QStringLiteral("path: target search")); });
    connect(_search, &QLineEdit::textChanged, this, &PathTargetChooser::_onQueryChanged);
    _refill();
}

// The rows get a layout of their own, so _refill can empty it without touching the spinner, the
// empty label and the stretch below them. The constructor's column must already be installed, as
// layout() returns it.
void PathTargetChooser::_buildList()
{
    auto *scroll = new ScrollColumn({}, this);
    scroll->setFixedHeight(kSt.chooserListHeight);
    layout()->addWidget(scroll);
    _list = scroll->content();
    QVBoxLayout *outer = scroll->column();
    _rows = new QVBoxLayout;
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    outer->addLayout(_rows);
    _spinner = new ProgressSpinner(kSt.choiceSpinner, kSt.choiceSpinnerStroke, palette::primary, _list);
    _spinner->setObjectName(QStringLiteral("targetSearching"));
    outer->addWidget(_spinner, 0, Qt::AlignHCenter);
    _empty = textLabel(QStringLiteral("无匹配联系人"), kSt.choiceEmpty, _list);
    _empty->setObjectName(QStringLiteral("targetEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    outer->addWidget(_empty);
    outer->addStretch(1);
}

void PathTargetChooser::_onQueryChanged()
{
    _pause.stop();
    ++_searchSeq;  // an answer still on its way is for another query
    // Without an answer _shown falls back to filtering the candidates, so the list reacts before
    // any request is sent.
    _found.reset();
    // Set when typing starts, not when the request leaves, so the empty label does not flash up
    // during the pause. A query of spaces only counts as none.
    _searching = _canSearch && !_search->text().trimmed().isEmpty();
    if (_searching)
        _pause.start(searchPauseMs);
    _refill();
}

QCoro::Task<void> PathTargetChooser::_runSearch()
{
    QPointer<PathTargetChooser> self(this);
    // If this run takes number 2 and a keystroke then raises the counter to 3, the answer arrives
    // with 2 and is dropped.
    const quint64 seq = ++_searchSeq;
    const QString query = _search->text().trimmed();
    QList<Person> found;
    try {
        // The lambda refers to the local query, which lives in the coroutine's frame and so
        // outlasts the suspension.
        auto search = RequestScope::call(this, [&] { return _persons.findPersons(query); });
        found = co_await std::move(search);
    } catch (const std::exception &e) {
        // The search says nothing found; the typed filter stands.
        qInfo().noquote() << "PersonPathScreen: target search failed:" << e.what();
    }
    // The widget may have been destroyed during the wait, so self is tested first; reading
    // _searchSeq would otherwise touch a dead object.
    if (!self || seq != _searchSeq)
        co_return;
    _found = std::move(found);
    _searching = false;
    _refill();
}

// Applies to candidates and search answers alike, so neither the start person nor an inactive one
// gets in through a search.
bool PathTargetChooser::_offered(const Person &person) const
{
    return person.id() != _startId && person.isActive();
}

// Once _found is set it replaces the candidates, even when it is empty; the two lists are not
// merged. Source order is kept.
QList<Person> PathTargetChooser::_shown() const
{
    const QString query = _search->text().trimmed();
    QList<Person> out;
    for (const Person &person : _found.value_or(_candidates)) {
        // The server's matches stand as found: it also searches fields the list does not show.
        if (_offered(person) && (_found || matchesQuery(person, query)))
            out.append(person);
    }
    return out;
}

// Computed by the same filter that _refill draws from, not read back from the row widgets.
QStringList PathTargetChooser::shownIds() const
{
    QStringList ids;
    for (const Person &person : _shown())
        ids << person.id();
    return ids;
}

// Rebuilt on every choice, every keystroke and every answer.
void PathTargetChooser::_refill()
{
    // takeAt hands over the layout item but not its widget, so each is disposed of separately.
    while (QLayoutItem *item = _rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater leaves the widget alive until the event loop runs; hiding it keeps the
            // old row from showing among the new ones.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QList<Person> people = _shown();
    for (qsizetype i = 0; i < people.size(); ++i) {
        if (i > 0) {
            auto *divider = new QFrame(_list);
            divider->setFixedHeight(metrics::hairline);
            theme::setRole(divider, theme::Role::Divider);
            _rows->addWidget(divider);
        }
        const QString id = people[i].id();
        _rows->addWidget(new CandidateRow(
            people[i], _chosenId == id,
            [this, id, person = people[i]] {
            // Both fields change before the signal, so a slot connected to chose already reads the
            // new chosenId() and chosen().
            _chosenId = id;
            _chosen = person;
            _refill();
            Q_EMIT chose(id);
            },
            _list));
    }
    // With no rows, a running search shows the spinner and a finished query the empty label. An
    // empty list without a query shows neither, and while local matches are listed the spinner
    // stays hidden.
    const bool asked = !_search->text().trimmed().isEmpty();
    _spinner->setVisible(people.isEmpty() && _searching);
    _empty->setVisible(people.isEmpty() && asked && !_searching);
}
