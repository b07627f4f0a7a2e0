#pragma once

#include "models/person_relation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "widgets/app_card.h"

#include <functional>
#include <memory>
#include <optional>

class AppStores;
class PersonDetailScreen;
class ProgressSpinner;
class QAbstractButton;
class QDialog;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The editor's "人脉图谱" card: how the person's relations spread over the
// kinds, who introduced the user, the graph and chain buttons, adding a
// relation, and the first ten relations with a dialog to remove them. For a
// person not saved yet it collects the editor's pending relations instead.
class PersonRelationsPanel : public AppCard {
    Q_OBJECT
public:
    static constexpr int kShownLines = 10;

    PersonRelationsPanel(AppStores &stores, PersonDetailScreen &editor, QWidget *parent = nullptr);

    struct StatEntry {
        QString type;
        QString label;
        int count = 0;
        QRgb color = 0;
    };
    // Counts of the eight kinds (not "my_relation", not labels), in kind order;
    // a relation without a type counts as "other".
    static QList<StatEntry> buildRelationStats(const QList<PersonRelation> &list);

    QCoro::Task<void> loadRelations();
    QCoro::Task<void> showAddRelationDialog();
    QCoro::Task<void> showManageRelationsDialog();

    // What the panel lists: the pending relations while new, else the saved ones.
    QList<PersonRelation> shownList() const;
    // "<name> · <label>".
    QString lineText(const PersonRelation &relation) const;
    // The people the add dialog offers.
    QList<QString> candidateIds() const;

    const QList<PersonRelation> &relations() const { return _relations; }
    bool loadingRelations() const { return _loadingRelations; }
    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    // Rebuilds the content from the state.
    void rebuild();

Q_SIGNALS:
    void relationsLoaded();
    // The dialog's request ended (added or failed).
    void addFinished(bool added);
    void deleteFinished(bool deleted);
    // "去添加联系人": the editor closes.
    void leaveRequested();

private:
    QString otherPerson(const PersonRelation &relation) const;
    void _addStats(const QList<PersonRelation> &list);
    void _addIntroducer();
    void _addRouteButtons();
    void _addRelationLines(const QList<PersonRelation> &list, bool isNew);
    void _addEmptyLine(bool isNew);
    QCoro::Task<void> _showNoCandidates(bool isNew);
    QCoro::Task<void> _createRelation(QPointer<QDialog> guard, QPushButton *add, QString id, QString related,
                                      QString relationLabel, QString relationType);
    QCoro::Task<void> _deleteRelation(QPointer<QDialog> guard, std::shared_ptr<std::function<void()>> fill,
                                      QString relationId, QPointer<QToolButton> button);

    AppStores &_stores;
    PersonDetailScreen &_editor;
    QList<PersonRelation> _relations;
    bool _loadingRelations = false;
    bool _expanded = false;
    quint64 _loadGeneration = 0;

    QAbstractButton *_header = nullptr;
    ProgressSpinner *_spinner = nullptr;
    QWidget *_content = nullptr;
    QVBoxLayout *_contentLayout = nullptr;
};
