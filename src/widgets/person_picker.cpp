/*
 * Lets the user pick one or several persons from a bottom sheet and returns their ids. pickMulti()
 * and pickSingle() both go through open(), which loads the persons if needed, turns them into JSON
 * objects and waits for the sheet to end. Inside the sheet, a change of the query, the ticked ids
 * or the search state leads to rebuild(), which makes the rows that the model holds and the
 * delegate paints. Chosen persons go to the provider through a callback before the sheet finishes.
 * A sheet that ends without a value gives none, which differs from choosing nobody.
 */
#include "widgets/person_picker.h"

#include "platform/app_timer.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "utils/detached_task.h"
#include "utils/json_value.h"
#include "widgets/bottom_sheet.h"
#include "widgets/keyed_list_model.h"
#include "widgets/progress_spinner.h"
#include "widgets/shown_text.h"
#include "widgets/swipe_list_delegate.h"
#include "widgets/swipe_list_view.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

QString textOf(const QJsonObject &person, const char *key)
{
    return jStr(person.value(QLatin1String(key)));
}

// One dense row of the sheet: a checkbox row (several people) or an avatar row
// with a check at its end (one person), or the "不关联" row.
struct PickerRow {
    enum class Kind { Check, Avatar, None };

    QString key;
    QString id;  // the person's id; empty for the "不关联" row
    Kind kind = Kind::Check;
    QString title;
    QString subtitle;
    bool selected = false;

    // Covers every field. A field added to the row belongs here too, or two rows that differ only
    // in it would count as equal.
    bool operator==(const PickerRow &o) const
    {
        return key == o.key && id == o.id && kind == o.kind && title == o.title && subtitle == o.subtitle
            && selected == o.selected;
    }
};

class PickerModel : public KeyedListModel<PickerRow> {
public:
    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return rowAt(index.row()).title;
        // This is the row's key, not the person's id: a person with id 42 normally has the key
        // "id:42".
        if (role == Qt::UserRole)
            return rowAt(index.row()).key;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Rows are enabled but not selectable, because the choice lives in the sheet's _selected
        // and reaches the painting through PickerRow::selected.
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }
};

class PickerDelegate : public SwipeListDelegate {
public:
    PickerDelegate(SwipeListView *view, const PickerModel &model) : SwipeListDelegate(view), _model(model) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // The same test of the subtitle decides in paintRow() between one centred line and two, so
        // height and painting agree.
        const bool twoLines =
            index.isValid() && index.row() < _model.rowCount() && !_model.rowAt(index.row()).subtitle.isEmpty();
        return {240, twoLines ? 56 : 48};
    }

protected:
    void paintRow(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index,
                  bool hovered) const override
    {
        using namespace theme;
        if (!index.isValid() || index.row() >= _model.rowCount())
            return;
        const PickerRow &row = _model.rowAt(index.row());
        const QRect r = option.rect;
        const qreal scale = ui::fontScale(view());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The tint of a selected row wins over hover. Checkbox rows show their state in the box
        // alone, so they still react to hover when ticked.
        if (row.selected && row.kind != PickerRow::Kind::Check)
            p->fillRect(r, palette::primaryTint.color());
        else if (hovered)
            p->fillRect(r, palette::text.withOpacity(0.04));

        // The running left edge. Each kind paints its mark and moves x to where the text starts: 8
        // + 40 = 48 from the row's left for a checkbox, 8 + 52 = 60 for the other two.
        int x = r.left() + 8;
        const int cy = r.top() + r.height() / 2;
        switch (row.kind) {
        case PickerRow::Kind::Check: {
            const QRectF box(x + 3, cy - 9, 18, 18);
            if (row.selected) {
                p->setPen(Qt::NoPen);
                p->setBrush(palette::primary.color());
                p->drawRoundedRect(box, 2, 2);
                icons::icon(icons::Icon::Check, palette::onPrimary).paint(p, box.toRect().adjusted(1, 1, -1, -1));
            } else {
                p->setPen(QPen(palette::textSecondary.color(), 2));
                p->setBrush(Qt::NoBrush);
                // The 2 px pen is centred on the path, so drawing 1 px further in keeps the
                // outline within the same 18 px square as the filled box.
                p->drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
            }
            x += 24 + 16;
            break;
        }
        case PickerRow::Kind::Avatar: {
            p->setPen(Qt::NoPen);
            p->setBrush(palette::primaryTint.color());
            p->drawEllipse(QPointF(x + 18, cy), 18, 18);
            p->setPen(palette::primary.color());
            p->setFont(theme::font(14, QFont::Medium, scale));
            const QString initial = row.title.isEmpty() ? QStringLiteral("?") : row.title.left(1);
            p->drawText(QRectF(x, cy - 18, 36, 36), Qt::AlignCenter, initial);
            x += 36 + 16;
            break;
        }
        case PickerRow::Kind::None:
            icons::icon(icons::Icon::Block, palette::textHint).paint(p, QRect(x + 8, cy - 10, 20, 20));
            x += 36 + 16;
            break;
        }

        // Avatar and none rows keep 40 px free at the end whether selected or not, so the text
        // does not shift. The check starts 32 px from the edge, which leaves 8 px between it and
        // the text.
        const int trailing = row.kind == PickerRow::Kind::Check ? 8 : 40;
        // QRect::right() is one less than the true edge, hence the + 1. An avatar row 360 px wide
        // at left 0 gives 359 + 1 - 60 - 40 = 260.
        const int w = r.right() + 1 - x - trailing;
        p->setPen(palette::text.color());
        p->setFont(theme::font(metrics::fontBody, QFont::Normal, scale));
        const QFontMetrics fm(p->font());
        if (row.subtitle.isEmpty()) {
            p->drawText(QRect(x, r.top(), w, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        ui::elided(fm, row.title, w));
        } else {
            // The two lines meet around the row's centre: the title ends 1 px above it and the
            // subtitle starts 1 px below.
            p->drawText(QRect(x, cy - fm.height() - 1, w, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        ui::elided(fm, row.title, w));
            p->setPen(palette::textSecondary.color());
            p->setFont(theme::font(metrics::fontSmall, QFont::Normal, scale));
            const QFontMetrics sm(p->font());
            p->drawText(QRect(x, cy + 1, w, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        ui::elided(sm, row.subtitle, w));
        }
        if (row.kind == PickerRow::Kind::Avatar && row.selected)
            icons::icon(icons::Icon::Check, palette::primary).paint(p, QRect(r.right() + 1 - 32, cy - 10, 20, 20));
        p->restore();
    }

private:
    const PickerModel &_model;
};

class PersonPickerSheet : public BottomSheet {
public:
    using Chosen = std::function<void(const QList<QJsonObject> &)>;

    PersonPickerSheet(QWidget *context, PersonProvider &persons, QList<QJsonObject> candidates,
                      const QStringList &initialSelected, bool multi, const QString &title, bool canSearch,
                      bool allowNone, Chosen onChosen)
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
        // Repeated ids are dropped and the order is kept, so _commit() hands over each person
        // once.
        for (const QString &id : initialSelected)
            if (!_selected.contains(id))
                _selected.append(id);

        // With several people a tap only toggles a row, so the header needs a button to confirm.
        // With one person the tap itself finishes the sheet, and the header offers closing
        // instead.
        if (_multi) {
            auto *confirm = new QPushButton(icons::icon(icons::Icon::Check, palette::primary), QStringLiteral("确定"));
            confirm->setObjectName(QStringLiteral("confirmButton"));
            setButtonVariant(confirm, ButtonVariant::Text);
            connect(confirm, &QPushButton::clicked, this, [this] { _commit(); });
            setHeaderTrailing(confirm);
        } else {
            auto *close = new QToolButton;
            close->setObjectName(QStringLiteral("closeButton"));
            close->setIcon(icons::icon(icons::Icon::Close, palette::textSecondary));
            close->setProperty("variant", QStringLiteral("icon"));
            close->setToolTip(QStringLiteral("关闭"));
            connect(close, &QToolButton::clicked, this, [this] { dismiss(); });
            setHeaderTrailing(close);
        }

        _query = new QLineEdit;
        _query->setObjectName(QStringLiteral("personSearch"));
        _query->setPlaceholderText(QStringLiteral("搜索姓名 / 公司 / 职位 / 电话"));
        _query->addAction(icons::icon(icons::Icon::Search, palette::textSecondary), QLineEdit::LeadingPosition);
        auto *searchRow = new QWidget;
        auto *searchLayout = new QHBoxLayout(searchRow);
        searchLayout->setContentsMargins(0, 0, 0, 0);
        searchLayout->setSpacing(metrics::space8);
        searchLayout->addWidget(_query, 1);
        _spinner = new ProgressSpinner(16, 2, palette::primary, searchRow);
        _spinner->setObjectName(QStringLiteral("searchSpinner"));
        _spinner->hide();
        searchLayout->addWidget(_spinner);
        fixedArea()->addWidget(searchRow);
        fixedArea()->addSpacing(metrics::space8);

        _debounce.setSingleShot(true);
        connect(&_debounce, &AppTimer::timeout, this,
                [this] { startDetached([this] { return _runSearch(); }, QStringLiteral("person search")); });
        connect(_query, &QLineEdit::textChanged, this, [this] { _onQueryChanged(); });

        // One painted list for every candidate; it fills the sheet's full-height content.
        _list = new SwipeListView(contentWidget());
        _list->setObjectName(QStringLiteral("personList"));
        _model = new PickerModel(this);  // outlives the view and its delegate
        _list->setItemDelegate(new PickerDelegate(_list, *_model));
        _list->setModel(_model);
        _list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The sheet grows with its rows up to its cap, as it did with a widget per row.
        _list->setFitToContents(true);
        connect(_list, &SwipeListView::rowActivated, this, [this](const QModelIndex &index) {
            if (!index.isValid() || index.row() >= _model->rowCount())
                return;
            // Held as a copy, since _select() takes the id by reference and may replace the
            // model's rows through rebuild().
            const PickerRow row = _model->rowAt(index.row());
            // The none row also finishes with a value, which lets pickSingle() tell it from a
            // sheet that ended without one.
            if (row.kind == PickerRow::Kind::None)
                finish(QString(QLatin1String("")));
            else
                _select(row.id);
        });
        content()->addWidget(_list, 1);
        _empty = new QWidget(contentWidget());
        _empty->setObjectName(QStringLiteral("emptyEntry"));
        auto *emptyLayout = new QVBoxLayout(_empty);
        emptyLayout->setContentsMargins(0, metrics::space32, 0, metrics::space32);
        _emptySpinner = new ProgressSpinner(20, 2, palette::primary, _empty);
        emptyLayout->addWidget(_emptySpinner, 0, Qt::AlignCenter);
        _emptyLabel = new QLabel(QStringLiteral("无匹配联系人"), _empty);
        _emptyLabel->setTextFormat(Qt::PlainText);
        _emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
        QPalette pal = _emptyLabel->palette();
        pal.setColor(QPalette::WindowText, palette::textSecondary);
        _emptyLabel->setPalette(pal);
        emptyLayout->addWidget(_emptyLabel, 0, Qt::AlignCenter);
        content()->addWidget(_empty);
        content()->addStretch(0);
        // Comes last because rebuild() uses the spinners, model, list and empty entry created
        // above.
        rebuild();
    }

    SwipeListView *list() const { return _list; }

    // Keeps a pending timeout from starting a search while the sheet is being torn down.
    ~PersonPickerSheet() override { _debounce.stop(); }

private:
    void _onQueryChanged()
    {
        const QString q = _query->text().trimmed();
        // Each edit cancels the wait of the one before, so the server is asked only after a pause
        // of debounceMs.
        _debounce.stop();
        if (q.isEmpty() || !_canSearch) {
            // Dropping the server results sends _filtered() back to the candidates, either all of
            // them or those that match locally.
            _remoteResults.reset();
            _searching = false;
            rebuild();
            return;
        }
        _searching = true;
        // Shows the spinner at once. Until the reply comes, the rows are the last server results
        // if there are any, else the local matches.
        rebuild();
        _debounce.start(PersonPicker::debounceMs);
    }

    QCoro::Task<void> _runSearch()
    {
        // The sheet may be deleted during co_await, so after it no member may be touched before
        // self has been checked.
        QPointer<PersonPickerSheet> self(this);
        // Tells replies apart. If searches 4 and 5 are both under way, the reply to 4 finds
        // _searchSeq at 5 and is dropped, whichever arrives first.
        const quint64 seq = ++_searchSeq;
        const QString q = _query->text().trimmed();
        QList<Person> found;
        try {
            found = co_await _persons.findPersons(q);
        } catch (const std::exception &e) {
            qInfo().noquote() << QStringLiteral("PersonPicker: search failed: ") + QString::fromUtf8(e.what());
            // A failed search only ends the waiting state; _remoteResults is left alone, so the
            // rows stay as they were.
            if (self && seq == _searchSeq) {
                _searching = false;
                rebuild();
            }
            co_return;
        }
        if (!self || seq != _searchSeq)
            co_return;  // overtaken by a newer search, or the sheet is gone
        QList<QJsonObject> results;
        for (const Person &person : found)
            results.append(person.toJson());
        _remoteResults = std::move(results);
        _searching = false;
        rebuild();
    }

    // Expects q in lower case, as _filtered() passes it; only the person's side is lowered here.
    // So "ab" matches a name "xABc", while "AB" would match nothing.
    static bool _matchesLocal(const QJsonObject &person, const QString &q)
    {
        for (const char *key : {"name", "company", "title", "phone"})
            if (textOf(person, key).toLower().contains(q))
                return true;
        return false;
    }

    QList<QJsonObject> _filtered() const
    {
        const QString q = _query->text().trimmed().toLower();
        if (q.isEmpty())
            return _candidates;
        // Server results are shown as they came, without the local match, since the server may
        // have matched on other fields.
        if (_remoteResults)
            return *_remoteResults;
        QList<QJsonObject> rows;
        for (const QJsonObject &person : _candidates)
            if (_matchesLocal(person, q))
                rows.append(person);
        return rows;
    }

    std::optional<QJsonObject> _personById(const QString &id) const
    {
        // The record from the server search wins over the candidate with the same id. The
        // candidates are still searched, because a person ticked earlier may not be among the
        // current results.
        if (_remoteResults)
            for (const QJsonObject &person : *_remoteResults)
                if (textOf(person, "id") == id)
                    return person;
        for (const QJsonObject &person : _candidates)
            if (textOf(person, "id") == id)
                return person;
        return std::nullopt;
    }

    void _select(const QString &id)
    {
        if (_multi) {
            if (_selected.contains(id))
                _selected.removeAll(id);
            else
                _selected.append(id);
            rebuild();
            return;
        }
        // The person is handed over before finish() ends the sheet. An id without a record skips
        // the callback but is still returned.
        if (const auto person = _personById(id))
            _onChosen({*person});
        finish(id);
    }

    // Ids without a record are left out of the callback but stay in the result: with a, b and c
    // ticked and no record for b, _onChosen gets a and c while the sheet finishes with all three.
    void _commit()
    {
        QList<QJsonObject> found;
        for (const QString &id : _selected)
            if (const auto person = _personById(id))
                found.append(*person);
        if (!found.isEmpty())
            _onChosen(found);
        finish(QStringList(_selected));
    }

    PickerRow _rowOf(const QJsonObject &person, const QString &key) const
    {
        PickerRow row;
        row.key = key;
        row.id = textOf(person, "id");
        row.kind = _multi ? PickerRow::Kind::Check : PickerRow::Kind::Avatar;
        row.title = textOf(person, "name");
        QStringList parts;
        // Blank fields are skipped, so no separator is left dangling. If both are blank the
        // subtitle is empty and the row takes the lower height of 48.
        for (const char *field : {"company", "title"})
            if (const QString t = textOf(person, field); !t.isEmpty())
                parts << t;
        row.subtitle = parts.join(QStringLiteral(" · "));
        row.selected = _selected.contains(row.id);
        return row;
    }

    // Brings rows, spinners and the empty entry in line with the current state. Call it after
    // changing _selected, _searching or _remoteResults, as none of them updates the view by
    // itself.
    void rebuild()
    {
        _spinner->setVisible(_searching);
        QList<PickerRow> rows;
        if (!_multi && _allowNone) {
            PickerRow none;
            none.key = QStringLiteral("none");
            none.kind = PickerRow::Kind::None;
            none.title = QStringLiteral("不关联");
            // Marked when the sheet was opened without a current person.
            none.selected = _selected.isEmpty();
            rows.append(none);
        }
        const QList<QJsonObject> people = _filtered();
        QSet<QString> keys;
        int unkeyed = 0;
        for (const QJsonObject &person : people) {
            // By id; a record without one (or a repeated id) gets a key of its own.
            QString key = QStringLiteral("id:") + textOf(person, "id");
            // A size of 3 means that nothing follows "id:". Three records with the ids 7, 7 and
            // none get the keys "id:7", "#0" and "#1".
            if (key.size() == 3 || keys.contains(key))
                key = QStringLiteral("#%1").arg(unkeyed++);
            keys.insert(key);
            rows.append(_rowOf(person, key));
        }
        _model->setRows(std::move(rows));
        _list->setVisible(_model->rowCount() > 0);
        content()->setStretchFactor(_list, _list->isVisible() ? 1 : 0);
        // Looks at the people and not at the rows: in single mode the none row keeps the list
        // visible while the empty entry appears below it.
        _empty->setVisible(people.isEmpty());
        _emptySpinner->setVisible(_searching);
        _emptyLabel->setVisible(!_searching);
    }

    // Not owned; the provider must outlive the sheet and any search it has started.
    PersonProvider &_persons;
    QList<QJsonObject> _candidates;
    bool _multi;
    // The server can be asked (a token to send); else only the list given is searched.
    bool _canSearch = false;
    bool _allowNone;
    Chosen _onChosen;
    // Ids in the order they were ticked. They are kept apart from the rows, so ticks survive a
    // change of the query.
    QStringList _selected;
    QLineEdit *_query = nullptr;
    ProgressSpinner *_spinner = nullptr;
    SwipeListView *_list = nullptr;
    PickerModel *_model = nullptr;
    QWidget *_empty = nullptr;
    ProgressSpinner *_emptySpinner = nullptr;
    QLabel *_emptyLabel = nullptr;
    AppTimer _debounce;
    // Unset means no server answer to show, and the local match applies. A set but empty list
    // means the server found nobody, and then no local matches are shown.
    std::optional<QList<QJsonObject>> _remoteResults;
    bool _searching = false;
    quint64 _searchSeq = 0;
};

}  // namespace

QCoro::Task<QList<Person>> PersonPicker::_ensureLoaded(AppStores &stores)
{
    PersonProvider &persons = stores.persons();
    // Asks the server only when nothing is loaded yet and a user is signed in. Otherwise the list
    // in memory is returned as it is, even when empty.
    if (persons.loadedPersons().isEmpty() && stores.auth().isSignedIn())
        co_await persons.loadPersons(stores.auth().userId(), false);
    co_return persons.loadedPersons();
}

QCoro::Task<std::optional<QVariant>> PersonPicker::open(QWidget *context, AppStores &stores, QStringList selected,
                                                        bool multi, QString title)
{
    // Loading can take a while and the calling widget may be deleted meanwhile. In that case no
    // sheet is opened and the result is none.
    QPointer<QWidget> caller(context);
    const QList<Person> loaded = co_await _ensureLoaded(stores);
    if (!caller)
        co_return std::nullopt;
    QList<QJsonObject> candidates;
    for (const Person &person : loaded)
        candidates.append(person.toJson());
    PersonProvider *persons = &stores.persons();
    // A token enables the server search, and the none row is offered only when picking one person.
    // The callback copies the provider pointer, so it does not depend on this function's locals.
    auto *sheet =
        new PersonPickerSheet(caller, *persons, std::move(candidates), selected, multi, title,
                              stores.auth().hasToken(), !multi,
                              [persons](const QList<QJsonObject> &people) { persons->upsertPersons(people); });
    std::optional<QVariant> value = co_await BottomSheet::run(sheet);
    co_return value;
}

QCoro::Task<std::optional<QStringList>> PersonPicker::pickMulti(QWidget *context, AppStores &stores,
                                                                QStringList selectedIds, QString title)
{
    const std::optional<QVariant> value =
        co_await open(context, stores, std::move(selectedIds), true, std::move(title));
    // None means the sheet ended without a value, while an empty list means it was confirmed with
    // nobody ticked. Callers should keep the old choice only in the first case.
    if (!value)
        co_return std::nullopt;
    co_return value->toStringList();
}

QCoro::Task<std::optional<QString>> PersonPicker::pickSingle(QWidget *context, AppStores &stores, QString currentId)
{
    QStringList selected;
    // An empty id in the list would count as a selection, and rebuild() would then leave the none
    // row unmarked.
    if (!currentId.isEmpty())
        selected << currentId;
    const std::optional<QVariant> value =
        co_await open(context, stores, selected, false, QStringLiteral("关联联系人（可选）"));
    if (!value)
        co_return std::nullopt;
    // Either the id of the tapped person or what the none row finished with.
    co_return value->toString();
}
