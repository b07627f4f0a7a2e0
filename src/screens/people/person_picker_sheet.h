#pragma once

#include "models/person.h"
#include "platform/app_timer.h"
#include "screens/people/person_picker_model.h"
#include "widgets/bottom_sheet.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class PersonProvider;
class ProgressSpinner;
class QLabel;
class QLineEdit;
class SwipeListView;

// The bottom sheet PersonPicker shows: the candidates filtered as the user
// types, or the server's matches once a search after a pause in typing came
// back. Finishes with the ticked ids (several people), the chosen id, or ""
// for "不关联"; `onChosen` gets the chosen people's records first.
class PersonPickerSheet : public BottomSheet {
public:
    using Chosen = std::function<void(const QList<Person> &)>;

    PersonPickerSheet(QWidget *context, PersonProvider &persons, QList<Person> candidates,
                      const QStringList &initialSelected, bool multi, const QString &title, bool canSearch,
                      bool allowNone, Chosen onChosen);
    ~PersonPickerSheet() override;

    SwipeListView *list() const { return _list; }

private:
    QWidget *_makeHeaderButton();
    QWidget *_buildSearchRow();
    void _buildList();
    void _buildEmpty();

    void _onQueryChanged();
    QCoro::Task<void> _runSearch();
    static bool _matchesLocal(const Person &person, const QString &q);
    QList<Person> _filtered() const;
    std::optional<Person> _personById(const QString &id) const;
    void _select(const QString &id);
    void _commit();
    PersonPickerRow _rowOf(const Person &person, const QString &key) const;
    void rebuild();

    PersonProvider &_persons;
    QList<Person> _candidates;
    bool _multi;
    // The server can be asked (a token to send); else only the list given is searched.
    bool _canSearch = false;
    bool _allowNone;
    Chosen _onChosen;
    QStringList _selected;
    QLineEdit *_query = nullptr;
    ProgressSpinner *_spinner = nullptr;
    SwipeListView *_list = nullptr;
    PersonPickerModel *_model = nullptr;
    QWidget *_empty = nullptr;
    ProgressSpinner *_emptySpinner = nullptr;
    QLabel *_emptyLabel = nullptr;
    AppTimer _debounce;
    std::optional<QList<Person>> _remoteResults;
    bool _searching = false;
    quint64 _searchSeq = 0;
};
