/*
 * Shows the relations of the person open in an editor as a foldable card and lets the user add and
 * delete them. For an unsaved person the list is the editor's pending relations, changed directly
 * there; for a saved one it is the panel's own copy, replaced by each successful load. Any change
 * of that copy is followed by a rebuild, which throws the content away and draws it anew. The
 * dialogs are coroutines that hand creating and deleting to detached ones, and those report by
 * toast and signal and then load again. Since panel, dialog or button may be gone after a wait,
 * guarded pointers are tested before use.
 */
#include "screens/people/person_relations_panel.h"

#include "models/relation_types.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/relation_type_store.h"
#include "screens/people/people_routes.h"
#include "screens/people/people_styles.h"
#include "screens/people/person_choice_delegate.h"
#include "screens/people/person_detail_screen.h"
#include "services/request_scope.h"
#include "utils/app_error.h"
#include "utils/detached_task.h"
#include "widgets/app_dialog.h"
#include "widgets/app_toast.h"
#include "widgets/field_combo_box.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_view.h"
#include "widgets/progress_spinner.h"
#include "widgets/text_form_field.h"
#include "widgets/text_label.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"
#include "widgets/tinted_box.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace theme;
using icons::Icon;

namespace {

// No padding, so the header reaches the card's edges; the header and the content bring their own
// side margins.
const CardStyle kFrame{.padding = 0};
const QString kDeleted = QStringLiteral("已删除联系人");
// The order of this list is the order of the chips. A stored kind that is not in it gets no chip.
const QStringList kStatKinds{"friend", "colleague", "relative", "classmate", "client", "partner", "referrer", "other"};

// Lifts the listed members of AppDialog to public, so that free functions and the panel can fill a
// dialog without a subclass for each one.
class PanelDialog : public AppDialog {
public:
    using AppDialog::actions;
    using AppDialog::addAction;
    using AppDialog::AppDialog;
    using AppDialog::body;
};

const theme::PersonRelationsPanelStyle &kSt = st::personRelationsPanel;

// The clickable bar that folds the panel. The icon, title and spinner are child widgets laid out
// on it by the panel's constructor, so the button itself has nothing to draw.
class Header : public QAbstractButton {
public:
    explicit Header(QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("人脉图谱"));
    }
    QSize sizeHint() const override { return kSt.header.hint; }

protected:
    // QAbstractButton leaves this pure virtual, so the class needs a body even though the children
    // do the painting.
    void paintEvent(QPaintEvent *) override {}
};

// The entry the menu has chosen. Names need not be unique, so the picked
// entry counts, not the first one with its name; a name typed without a pick
// chooses the one entry that carries it, and nobody when several do.
int chosenEntry(const QComboBox *box)
{
    const QString text = box->currentText();
    const int current = box->currentIndex();
    // Typing in an editable box does not move the current index, so the index counts only while
    // its text still equals what the field shows. With "李雷" at 0 and 2 and the second one picked,
    // the index is 2 and 2 is returned.
    if (current >= 0 && box->itemText(current) == text)
        return current;
    int found = -1;
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i) != text)
            continue;
        // A second entry of the same name makes typed text ambiguous. With "李雷" at 0 and 2, and 1
        // still current, the scan finds 0, meets 2 and gives -1, which the add dialog answers with
        // a request to choose.
        if (found >= 0)
            return -1;
        found = i;
    }
    return found;
}

QPushButton *outlined(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    setButtonVariant(button, ButtonVariant::Outlined);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Takes every row out of `rows` and deletes its widget later.
void clearRows(QVBoxLayout *rows)
{
    // The layout gives up ownership of an item it hands out, hence the delete; the widget is
    // separate from its item and needs its own deletion. That one is deferred because a row may
    // hold the very button whose click handler is running. Only widgets are handled, so a row with
    // several parts must be wrapped in one widget, not added as a bare layout.
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

// The add dialog's fields: the person, the kind and the optional label.
struct AddRelationFields {
    QComboBox *person = nullptr;
    QComboBox *type = nullptr;
    QLineEdit *label = nullptr;
};

// Fills the dialog's body and returns the three inputs, which belong to the dialog and may be read
// only while it exists. The person box shows names but carries each id as item data, and the add
// handler reads the id back from there.
AddRelationFields addRelationFields(PanelDialog *dialog, const QList<QString> &candidates,
                                    const PersonDetailScreen &editor, const QStringList &types)
{
    // Prefers "朋友", else takes the first type: with "同事" and "客户" it starts on "同事". The test for
    // an empty list must come before first(), which needs an element.
    QString chosenType = types.contains(QStringLiteral("朋友")) ? QStringLiteral("朋友")
        : types.isEmpty()                                       ? QStringLiteral("朋友")
                                                                : types.first();
    AddRelationFields fields;
    auto *content = new QWidget(dialog->panel());
    content->setFixedWidth(kSt.addDialogWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics::space8);
    column->addWidget(textLabel(QStringLiteral("关联人"), kSt.fieldLabel, content));
    auto *person = fields.person = new FieldComboBox(content);
    person->setObjectName(QStringLiteral("relatedPersonBox"));
    person->setEditable(true);
    // Without this, Enter on typed text would add it to the list as an entry that has no person id
    // behind it.
    person->setInsertPolicy(QComboBox::NoInsert);
    // Indexes the people by id once, so the loop below need not search the whole list for each
    // candidate's detail line.
    QHash<QString, Person> records;
    for (const Person &p : editor.allPersons())
        records.insert(p.id(), p);
    for (const QString &id : candidates) {
        person->addItem(editor.personNameById(id).value_or(QString()), id);
        person->setItemData(person->count() - 1, PersonChoiceDelegate::detailOf(records.value(id)),
                            PersonChoiceDelegate::DetailRole);
    }
    // An editable box has a completer, a plain one returns null here, so setEditable must come
    // first. Matching anywhere in the name lets "明" find "王小明"; such a match cannot be finished by
    // appending letters, so the hits are offered in a popup.
    person->completer()->setFilterMode(Qt::MatchContains);
    person->completer()->setCompletionMode(QCompleter::PopupCompletion);
    // Both lists tell two people of one name apart.
    person->setItemDelegate(new PersonChoiceDelegate(person));
    person->completer()->popup()->setItemDelegate(new PersonChoiceDelegate(person->completer()->popup()));
    column->addWidget(person);
    column->addWidget(textLabel(QStringLiteral("关系类型"), kSt.fieldLabel, content));
    auto *type = fields.type = new FieldComboBox(content);
    type->setObjectName(QStringLiteral("relationTypeBox"));
    type->addItems(types);
    type->setCurrentText(chosenType);
    column->addWidget(type);
    column->addWidget(textLabel(QStringLiteral("关系标签（可选）"), kSt.fieldLabel, content));
    auto *label = fields.label = new QLineEdit(content);
    label->setObjectName(QStringLiteral("relationLabelEdit"));
    label->setPlaceholderText(QStringLiteral("如：表哥、大学室友、导师"));
    column->addWidget(label);
    dialog->body()->addWidget(content);
    return fields;
}

// A relation of a person not saved yet, kept until the person is.
PersonRelation pendingRelation(const QString &related, const QString &relationType, const QString &relationLabel)
{
    // The clock's milliseconds times 1000: at 1700000000000 ms the id is
    // "pending_1700000000000000". It only marks the entry locally; the manage dialog removes
    // pending relations by position, not by this id.
    const QString id = QStringLiteral("pending_%1").arg(Platform::clock().now().toMSecsSinceEpoch() * 1000);
    return PersonRelation::pending(id, related, relationType, relationLabel);
}

// One line of the manage dialog: the relation and its delete button.
QWidget *manageLine(const QString &text, QWidget *content, QToolButton **removeOut)
{
    // The line belongs to `content`. The delete button is handed back unconnected, because what a
    // click does depends on whether the person is saved, which the caller knows.
    auto *line = new QWidget(content);
    line->setObjectName(QStringLiteral("manageLine"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, metrics::space4, 0, metrics::space4);
    row->setSpacing(metrics::space8);
    row->addWidget(new IconView(icons::glyph(Icon::Link), kSt.manageIcon, palette::textSecondary.color(), line));
    row->addWidget(textLabel(text, kSt.line, line), 1);
    auto *remove = new QToolButton(line);
    remove->setObjectName(QStringLiteral("deleteRelationButton"));
    remove->setToolTip(QStringLiteral("删除"));
    remove->setIcon(icons::icon(Icon::Delete, palette::error));
    setButtonVariant(remove, ButtonVariant::Icon);
    row->addWidget(remove);
    *removeOut = remove;
    return line;
}

}  // namespace

// Builds the header and an empty content column once; afterwards only what is inside the content
// column is replaced. Nothing is requested here: the relations of a saved person appear after
// loadRelations() has run. The stores and the editor are held by reference and must outlive their
// use by the panel.
PersonRelationsPanel::PersonRelationsPanel(AppStores &stores, PersonDetailScreen &editor, QWidget *parent)
    : AppCard(nullptr, parent, kFrame), _stores(stores), _editor(editor)
{
    setObjectName(QStringLiteral("relationsPanel"));
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _header = new Header(box);
    _header->setObjectName(QStringLiteral("relationsHeader"));
    auto *row = new QHBoxLayout(_header);
    row->setContentsMargins(metrics::space16, 0, metrics::space16, 0);
    row->setSpacing(metrics::space8);
    row->addWidget(new IconView(icons::glyph(Icon::Hub), kSt.header.icon, palette::primary.color(), _header));
    row->addWidget(textLabel(QStringLiteral("人脉图谱"), kSt.header.title, _header), 1);
    _spinner = new ProgressSpinner(kSt.header.spinner, kSt.header.spinnerStroke, palette::primary.color(), _header);
    _spinner->hide();
    row->addWidget(_spinner);
    row->addWidget(
        new IconView(icons::glyph(Icon::ArrowDropDown), kSt.header.chevron, palette::textSecondary.color(), _header));
    column->addWidget(_header);
    _content = new QWidget(box);
    _contentLayout = new QVBoxLayout(_content);
    _contentLayout->setContentsMargins(metrics::space16, 0, metrics::space16, metrics::space16);
    _contentLayout->setSpacing(metrics::space8);
    column->addWidget(_content);
    setChild(box);
    connect(_header, &QAbstractButton::clicked, this, [this] { setExpanded(!_expanded); });
    // Open at first for a new person, folded for a saved one.
    setExpanded(_editor.isNew());
    rebuild();
}

// Folding only hides the content. It stays built, and rebuild() keeps it current while hidden, so
// unfolding needs no refresh.
void PersonRelationsPanel::setExpanded(bool expanded)
{
    _expanded = expanded;
    _content->setVisible(expanded);
}

// Counts by the stored type, with a missing one taken as "other", then walks the fixed kinds and
// skips those with no relation. Types friend, none, friend and client give friend 2, client 1,
// other 1, whatever order they came in.
QList<PersonRelationsPanel::StatEntry> PersonRelationsPanel::buildRelationStats(const QList<PersonRelation> &list)
{
    QHash<QString, int> counts;
    for (const PersonRelation &r : list) {
        counts[r.storedRelationType().value_or(QStringLiteral("other"))] += 1;
    }
    QList<StatEntry> out;
    for (const QString &kind : kStatKinds) {
        if (const int n = counts.value(kind); n > 0)
            out.append(StatEntry{kind, relationEdgeLabel(kind), n, relationEdgeColor(kind)});
    }
    return out;
}

// The one place that decides which list is on show. The manage dialog reads it too, so its lines
// and the panel's agree in order, which matters for removal by index.
QList<PersonRelation> PersonRelationsPanel::shownList() const
{
    if (_editor.isNew())
        return _editor.pendingRelations();
    return _relations;
}

// A relation can name the edited person on either side. For person A, a relation from A to B gives
// B, and one from C to A gives C. One without a first person, or read while the editor has no id,
// must not be matched against the empty `self`, so the id is checked as well.
QString PersonRelationsPanel::otherPerson(const PersonRelation &r) const
{
    const QString self = _editor.personId().value_or(QString());
    const std::optional<QString> from = r.personId();
    if (!from || (*from == self && _editor.personId()))
        return r.relatedPersonId();
    return *from;
}

// A label typed by the user replaces the kind: label "表哥" gives "张三 · 表哥", and an empty label
// falls back to the kind's display name. An id the editor cannot name is shown as a deleted
// contact.
QString PersonRelationsPanel::lineText(const PersonRelation &r) const
{
    const QString name = _editor.personNameById(otherPerson(r)).value_or(kDeleted);
    const QString label = r.relationLabel();
    const QString kind = label.isEmpty() ? relationEdgeLabel(r.relationType()) : label;
    return name + QStringLiteral(" · ") + kind;
}

// Draws the whole content from the current state, so it must be called after every change of
// `_relations` or `_loadingRelations`. While a first load runs with nothing to list, neither lines
// nor the empty text appear and the spinner speaks for it; otherwise "no relations" would be
// claimed before the answer is in.
void PersonRelationsPanel::rebuild()
{
    const bool isNew = _editor.isNew();
    _spinner->setVisible(!isNew && _loadingRelations);
    clearRows(_contentLayout);
    const QList<PersonRelation> list = shownList();
    _addStats(list);
    if (!isNew && _editor.introducedBy())
        _addIntroducer();
    if (!isNew)
        _addRouteButtons();
    QPushButton *add = outlined(QStringLiteral("添加关系"), _content);
    add->setObjectName(QStringLiteral("addRelationButton"));
    add->setIcon(icons::icon(Icon::Add, palette::primary));
    // A click handler cannot wait for a coroutine, so the dialog is started detached.
    connect(add, &QPushButton::clicked, this,
            [this] { startDetached([this] { return showAddRelationDialog(); }, QStringLiteral("relations: add")); });
    _contentLayout->addWidget(add);

    if (!list.isEmpty())
        _addRelationLines(list, isNew);
    else if (isNew || !_loadingRelations)
        _addEmptyLine(isNew);
}

// How the relations spread over the kinds, as chips.
void PersonRelationsPanel::_addStats(const QList<PersonRelation> &list)
{
    const QList<StatEntry> stats = buildRelationStats(list);
    if (stats.isEmpty())
        return;
    QLabel *heading = textLabel(QStringLiteral("关系分布"), kSt.heading, _content);
    heading->setContentsMargins(kSt.headingMargins);
    _contentLayout->addWidget(heading);
    auto *chips = new QWidget(_content);
    auto *flow = new FlowLayout(chips, metrics::space8, metrics::space8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const StatEntry &entry : stats) {
        const QColor color = QColor::fromRgba(entry.color);
        auto *chip = new TintedBox(atAlpha(color, 0.1), Qt::transparent, kSt.chipRadius, kSt.chipPadding, chips);
        chip->setObjectName(QStringLiteral("statChip"));
        chip->setProperty("type", entry.type);
        chip->setProperty("count", entry.count);
        chip->row()->setSpacing(metrics::space4);
        auto *dot = new LetterDisc(QString(), kSt.chipDot, color, color, theme::font(kSt.chipDotText), chip);
        chip->row()->addWidget(dot);
        chip->row()->addWidget(textLabel(entry.label, theme::font(kSt.chipLabel), color, chip));
        chip->row()->addWidget(textLabel(QString::number(entry.count), theme::font(kSt.chipCount), color, chip));
        flow->addWidget(chip);
    }
    _contentLayout->addWidget(chips);
}

// Who introduced the user to the person.
void PersonRelationsPanel::_addIntroducer()
{
    // Called only when the editor has an introducer; one whose name can no longer be found is
    // still mentioned, as a deleted contact.
    const QString name = _editor.personNameById(_editor.introducedBy()).value_or(kDeleted);
    auto *line = textLabel(QStringLiteral("通过「%1」认识").arg(name), kSt.introducer, _content);
    line->setObjectName(QStringLiteral("introducerLine"));
    _contentLayout->addWidget(line);
}

// 查看图谱 and 查找链路.
void PersonRelationsPanel::_addRouteButtons()
{
    auto *buttons = new QWidget(_content);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(metrics::space8);
    QPushButton *graph = outlined(QStringLiteral("查看图谱"), buttons);
    graph->setObjectName(QStringLiteral("openGraphButton"));
    QPushButton *path = outlined(QStringLiteral("查找链路"), buttons);
    path->setObjectName(QStringLiteral("openPathButton"));
    row->addWidget(graph, 1);
    row->addWidget(path, 1);
    // Id and name are read at the click, not when the button is built, so a name just typed and
    // not yet saved is the one passed on.
    connect(graph, &QPushButton::clicked, this, [this] {
        PeopleRoutes::openGraph(this, _stores, _editor.personId().value_or(QString()), _editor.nameField()->text());
    });
    connect(path, &QPushButton::clicked, this, [this] {
        PeopleRoutes::openPath(this, _stores, _editor.personId().value_or(QString()), _editor.nameField()->text());
    });
    _contentLayout->addWidget(buttons);
}

// The first relations, with the button that manages them all.
void PersonRelationsPanel::_addRelationLines(const QList<PersonRelation> &list, bool isNew)
{
    QLabel *heading =
        textLabel((isNew ? QStringLiteral("待建立关系 (%1)") : QStringLiteral("直接关联 (%1)")).arg(list.size()),
                  kSt.heading, _content);
    heading->setContentsMargins(kSt.headingMargins);
    _contentLayout->addWidget(heading);
    // Only the first kShownLines relations get a line, while the heading above counts the full
    // list, so the two numbers may differ; the manage dialog lists the rest.
    for (qsizetype i = 0; i < list.size() && i < kShownLines; ++i) {
        const PersonRelation &relation = list[i];
        auto *line = new QWidget(_content);
        line->setObjectName(QStringLiteral("relationLine"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto *text = textLabel(lineText(relation), kSt.line, line);
        text->setObjectName(QStringLiteral("relationText"));
        row->addWidget(text, 1);
        // The weight is optional; a relation without one shows just its text.
        if (const std::optional<QString> importance = PersonRelation(relation).importanceText()) {
            const QColor color = QColor::fromRgba(relationEdgeColor(PersonRelation(relation).relationType()));
            auto *weight = textLabel(QStringLiteral("权重 ") + *importance, theme::font(kSt.weight), color, line);
            weight->setObjectName(QStringLiteral("relationWeight"));
            row->addWidget(weight);
        }
        _contentLayout->addWidget(line);
    }
    auto *manage = new QPushButton(isNew ? QStringLiteral("移除") : QStringLiteral("管理关系"), _content);
    manage->setObjectName(QStringLiteral("manageRelationsButton"));
    setButtonVariant(manage, ButtonVariant::Text);
    connect(manage, &QPushButton::clicked, this, [this] {
        startDetached([this] { return showManageRelationsDialog(); }, QStringLiteral("relations: manage"));
    });
    _contentLayout->addWidget(manage, 0, Qt::AlignLeft);
}

void PersonRelationsPanel::_addEmptyLine(bool isNew)
{
    auto *empty = textLabel(isNew ? QStringLiteral("保存联系人后即可建立人脉关系，可在此先添加")
                                  : QStringLiteral("暂无关联人脉，点击上方添加关系"),
                            kSt.empty, _content);
    empty->setObjectName(QStringLiteral("relationsEmpty"));
    empty->setWordWrap(true);
    _contentLayout->addWidget(empty);
}

// Replaces the list with the store's answer. Without a person id or a signed-in user it returns at
// once, with no rebuild and no signal. A failed request keeps the previous list, yet still ends
// the loading state and emits relationsLoaded, so that signal means the load is over, not that it
// succeeded.
QCoro::Task<void> PersonRelationsPanel::loadRelations()
{
    QPointer<PersonRelationsPanel> self(this);
    const std::optional<QString> id = _editor.personId();
    if (!id || id->isEmpty() || !_stores.auth().isSignedIn())
        co_return;
    // The later of two overlapping loads wins.
    const quint64 generation = ++_loadGeneration;
    _loadingRelations = true;
    // Drawn before the request so that the spinner shows while it runs.
    rebuild();
    try {
        auto read = RequestScope::call(this, [&] { return _stores.persons().fetchRelations(*id); });
        const QList<PersonRelation> relations = co_await std::move(read);
        // If a second load starts while the first waits, the counter is 2 and the first still
        // holds 1, so it leaves without touching anything. The loading flag is left too, because
        // the newer load clears it when it ends.
        if (!self || generation != _loadGeneration)
            co_return;
        _relations = relations;
    } catch (const std::exception &) {
        if (!self || generation != _loadGeneration)
            co_return;
    }
    _loadingRelations = false;
    rebuild();
    Q_EMIT relationsLoaded();
}

// Offers active people other than the edited one who are not linked yet. Links count in both
// directions: for person A, relations A to B and C to A exclude B and C, so an active D remains.
QList<QString> PersonRelationsPanel::candidateIds() const
{
    const QString self = _editor.personId().value_or(QString());
    QSet<QString> linked;
    for (const PersonRelation &r : _relations) {
        const QString a = r.personId().value_or(QString());
        const QString b = r.relatedPersonId();
        if (a == self && !b.isEmpty())
            linked.insert(b);
        if (b == self && !a.isEmpty())
            linked.insert(a);
    }
    QList<QString> out;
    for (const Person &p : _editor.allPersons()) {
        if (p.id() != self && !linked.contains(p.id()) && p.isActive())
            out.append(p.id());
    }
    return out;
}

QCoro::Task<void> PersonRelationsPanel::showAddRelationDialog()
{
    QPointer<PersonRelationsPanel> self(this);
    // The panel only refers to the editor, so after the wait below both must be found alive before
    // the editor is read again.
    QPointer<PersonDetailScreen> editor(&_editor);
    const std::optional<QString> personId = _editor.personId();
    const bool isNew = _editor.isNew();
    // The people are fetched only when the editor has none yet; the candidates must be worked out
    // after that, or the list would be empty.
    if (_editor.allPersons().isEmpty()) {
        co_await _editor.loadAllPersons();
        if (!self || !editor)
            co_return;
    }
    const QList<QString> candidates = candidateIds();
    if (candidates.isEmpty()) {
        co_await _showNoCandidates(isNew);
        co_return;
    }

    auto *dialog = new PanelDialog(this, QStringLiteral("添加关系"));
    dialog->setObjectName(QStringLiteral("addRelationDialog"));
    const AddRelationFields fields = addRelationFields(dialog, candidates, _editor, _stores.relationTypes().all());
    QPushButton *cancel = dialog->addAction(QStringLiteral("取消"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPushButton *add = dialog->addAction(QStringLiteral("添加"), ButtonVariant::Filled);
    add->setObjectName(QStringLiteral("confirmAddButton"));
    QPointer<QDialog> guard(dialog);
    const bool signedIn = _stores.auth().isSignedIn();

    connect(add, &QPushButton::clicked, dialog, [this, dialog, guard, fields, add, isNew, personId, signedIn] {
        const int index = chosenEntry(fields.person);
        const QString related = index >= 0 ? fields.person->itemData(index).toString() : QString();
        // Nothing chosen, unknown text and an ambiguous name all end here as an empty id. The
        // dialog stays open, so the message is shown over it and the input is kept.
        if (related.isEmpty()) {
            showSnackBar(dialog, QStringLiteral("请选择关联人"));
            return;
        }
        const QString relationType = fields.type->currentText();
        const QString relationLabel = fields.label->text().trimmed();
        // An unsaved person has no id to send, so the relation goes to the editor's pending list
        // and no request is made.
        if (isNew) {
            _editor.addPendingRelation(pendingRelation(related, relationType, relationLabel));
            dialog->accept();
            showSnackBar(this, QStringLiteral("已添加，保存后生效"));
            return;
        }
        if (!signedIn || !personId)
            return;
        // Blocks a second click while the request runs, which would create the relation twice;
        // _createRelation enables the button again after a failure.
        add->setEnabled(false);
        const QString id = *personId;
        startDetached([this, guard, add, id, related, relationLabel,
                       relationType] { return _createRelation(guard, add, id, related, relationLabel, relationType); },
                      QStringLiteral("relations: create"));
    });
    co_await AppDialog::run(dialog);
}

// Two people at least make a relation: says so, and offers to add one.
QCoro::Task<void> PersonRelationsPanel::_showNoCandidates(bool isNew)
{
    QPointer<PersonRelationsPanel> self(this);
    auto *notice = new PanelDialog(this, QStringLiteral("暂无其他联系人可关联"));
    notice->setObjectName(QStringLiteral("noCandidateDialog"));
    notice->body()->addWidget(
        new IconView(icons::glyph(Icon::People), kSt.noticeIcon, palette::primary.color(), notice->panel()), 0,
        Qt::AlignHCenter);
    auto *text = textLabel(
        isNew
            ? QStringLiteral("建立人脉关系需要至少两位联系人。\n\n先保存当前联系人，之后可在「人脉图谱」里再添加关系。")
            : QStringLiteral("需要至少两位联系人才能建立关系。\n\n请返回联系人列表页，点击右下角 ➕ "
                             "添加更多联系人后，再来添加关系。"),
        kSt.notice, notice->panel());
    text->setWordWrap(true);
    notice->body()->addWidget(text);
    // The handler below writes to this local by reference. That holds because the coroutine stays
    // suspended at the dialog's run, keeping its frame alive until the dialog has closed.
    bool goAdd = false;
    QPushButton *ok = notice->addAction(QStringLiteral("知道了"));
    connect(ok, &QPushButton::clicked, notice, &QDialog::reject);
    if (!isNew) {
        QPushButton *go = notice->addAction(QStringLiteral("去添加联系人"));
        go->setObjectName(QStringLiteral("goAddPersonButton"));
        connect(go, &QPushButton::clicked, notice, [notice, &goAdd] {
            goAdd = true;
            notice->accept();
        });
    }
    co_await AppDialog::run(notice);
    // The signal is sent after the dialog has closed, and only if the panel survived it.
    if (self && goAdd)
        Q_EMIT leaveRequested();
}

// The strings come by value because the coroutine outlives the click that started it. Label stands
// before type, and both are plain strings, so swapped arguments would compile. If the user closes
// the dialog meanwhile, the request goes on and its result is still reported on the panel.
QCoro::Task<void> PersonRelationsPanel::_createRelation(QPointer<QDialog> guard, QPushButton *add, QString id,
                                                        QString related, QString relationLabel, QString relationType)
{
    QPointer<PersonRelationsPanel> self(this);
    PersonProvider &people = _stores.persons();
    bool ok = false;
    QString failure;
    try {
        co_await people.createRelation(id, related, relationLabel, relationType);
        ok = true;
    } catch (const std::exception &e) {
        failure = AppError::from(e);
    }
    if (!self)
        co_return;
    if (!ok) {
        // `add` is a bare pointer to a button of the dialog, so it may be touched only while
        // `guard` shows that the dialog still exists.
        if (guard)
            add->setEnabled(true);
        showSnackBar(this, QStringLiteral("添加失败: ") + failure);
        Q_EMIT addFinished(false);
        co_return;
    }
    if (guard)
        guard->accept();
    showSnackBar(this, QStringLiteral("关系已添加"));
    Q_EMIT addFinished(true);
    co_await loadRelations();
}

// Lists every relation with a delete button. A saved person needs an id and a signed-in user, or
// nothing opens; an unsaved one needs neither, since removal happens in the editor's pending list.
QCoro::Task<void> PersonRelationsPanel::showManageRelationsDialog()
{
    QPointer<PersonRelationsPanel> self(this);
    const bool isNew = _editor.isNew();
    if (!isNew && (!_editor.personId() || !_stores.auth().isSignedIn()))
        co_return;
    auto *dialog = new PanelDialog(this, isNew ? QStringLiteral("待建立关系") : QStringLiteral("管理关系"));
    dialog->setObjectName(QStringLiteral("manageRelationsDialog"));
    auto *content = new QWidget(dialog->panel());
    content->setFixedWidth(kSt.manageDialogWidth);
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    dialog->body()->addWidget(content);
    QPushButton *close = dialog->addAction(QStringLiteral("关闭"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<QDialog> guard(dialog);

    // Shared because the delete handlers call it to redraw the lines, and a running deletion may
    // hold it after the dialog has closed. It also captures itself, so it has to be emptied at the
    // end to be freed.
    auto fill = std::make_shared<std::function<void()>>();
    *fill = [this, guard, content, rows, isNew, fill] {
        clearRows(rows);
        const QList<PersonRelation> list = shownList();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const PersonRelation relation = list[i];
            QToolButton *remove = nullptr;
            QWidget *line = manageLine(lineText(relation), content, &remove);
            rows->addWidget(line);
            // The position is valid only for this drawing. Removing index 1 of three moves the
            // last entry to 1, so the lines must be redrawn after each removal to get fresh
            // indices.
            const int index = int(i);
            connect(remove, &QToolButton::clicked, line, [this, guard, isNew, fill, relation, index, remove] {
                if (isNew) {
                    _editor.removePendingRelation(index);
                    (*fill)();
                    return;
                }
                remove->setEnabled(false);
                // Another deletion may finish first and redraw the lines, which deletes this
                // button; the guarded pointer then reads null instead of dangling.
                QPointer<QToolButton> button(remove);
                const QString relationId = relation.id();
                startDetached([this, guard, fill, relationId,
                               button] { return _deleteRelation(guard, fill, relationId, button); },
                              QStringLiteral("relations: delete"));
            });
        }
    };
    (*fill)();
    co_await AppDialog::run(dialog);
    // The rows' actions hold the filler; break the cycle.
    *fill = {};
}

// Deletes one saved relation and redraws both the panel and the dialog. The provider can fail in
// two ways: it returns false, reported as not signed in, or it throws, reported with the error's
// text. Either way the line stays, and its button is enabled again if it still exists.
QCoro::Task<void> PersonRelationsPanel::_deleteRelation(QPointer<QDialog> guard,
                                                        std::shared_ptr<std::function<void()>> fill, QString relationId,
                                                        QPointer<QToolButton> button)
{
    QPointer<PersonRelationsPanel> self(this);
    PersonProvider &people = _stores.persons();
    bool ok = false;
    QString failure;
    try {
        ok = co_await people.deleteRelation(relationId);
        if (!ok)
            failure = QStringLiteral("未登录");
    } catch (const std::exception &e) {
        failure = AppError::from(e);
    }
    if (!self)
        co_return;
    if (!ok) {
        if (button)
            button->setEnabled(true);
        showSnackBar(this, QStringLiteral("删除失败: ") + failure);
        Q_EMIT deleteFinished(false);
        co_return;
    }
    showSnackBar(this, QStringLiteral("关系已删除"));
    // Gone from the dialog at once; the reload brings the rest.
    _relations.removeIf([&](const PersonRelation &r) { return r.id() == relationId; });
    // The entry has to leave `_relations` before the redraws, since the panel and the dialog both
    // draw from it. If the reload below fails, this shortened list is what remains on show.
    rebuild();
    if (guard && *fill)
        (*fill)();
    Q_EMIT deleteFinished(true);
    // The dialog is redrawn once more with the loaded list. Its state is tested again because it
    // may have closed during the wait: `guard` covers the widgets the filler writes to, and
    // `*fill` is empty once the dialog's run has ended.
    co_await loadRelations();
    if (self && guard && *fill)
        (*fill)();
}
