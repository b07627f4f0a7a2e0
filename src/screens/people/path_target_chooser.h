#pragma once

#include "models/person.h"
#include "platform/app_timer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class PersonProvider;
class ProgressSpinner;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The chain target dialog's content: a search field over a scrolling list of
// people, the chosen one ticked. Without a query it lists the candidates it
// was given; a query filters them by name and company at once and, after a
// pause in typing, lists whom the people search finds among all the user's
// people. Each row carries the person's company and phone, so namesakes read
// apart; a query that matches nobody says so.
class PathTargetChooser : public QWidget {
    Q_OBJECT
public:
    // `startId` is never offered; without `canSearch` only the candidates are.
    PathTargetChooser(PersonProvider &persons, QList<Person> candidates, QString startId,
                      std::optional<QString> chosenId, bool canSearch, QWidget *parent = nullptr);

    const std::optional<QString> &chosenId() const { return _chosenId; }
    // The person last tapped, as the list showed them (a candidate or one the
    // search found); none before a tap.
    const std::optional<Person> &chosen() const { return _chosen; }
    QLineEdit *searchField() const { return _search; }
    // The ids the list shows, in order.
    QStringList shownIds() const;
    bool isSearching() const { return _searching; }

    // The pause in typing before the server is asked.
    static constexpr int searchPauseMs = 300;

Q_SIGNALS:
    void chose(const QString &id);

private:
    void _buildList();
    void _onQueryChanged();
    QCoro::Task<void> _runSearch();
    bool _offered(const Person &person) const;
    QList<Person> _shown() const;
    void _refill();

    PersonProvider &_persons;
    QList<Person> _candidates;
    QString _startId;
    std::optional<QString> _chosenId;
    std::optional<Person> _chosen;
    bool _canSearch = false;
    QLineEdit *_search = nullptr;
    QWidget *_list = nullptr;
    QVBoxLayout *_rows = nullptr;
    QLabel *_empty = nullptr;
    ProgressSpinner *_spinner = nullptr;
    AppTimer _pause;
    // The search's answer for the query in the field.
    std::optional<QList<Person>> _found;
    bool _searching = false;
    quint64 _searchSeq = 0;
};
