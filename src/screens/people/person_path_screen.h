#pragma once

#include "models/person.h"
#include "models/person_path.h"
#include "widgets/stated_page.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AppStores;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// Through whom the user reaches a person: the user picks a target among
// their people (the first page, or any person through the chooser's search)
// and the page lists the chain the server finds between the person and the
// target, one person per step with the relation of each link.
class PersonPathScreen : public StatedPage {
    Q_OBJECT
public:
    PersonPathScreen(AppStores &stores, QString personId, QString personName, QWidget *parent = nullptr);

    // Opens a chain person's editor (the app's editor page; tests put their own).
    std::function<QCoro::Task<void>(QWidget *context, Person person)> openEditor;

    QCoro::Task<void> loadPersons();
    QCoro::Task<void> findPath(QString targetId);
    QCoro::Task<void> showTargetSelector();
    // The chooser's candidates: the loaded people except the start, active ones only.
    QList<Person> candidates() const;

    bool isLoading() const { return _isLoading; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<PersonPath> &path() const { return _path; }
    const std::optional<QString> &targetId() const { return _targetId; }
    const QList<Person> &persons() const { return _persons; }
    QToolButton *targetButton() const { return _targetButton; }

Q_SIGNALS:
    void personsLoaded();
    void searched();

protected:
    void startLoads() override;

private:
    void showState();
    // The person is among `persons()`: page 1 and whom the chooser's search found and the user tapped.
    bool isKnown(const QString &id) const;
    QWidget *buildPathResult();
    QWidget *buildEdgeConnector(const PersonPath::Edge &edge);
    QWidget *buildPathNode(const Person &node, int index, bool isStart, bool isEnd);

    AppStores &_stores;
    QString _personId;
    QString _personName;

    bool _isLoading = false;
    std::optional<QString> _error;
    std::optional<PersonPath> _path;
    std::optional<QString> _targetId;
    QList<Person> _persons;
    quint64 _searchGeneration = 0;

    QToolButton *_targetButton = nullptr;
};
