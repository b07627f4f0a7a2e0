/*
 * Builds a scrolling form for one person, fills it from a record and sends it back as an add or an
 * update. The first show starts detached loads whose results reach the form as they arrive.
 * _filled remembers what the form held after it was last filled and _known which fields the
 * records carried: the first keeps a reload from overwriting typing, the second keeps a save from
 * blanking fields never seen. save() takes a snapshot, awaits the store, then emits saved before
 * closed, which open() relies on. Coroutines that touch the page after an await test a QPointer to
 * it first.
 */
#include "screens/people/person_detail_screen.h"

#include "models/person_contacts.h"
#include "models/relation_types.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/relation_type_store.h"
#include "providers/task_provider.h"
#include "providers/transaction_provider.h"
#include "screens/people/contact_editor.h"
#include "screens/people/people_styles.h"
#include "screens/people/person_relations_panel.h"
#include "screens/people/phone_dialer.h"
#include "screens/people/related_records_card.h"
#include "screens/people/relation_type_field.h"
#include "services/request_scope.h"
#include "utils/app_error.h"
#include "utils/detached_task.h"
#include "utils/signal_or_destroyed.h"
#include "widgets/app_toast.h"
#include "widgets/async_submit_button.h"
#include "widgets/icon_view.h"
#include "widgets/navigator.h"
#include "widgets/page_app_bar.h"
#include "widgets/scroll_column.h"
#include "widgets/tag_editor.h"
#include "widgets/text_form_field.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

const QString kTitleNew = QStringLiteral("新增联系人");
const QString kTitleEdit = QStringLiteral("联系人详情");
const QString kUpdateFailed = QStringLiteral("保存失败，请稍后重试");
// The upper bound of the one fetch that fills _allPersons. A person beyond it has no name in
// personNameById().
constexpr int kAllPersonsPageSize = 500;

// Notes: one line at first, one more for every line typed.
class GrowingNotes : public QPlainTextEdit {
public:
    explicit GrowingNotes(QWidget *parent) : QPlainTextEdit(parent)
    {
        // Tab moves on to the next field instead of putting a tab character into the notes.
        setTabChangesFocus(true);
        // The editor grows to hold its text, so it needs no scroll bar of its own; the page around
        // it scrolls.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(document(), &QTextDocument::contentsChanged, this, [this] { fit(); });
        fit();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The base class goes first so that the text is wrapped to the new width before fit()
        // counts lines. A narrower page can need more lines with no change to the text.
        QPlainTextEdit::resizeEvent(event);
        fit();
    }

private:
    void fit()
    {
        int lines = 0;
        // Counts wrapped lines, not paragraphs: three paragraphs of which one wraps onto a second
        // line give 4. A block that has no laid-out lines yet counts as one.
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            lines += block.layout() && block.layout()->lineCount() > 0 ? block.layout()->lineCount() : 1;
        const int height = std::max(1, lines) * fontMetrics().lineSpacing() + 2 * int(document()->documentMargin())
            + contentsMargins().top() + contentsMargins().bottom() + st::personDetailScreen.notesSlack;
        // setFixedHeight() leads back here through resizeEvent(), so an unchanged height must end
        // the round.
        if (height != this->height())
            setFixedHeight(height);
    }
};

// The person's id; none when it has none or an empty one.
std::optional<QString> knownId(const Person &person)
{
    const QString id = person.id();
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

QString relationTypeOf(const Person &person)
{
    // Blanks count as no relation, but any other value is returned untrimmed, as the record holds
    // it.
    const QString type = person.myRelationType();
    return type.trimmed().isEmpty() ? RelationTypeStore::kNoRelation : type;
}

}  // namespace

PersonDetailScreen::PersonDetailScreen(AppStores &stores, std::optional<Person> person, QWidget *parent)
    : QWidget(parent), _stores(stores), _person(std::move(person)), _myRelationType(RelationTypeStore::kNoRelation)
{
    setObjectName(QStringLiteral("personDetailScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, palette::page.color());
    setPalette(pal);
    // The order matters: _person is already set because buildForm() asks isNew() whether to make
    // the related card, and _fillControllers() writes into the widgets that buildForm() creates.
    buildForm();
    _fillControllers(_person);
}

bool PersonDetailScreen::isNew() const
{
    return !recordId().has_value();
}

std::optional<QString> PersonDetailScreen::recordId() const
{
    if (!_person)
        return std::nullopt;
    return knownId(*_person);
}

QString PersonDetailScreen::title() const
{
    return _bar->title();
}

void PersonDetailScreen::buildForm()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The title follows whether a record was given, while isNew() also looks at the id. A record
    // without an id therefore shows the edit title and is saved by adding.
    _bar = new PageAppBar(_person ? kTitleEdit : kTitleNew, this);
    connect(_bar, &PageAppBar::backRequested, this, &PersonDetailScreen::leave);
    outer->addWidget(_bar);

    ScrollColumn *scroll = buildScroll(outer);
    QWidget *body = scroll->content();
    QVBoxLayout *column = scroll->column();
    buildTextFields(body, column);
    buildNotes(body, column);
    buildLinks(body, column);
    column->addStretch(1);
    outer->addWidget(buildSaveBar());
}

ScrollColumn *PersonDetailScreen::buildScroll(QVBoxLayout *outer)
{
    auto *scroll = new ScrollColumn(ScrollColumn::Narrowed, this, st::formScrollColumn);
    scroll->setObjectName(QStringLiteral("personFormScroll"));
    // The stretch gives all spare height to the scroll area, so the save bar added after it stays
    // at the bottom.
    outer->addWidget(scroll, 1);
    return scroll;
}

// Name, company, job title, "my relation" and value score.
void PersonDetailScreen::buildTextFields(QWidget *body, QVBoxLayout *column)
{
    // Checked only on save; a name of blanks passes and is sent as typed.
    _name = new TextFormField(QStringLiteral("姓名"), icons::Icon::Person, body);
    _name->setObjectName(QStringLiteral("nameField"));
    _name->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return QStringLiteral("请输入姓名");
        return std::nullopt;
    });
    column->addWidget(_name);

    _company = new TextFormField(QStringLiteral("公司"), icons::Icon::Business, body);
    _company->setObjectName(QStringLiteral("companyField"));
    column->addWidget(_company);

    _title = new TextFormField(QStringLiteral("职位"), icons::Icon::Work, body);
    _title->setObjectName(QStringLiteral("titleField"));
    column->addWidget(_title);

    _relation = new RelationTypeField(_stores, body);
    // formValues() and saveInput() read _myRelationType and not the widget, so each choice has to
    // be copied here or it would be missing from the save.
    connect(_relation, &RelationTypeField::changed, this, [this](const QString &name) { _myRelationType = name; });
    column->addWidget(_relation);

    _valueScore = new TextFormField(QStringLiteral("价值评分 (0-100)"), icons::Icon::Star, body);
    _valueScore->setObjectName(QStringLiteral("valueScoreField"));
    // Only a hint for on-screen keyboards; it does not restrict what can be typed. The text
    // becomes a number in saveInput(), through parseValueScore().
    _valueScore->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(_valueScore);
}

void PersonDetailScreen::buildNotes(QWidget *body, QVBoxLayout *column)
{
    using namespace theme;
    auto *notesRow = new QWidget(body);
    auto *notesLine = new QHBoxLayout(notesRow);
    notesLine->setContentsMargins(metrics::space12, 0, 0, 0);
    notesLine->setSpacing(metrics::space12);
    notesLine->addWidget(new IconView(icons::glyph(icons::Icon::Notes), st::personDetailScreen.notesIcon,
                                      palette::textSecondary.color(), notesRow),
                         0, Qt::AlignTop | Qt::AlignHCenter);
    _notes = new GrowingNotes(notesRow);
    _notes->setObjectName(QStringLiteral("notesEdit"));
    _notes->setPlaceholderText(QStringLiteral("备注"));
    _notes->setAccessibleName(QStringLiteral("备注"));
    notesLine->addWidget(_notes, 1);
    column->addWidget(notesRow);
}

// Contact methods, tags, relations and, for a saved person, linked records.
void PersonDetailScreen::buildLinks(QWidget *body, QVBoxLayout *column)
{
    _contacts = new ContactEditor(body);
    connect(_contacts, &ContactEditor::dialRequested, this,
            [this](const QString &value) { PhoneDialer::dial(this, value, dialLauncher); });
    column->addWidget(_contacts);

    _tags = new TagEditor(body);
    column->addWidget(_tags);

    _relationsPanel = new PersonRelationsPanel(_stores, *this, body);
    connect(_relationsPanel, &PersonRelationsPanel::leaveRequested, this, &PersonDetailScreen::leave);
    column->addWidget(_relationsPanel);

    // _related stays null for a new person. loadRelated() may use it unchecked because it returns
    // early when the record has no id, which is the same condition.
    if (!isNew()) {
        _related = new RelatedRecordsCard(body);
        _related->setObjectName(QStringLiteral("relatedCard"));
        column->addWidget(_related);
    }
}

// Fixed under the list.
QWidget *PersonDetailScreen::buildSaveBar()
{
    using namespace theme;
    auto *bottom = new QWidget(this);
    auto *bottomLine = new QVBoxLayout(bottom);
    bottomLine->setContentsMargins(metrics::space16, metrics::space8, metrics::space16, metrics::space16);
    _saveButton = new AsyncSubmitButton(QStringLiteral("保存"), bottom);
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    _saveButton->setMinimumHeight(st::personDetailScreen.saveHeight);
    _saveButton->setOnPressed([this] { return save(); });
    bottomLine->addWidget(_saveButton);
    return bottom;
}

// Puts a record into the form; without one, a default Person supplies the values. This replaces
// whatever the fields hold, so it is for the first fill only, and later copies go through
// applyFresh().
void PersonDetailScreen::_fillControllers(const std::optional<Person> &person)
{
    const Person record = person.value_or(Person());
    _known = record.formFields();
    const Person::FormText text = record.formText();
    _name->setText(text.name);
    _company->setText(text.company);
    _title->setText(text.title);
    _notes->setPlainText(text.notes);
    _tags->setTags(text.tags);
    _valueScore->setText(text.valueScore);
    _contacts->setContacts(record.contactRows());
    _myRelationType = relationTypeOf(record);
    _relation->setValue(_myRelationType);
    // Read back from the widgets rather than taken from the record, so that a field which shows a
    // value in another form than the record's does not look edited later.
    _filled = formValues();
}

PersonDetailScreen::FormValues PersonDetailScreen::formValues() const
{
    return FormValues{
        .name = _name->text(),
        .company = _company->text(),
        .title = _title->text(),
        .notes = _notes->toPlainText(),
        .valueScore = _valueScore->text(),
        .relation = _myRelationType,
        .tags = _tags->tags(),
        .contacts = _contacts->contacts(),
    };
}

// Compares each field with the last snapshot and replaces it only if they are equal. If the form
// was filled with name "Li" and the user has typed "Li Wei", a fresh "Li Na" is ignored for the
// name, while an untouched company still takes the fresh value. Tags and contacts are compared as
// whole lists, so one added tag keeps the user's entire list.
void PersonDetailScreen::applyFresh(const Person &record)
{
    const FormValues before = _filled;
    const FormValues now = formValues();
    // Adds to the known fields and removes none: a field carried by either the first record or the
    // fresh one can afterwards be saved as cleared.
    _known |= record.formFields();
    const Person::FormText text = record.formText();
    if (now.name == before.name)
        _name->setText(text.name);
    if (now.company == before.company)
        _company->setText(text.company);
    if (now.title == before.title)
        _title->setText(text.title);
    if (now.notes == before.notes)
        _notes->setPlainText(text.notes);
    if (now.tags == before.tags)
        _tags->setTags(text.tags);
    if (now.valueScore == before.valueScore)
        _valueScore->setText(text.valueScore);
    if (now.contacts == before.contacts)
        _contacts->setContacts(record.contactRows());
    if (now.relation == before.relation) {
        _myRelationType = relationTypeOf(record);
        _relation->setValue(_myRelationType);
    }
    _filled = formValues();
}

void PersonDetailScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again, and the loads must start just once.
    if (_started)
        return;
    _started = true;
    // After the first frame.
    QTimer::singleShot(0, this, &PersonDetailScreen::startLoads);
}

// The loads are independent, so a slow or failed one does not hold back the others. A new person
// has no id to load by and needs only the people list.
void PersonDetailScreen::startLoads()
{
    startDetached([this] { return loadAllPersons(); }, QStringLiteral("person editor: people"));
    if (isNew())
        return;
    startDetached([this] { return loadFreshPerson(); }, QStringLiteral("person editor: person"));
    startDetached([this] { return loadRelated(); }, QStringLiteral("person editor: related records"));
    // The detached task may run after the page and its child panel are gone, so it holds a guarded
    // pointer and captures no `this`.
    QPointer<PersonRelationsPanel> panel(_relationsPanel);
    startDetached(
        [panel]() -> QCoro::Task<void> {
            if (panel)
                co_await panel->loadRelations();
        },
        QStringLiteral("person editor: relations"));
}

QCoro::Task<void> PersonDetailScreen::loadAllPersons()
{
    QPointer<PersonDetailScreen> self(this);
    if (!_stores.auth().isSignedIn())
        co_return;
    PersonProvider &store = _stores.persons();
    try {
        auto read = RequestScope::call(this, [&] { return store.fetchPersons(kAllPersonsPageSize); });
        const QList<Person> people = co_await std::move(read);
        // The page can be destroyed during the await, so no member may be touched before this
        // test. The same pattern follows the other awaits below.
        if (!self)
            co_return;
        _allPersons = people;
        // Runs after _allPersons is set, so that the panel is rebuilt with the new list at hand.
        _relationsPanel->rebuild();
        store.setAll(people);
    } catch (const std::exception &) {
        // The form works without the list.
    }
}

QCoro::Task<void> PersonDetailScreen::loadFreshPerson()
{
    QPointer<PersonDetailScreen> self(this);
    const std::optional<QString> id = recordId();
    if (!id || !_stores.auth().isSignedIn())
        co_return;
    try {
        auto read = RequestScope::call(this, [&] { return _stores.persons().fetchPerson(*id); });
        const std::optional<Person> fresh = co_await std::move(read);
        // _left matters as well as self: the page may still exist after it has asked to close, and
        // its form should no longer change.
        if (!self || !fresh || _left)
            co_return;
        applyFresh(*fresh);
        _introducedBy = fresh->introducedBy();
        // Relations are loaded once more after the full record has been applied, in addition to
        // the load from startLoads().
        QPointer<PersonRelationsPanel> panel(_relationsPanel);
        startDetached(
            [panel]() -> QCoro::Task<void> {
                if (panel)
                    co_await panel->loadRelations();
            },
            QStringLiteral("person editor: relations after reload"));
    } catch (const std::exception &) {
        // The form keeps what the given record held.
    }
}

// Fetches tasks first and transactions second, and stores both only when both have arrived. If the
// second fetch fails, the tasks already read are dropped too and the card gets no records.
QCoro::Task<void> PersonDetailScreen::loadRelated()
{
    QPointer<PersonDetailScreen> self(this);
    const QString id = recordId().value_or(QString());
    if (id.isEmpty() || !_stores.auth().isSignedIn())
        co_return;
    _loadingRelated = true;
    _related->setLoading(true);
    try {
        auto tasks = RequestScope::call(this, [&] { return _stores.tasks().fetchTasksOf(id); });
        const QList<Task> linkedTasks = co_await std::move(tasks);
        if (!self)
            co_return;
        auto money = RequestScope::call(this, [&] { return _stores.transactions().fetchTransactionsOf(id); });
        const QList<Transaction> linkedMoney = co_await std::move(money);
        if (!self)
            co_return;
        _relatedTasks = linkedTasks;
        _relatedTransactions = linkedMoney;
        _related->setRecords(_relatedTasks, _relatedTransactions);
    } catch (const std::exception &) {
        if (!self)
            co_return;
    }
    // Reached after success and after a caught failure alike, so the card does not stay in its
    // loading state.
    _loadingRelated = false;
    _related->setLoading(false);
}

std::optional<QString> PersonDetailScreen::personNameById(const std::optional<QString> &id) const
{
    if (!id || id->isEmpty())
        return std::nullopt;
    for (const Person &person : _allPersons)
        if (person.id() == *id)
            return person.name();
    return std::nullopt;
}

void PersonDetailScreen::addPendingRelation(const PersonRelation &relation)
{
    _pendingRelations.append(relation);
    _relationsPanel->rebuild();
}

void PersonDetailScreen::removePendingRelation(int index)
{
    // An index out of range removes nothing, but the panel is still rebuilt from the current list.
    if (index >= 0 && index < _pendingRelations.size())
        _pendingRelations.removeAt(index);
    _relationsPanel->rebuild();
}

// Creates the relations one after another and goes on after a failure, so one bad entry does not
// cost the rest. The result is a message, not an error: with 3 relations of which 2 fail, it
// reports 2 and the reason of the first. personId is a reference, so the caller must keep the
// string alive until this completes, as saveNew() does. No member is read after the first await,
// so the loop can finish without the page.
QCoro::Task<QString> PersonDetailScreen::createPendingRelations(const QString &personId)
{
    // Copied: the loop outlives nothing of the page it reads.
    const QList<PersonRelation> pending = _pendingRelations;
    int failures = 0;
    QString firstFailure;
    PersonProvider &store = _stores.persons();
    for (const PersonRelation &pendingRelation : pending) {
        const QString related = pendingRelation.relatedPersonId();
        // An entry without a related person is skipped and not counted as a failure.
        if (related.isEmpty())
            continue;
        const QString label = pendingRelation.relationLabel();
        const QString type = pendingRelation.storedRelationType().value_or(QStringLiteral("friend"));
        try {
            co_await store.createRelation(personId, related, label, type);
        } catch (const std::exception &e) {
            if (failures == 0)
                firstFailure = AppError::from(e);
            ++failures;
        }
    }
    if (failures == 0)
        co_return QStringLiteral("联系人及人脉关系已添加");
    co_return QStringLiteral("联系人已添加，但有 %1 条关系保存失败：%2").arg(failures).arg(firstFailure);
}

QCoro::Task<void> PersonDetailScreen::save()
{
    QPointer<PersonDetailScreen> self(this);
    if (!_name->validate())
        co_return;
    AuthProvider &auth = _stores.auth();
    if (!auth.hasToken()) {
        showSnackBar(this, QStringLiteral("请先登录"));
        co_return;
    }
    // Read once before the first await, so text typed while the save runs is not part of it. It
    // lives in this coroutine's frame because saveNew() and saveEdit() take it by reference and
    // use it across their own awaits.
    const SaveInput input = saveInput();
    std::optional<QString> message;
    if (isNew())
        message = co_await saveNew(input);
    else
        message = co_await saveEdit(input);
    // No message means the save was not kept, and the page stays open with the user's input.
    if (!self || !message)
        co_return;

    showSnackBar(this, *message);
    // The reload goes on after the page has closed, so it captures the stores and not `this`.
    AppStores *stores = &_stores;
    // For the list below: this page leaves at once.
    startDetached([stores] { return stores->persons().loadPersons(true); },
                  QStringLiteral("person editor: reload people"));
    // Must come before leave(): open() resumes on closed() and then reads the flag that this
    // signal sets.
    Q_EMIT saved();
    leave();
}

PersonDetailScreen::SaveInput PersonDetailScreen::saveInput() const
{
    SaveInput in;
    in.name = _name->text();
    in.company = _company->text();
    in.jobTitle = _title->text();
    in.notes = _notes->toPlainText();
    in.rows = _contacts->contacts();
    // Both the single legacy fields and the JSON list come from the same rows, so the two forms of
    // the contacts agree within one save.
    in.legacy = contactsToLegacy(in.rows);
    in.contacts = savedContacts(in.rows);
    in.tagList = _tags->tags();
    // Tags travel as one string: "a" and "b" become "a,b". tagList is kept beside it for the
    // emptiness test in personChanges().
    in.tags = in.tagList.join(QLatin1Char(','));
    // Blank becomes kNoRelation, the same rule as relationTypeOf(), because saveEdit() compares
    // with that constant to see whether a relation was chosen.
    in.relation = _myRelationType.trimmed().isEmpty() ? RelationTypeStore::kNoRelation : _myRelationType;
    in.score = parseValueScore(_valueScore->text());
    return in;
}

// The message to show once the person and its pending relations are added;
// none when the add failed (its error is shown) or the page is gone.
QCoro::Task<std::optional<QString>> PersonDetailScreen::saveNew(const SaveInput &in)
{
    QPointer<PersonDetailScreen> self(this);
    PersonProvider &store = _stores.persons();
    NewPerson fields;
    fields.name = in.name;
    fields.phone = in.legacy.phone;
    fields.email = in.legacy.email;
    fields.company = in.company;
    fields.title = in.jobTitle;
    fields.wechat = in.legacy.wechat;
    fields.address = in.legacy.address;
    fields.contacts = in.contacts;
    fields.tags = in.tags;
    fields.notes = in.notes;
    fields.myRelationType = in.relation;
    fields.valueScore = in.score;
    const std::optional<Person> created = co_await store.addPerson(std::move(fields));
    if (!self)
        co_return std::nullopt;
    if (!created) {
        showAppToast(this, store.error().value_or(QStringLiteral("添加失败")), {.error = true});
        co_return std::nullopt;
    }
    const std::optional<QString> newId = knownId(*created);
    if (_pendingRelations.isEmpty())
        co_return QStringLiteral("添加成功");
    // The person is already stored here, but relations cannot be created without its id. Returning
    // a message instead of none makes save() close the page, so a second press cannot add the
    // person again; failed relations are handled the same way.
    if (!newId || newId->isEmpty())
        co_return QStringLiteral("联系人已添加，但有 %1 条关系保存失败：未拿到新联系人 ID")
            .arg(_pendingRelations.size());
    const QString message = co_await createPendingRelations(*newId);
    if (!self)
        co_return std::nullopt;
    co_return message;
}

// Every value of the form is sent, a cleared one as "" or []. A field that the
// record never carried (a partial record from the graph whose reload failed)
// is sent only once the form holds a value for it, so the server's copy is not
// overwritten with blanks.
PersonChanges PersonDetailScreen::personChanges(const SaveInput &in) const
{
    // With a record that carried only name and company, empty notes are left out, while notes of
    // "met in May" are sent. Once a full reload has marked the notes as known, clearing them is
    // sent as "". The name has no such test, since save() does not get here with an empty one.
    PersonChanges changes;
    changes.name = in.name;
    if (_known.company || !in.company.isEmpty())
        changes.company = in.company;
    if (_known.title || !in.jobTitle.isEmpty())
        changes.title = in.jobTitle;
    if (_known.notes || !in.notes.isEmpty())
        changes.notes = in.notes;
    // The legacy fields and the list are sent or left out together, as they describe the same
    // rows.
    if (_known.contacts || !in.rows.isEmpty()) {
        changes.phone = in.legacy.phone;
        changes.email = in.legacy.email;
        changes.wechat = in.legacy.wechat;
        changes.address = in.legacy.address;
        changes.contacts = in.contacts;
    }
    if (_known.tags || !in.tagList.isEmpty())
        changes.tags = in.tags;
    // For a score the record never carried, 0 counts as no value and is not sent.
    if (_known.valueScore || in.score != 0)
        changes.valueScore = in.score;
    return changes;
}

// The message to show once the edit is kept; none when it failed (its error
// is shown) or the page is gone.
QCoro::Task<std::optional<QString>> PersonDetailScreen::saveEdit(const SaveInput &in)
{
    QPointer<PersonDetailScreen> self(this);
    PersonProvider &store = _stores.persons();
    PersonChanges changes = personChanges(in);
    // The relation type too: the form's default is no value of the record's.
    const std::optional<QString> relationChange = _known.myRelationType || in.relation != RelationTypeStore::kNoRelation
        ? std::optional<QString>(in.relation)
        : std::nullopt;
    // recordId() can be dereferenced because save() comes here only when isNew() is false, which
    // means an id exists.
    const bool kept = co_await store.updatePerson(*recordId(), relationChange, std::move(changes));
    if (!self)
        co_return std::nullopt;
    if (!kept) {
        showAppToast(this, store.error().value_or(kUpdateFailed), {.error = true});
        co_return std::nullopt;
    }
    co_return QStringLiteral("保存成功");
}

// Shared by the back button, the relations panel and save(). _left is set before the signal, so a
// second call, even one made from a closed() handler, neither emits again nor pops another page.
void PersonDetailScreen::leave()
{
    if (_left)
        return;
    _left = true;
    // Emitted before the pop, while the page is certain to exist, and also when no navigator is
    // found.
    Q_EMIT closed();
    if (Navigator *nav = Navigator::of(this))
        nav->pop();
}

QCoro::Task<bool> PersonDetailScreen::open(QWidget *context, AppStores &stores, std::optional<Person> person)
{
    Navigator *nav = context ? Navigator::of(context) : nullptr;
    // Without a navigator no page is created, and the result is the same false as for a page
    // closed without saving.
    if (!nav)
        co_return false;
    auto *page = new PersonDetailScreen(stores, std::move(person));
    // Shared between this coroutine and the page's connection, since the page may be gone by the
    // time the flag is read and cannot be asked then.
    auto didSave = std::make_shared<bool>(false);
    connect(page, &PersonDetailScreen::saved, page, [didSave] { *didSave = true; });
    nav->push(page);
    // Also completes when the page is destroyed without closed(), so the caller is not left
    // waiting. The flag is then still false unless a save came first.
    co_await SignalOrDestroyed(page, &PersonDetailScreen::closed);
    co_return bool(*didSave);
}
