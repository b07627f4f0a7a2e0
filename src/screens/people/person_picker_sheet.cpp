/*
 * Runs the picker sheet: a search field above one painted list, with a box for the empty case. A
 * change of the text redraws at once and restarts a timer; when that runs out, _runSearch asks the
 * server, and its answer takes the place of the local matches. A tap or the confirm button looks
 * up the records, passes them to the callback and finishes with the ids. What is on screen comes
 * from rebuild, so a change to _selected, _searching or _remoteResults shows only once it has run.
 */
#include "screens/people/person_picker_sheet.h"

#include "providers/person_provider.h"
#include "screens/people/people_styles.h"
#include "screens/people/person_picker.h"
#include "screens/people/person_picker_delegate.h"
#include "services/request_scope.h"
#include "utils/detached_task.h"
#include "widgets/progress_spinner.h"
#include "widgets/search_field.h"
#include "widgets/swipe_list_view.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

const theme::PersonPickerSheetStyle &kSt = st::personPickerSheet;

}  // namespace

PersonPickerSheet::PersonPickerSheet(QWidget *context, PersonProvider &persons, QList<Person> candidates,
                                     const QStringList &initialSelected, bool multi, const QString &title,
                                     bool canSearch, bool allowNone, Chosen onChosen)
    : BottomSheet(context, title),
      _persons(persons),
      _candidates(std::move(candidates)),
      _multi(multi),
      _canSearch(canSearch),
      _allowNone(allowNone),
      _onChosen(std::move(onChosen))
{
    using namespace theme;
    setObjectName(QStringLiteral("personPickerSheet"));
    setFullHeight(true);
    // Repeated ids are dropped and the first place is kept: a, b, a becomes a, b. The order
    // matters because _commit returns the list as it stands.
    for (const QString &id : initialSelected)
        if (!_selected.contains(id))
            _selected.append(id);

    setHeaderTrailing(_makeHeaderButton());
    fixedArea()->addWidget(_buildSearchRow());
    fixedArea()->addSpacing(metrics::space8);

    // Single shot, so one pause in typing leads to one search instead of a search at each
    // interval.
    _debounce.setSingleShot(true);
    connect(&_debounce, &AppTimer::timeout, this,
            [this] { startDetached([this] { return _runSearch(); }, QStringLiteral("person search")); });
    // This must follow _buildSearchRow, which creates _query.
    connect(_query, &QLineEdit::textChanged, this, [this] { _onQueryChanged(); });

    _buildList();
    _buildEmpty();
    content()->addStretch(0);
    // Comes last because rebuild uses the spinner, the list, the model and the empty box without
    // checking that they exist.
    rebuild();
}

PersonPickerSheet::~PersonPickerSheet()
{
    // Keeps a pending timeout from starting a search on a sheet that is being taken down.
    _debounce.stop();
}

// 确定 for several people, a close button for one.
QWidget *PersonPickerSheet::_makeHeaderButton()
{
    using namespace theme;
    if (_multi) {
        auto *confirm = new QPushButton(icons::icon(icons::Icon::Check, palette::primary), QStringLiteral("确定"));
        confirm->setObjectName(QStringLiteral("confirmButton"));
        setButtonVariant(confirm, ButtonVariant::Text);
        connect(confirm, &QPushButton::clicked, this, [this] { _commit(); });
        return confirm;
    }
    // With one person a tap on a row already finishes the sheet, so the header needs no confirm
    // button, just a way out.
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("closeButton"));
    close->setIcon(icons::icon(icons::Icon::Close, palette::textSecondary));
    close->setProperty("variant", QStringLiteral("icon"));
    close->setToolTip(QStringLiteral("关闭"));
    connect(close, &QToolButton::clicked, this, [this] { dismiss(); });
    return close;
}

QWidget *PersonPickerSheet::_buildSearchRow()
{
    using namespace theme;
    _query = new SearchField(QStringLiteral("搜索姓名 / 公司 / 职位 / 电话"));
    _query->setObjectName(QStringLiteral("personSearch"));
    auto *searchRow = new QWidget;
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(metrics::space8);
    searchLayout->addWidget(_query, 1);
    _spinner = new ProgressSpinner(kSt.searchSpinner, kSt.spinnerStroke, palette::primary, searchRow);
    _spinner->setObjectName(QStringLiteral("searchSpinner"));
    _spinner->hide();
    searchLayout->addWidget(_spinner);
    return searchRow;
}

// One painted list for every candidate; it fills the sheet's full-height content.
void PersonPickerSheet::_buildList()
{
    _list = new SwipeListView(contentWidget());
    _list->setObjectName(QStringLiteral("personList"));
    _model = new PersonPickerModel(this);  // outlives the view and its delegate
    _list->setItemDelegate(new PersonPickerDelegate(_list, *_model));
    _list->setModel(_model);
    _list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The sheet grows with its rows up to its cap, as it did with a widget per row.
    _list->setFitToContents(true);
    connect(_list, &SwipeListView::rowActivated, this, [this](const QModelIndex &index) {
        if (!index.isValid() || index.row() >= _model->rowCount())
            return;
        // A copy, since _select may call rebuild, which replaces the model's rows while the id is
        // still being passed around.
        const PersonPickerRow row = _model->rowAt(index.row());
        if (row.kind == PersonPickerRow::Kind::None)
            finish(QString(QLatin1String("")));
        else
            _select(row.id);
    });
    content()->addWidget(_list, 1);
}

void PersonPickerSheet::_buildEmpty()
{
    using namespace theme;
    _empty = new QWidget(contentWidget());
    _empty->setObjectName(QStringLiteral("emptyEntry"));
    auto *emptyLayout = new QVBoxLayout(_empty);
    emptyLayout->setContentsMargins(0, metrics::space32, 0, metrics::space32);
    _emptySpinner = new ProgressSpinner(kSt.emptySpinner, kSt.spinnerStroke, palette::primary, _empty);
    emptyLayout->addWidget(_emptySpinner, 0, Qt::AlignCenter);
    _emptyLabel = new QLabel(QStringLiteral("无匹配联系人"), _empty);
    _emptyLabel->setTextFormat(Qt::PlainText);
    _emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
    theme::setTextColor(_emptyLabel, palette::textSecondary);
    emptyLayout->addWidget(_emptyLabel, 0, Qt::AlignCenter);
    content()->addWidget(_empty);
}

// Restarts the wait at each change. With a pause of 300 ms, a second letter typed 100 ms after the
// first means one search, 400 ms after the first letter.
void PersonPickerSheet::_onQueryChanged()
{
    const QString q = _query->text().trimmed();
    _debounce.stop();
    if (q.isEmpty() || !_canSearch) {
        // Dropping the server's matches lets _filtered go back to the candidates.
        _remoteResults.reset();
        _searching = false;
        rebuild();
        return;
    }
    // Set before the wait and not when the request goes out, so the spinner covers the pause as
    // well and an empty list does not yet read as "无匹配联系人".
    _searching = true;
    rebuild();
    _debounce.start(PersonPicker::debounceMs);
}

// Asks the server for the text as it is when the timer fires. Its results are applied only if the
// sheet still exists and no later search has started.
QCoro::Task<void> PersonPickerSheet::_runSearch()
{
    // Taken before the wait, because the sheet can be destroyed during it; after the co_await no
    // member may be touched until self has been checked.
    QPointer<PersonPickerSheet> self(this);
    // Numbers the searches. If search 4 answers after search 5 has started, its 4 no longer equals
    // _searchSeq and the answer is dropped.
    const quint64 seq = ++_searchSeq;
    const QString q = _query->text().trimmed();
    QList<Person> found;
    try {
        auto search = RequestScope::call(this, [&] { return _persons.findPersons(q); });
        found = co_await std::move(search);
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("PersonPicker: search failed: ") + QString::fromUtf8(e.what());
        // A failure counts only for the newest search; an older one must not hide the spinner
        // while a newer one is waiting. No results are stored, so the rows stay as _filtered gives
        // them.
        if (self && seq == _searchSeq) {
            _searching = false;
            rebuild();
        }
        co_return;
    }
    if (!self || seq != _searchSeq)
        co_return;  // overtaken by a newer search, or the sheet is gone
    _remoteResults = found;
    _searching = false;
    rebuild();
}

// Expects q in lower case, as _filtered passes it, and looks for it anywhere in the four texts.
bool PersonPickerSheet::_matchesLocal(const Person &p, const QString &q)
{
    for (const QString &text : {p.name(), p.company(), p.title(), p.phone()})
        if (text.toLower().contains(q))
            return true;
    return false;
}

QList<Person> PersonPickerSheet::_filtered() const
{
    const QString q = _query->text().trimmed().toLower();
    if (q.isEmpty())
        return _candidates;
    // An empty answer from the server is an answer too: the optional is set, so no local matches
    // are shown in its place.
    if (_remoteResults)
        return *_remoteResults;
    QList<Person> rows;
    for (const Person &person : _candidates)
        if (_matchesLocal(person, q))
            rows.append(person);
    return rows;
}

std::optional<Person> PersonPickerSheet::_personById(const QString &id) const
{
    // The server's matches are looked at first, since a person found there need not be among the
    // candidates.
    if (_remoteResults)
        for (const Person &person : *_remoteResults)
            if (person.id() == id)
                return person;
    for (const Person &person : _candidates)
        if (person.id() == id)
            return person;
    return std::nullopt;
}

// With several people a tap toggles the id and the sheet stays open; a newly ticked id goes to the
// end. With one person the record is handed over first, and then the sheet finishes.
void PersonPickerSheet::_select(const QString &id)
{
    if (_multi) {
        if (_selected.contains(id))
            _selected.removeAll(id);
        else
            _selected.append(id);
        rebuild();
        return;
    }
    if (const auto person = _personById(id))
        _onChosen({*person});
    finish(id);
}

// Records are gathered in the order of ticking, and ids without a record are passed over here. The
// result still carries all the ticked ids, so a pre-ticked person outside the candidates stays
// chosen.
void PersonPickerSheet::_commit()
{
    QList<Person> found;
    for (const QString &id : _selected)
        if (const auto person = _personById(id))
            found.append(*person);
    if (!found.isEmpty())
        _onChosen(found);
    finish(QStringList(_selected));
}

PersonPickerRow PersonPickerSheet::_rowOf(const Person &person, const QString &key) const
{
    PersonPickerRow row;
    row.key = key;
    row.id = person.id();
    row.kind = _multi ? PersonPickerRow::Kind::Check : PersonPickerRow::Kind::Avatar;
    row.title = person.name();
    QStringList parts;
    for (const QString &t : {person.company(), person.title()})
        if (!t.isEmpty())
            parts << t;
    // Company and title give "A · B", just one of them gives no dot, and neither gives an empty
    // subtitle, which the delegate draws as a one-line row.
    row.subtitle = parts.join(QStringLiteral(" · "));
    row.selected = _selected.contains(row.id);
    return row;
}

void PersonPickerSheet::rebuild()
{
    _spinner->setVisible(_searching);
    QList<PersonPickerRow> rows;
    if (!_multi && _allowNone) {
        PersonPickerRow none;
        none.key = QStringLiteral("none");
        none.kind = PersonPickerRow::Kind::None;
        none.title = QStringLiteral("不关联");
        // An empty selection means nobody is linked yet, so this row is then the chosen one.
        none.selected = _selected.isEmpty();
        rows.append(none);
    }
    const QList<Person> people = _filtered();
    QSet<QString> keys;
    int unkeyed = 0;
    for (const Person &person : people) {
        // By id; a record without one (or a repeated id) gets a key of its own.
        QString key = QStringLiteral("id:") + person.id();
        // The prefix "id:" is 3 characters long, so a size of 3 means an empty id. Records with
        // the ids 7, 7 and none get the keys id:7, #0 and #1.
        if (key.size() == 3 || keys.contains(key))
            key = QStringLiteral("#%1").arg(unkeyed++);
        keys.insert(key);
        rows.append(_rowOf(person, key));
    }
    _model->setRows(std::move(rows));
    _list->setVisible(_model->rowCount() > 0);
    content()->setStretchFactor(_list, _list->isVisible() ? 1 : 0);
    // Asks about the people and not the rows: the "不关联" row keeps the list visible even when
    // nobody matches, and the message then stands along with it.
    _empty->setVisible(people.isEmpty());
    _emptySpinner->setVisible(_searching);
    _emptyLabel->setVisible(!_searching);
}
