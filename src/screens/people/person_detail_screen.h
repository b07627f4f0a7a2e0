#pragma once

#include "models/person.h"
#include "models/person_contacts.h"
#include "models/person_relation.h"
#include "models/task.h"
#include "models/transaction.h"
#include "screens/people/phone_dialer.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class AppStores;
class AsyncSubmitButton;
class ContactEditor;
class PageAppBar;
class PersonRelationsPanel;
class QPlainTextEdit;
class QVBoxLayout;
class RelatedRecordsCard;
class RelationTypeField;
class ScrollColumn;
class TagEditor;
class TextFormField;
struct PersonChanges;

// The full page on which the user adds a person (no record) or edits one:
// name, company, job title, "my relation", value score, notes, contact
// methods and tags, and for a saved person the linked tasks and transactions.
// Nothing is stored before "保存"; the back button drops the edits. A record
// that carries only some fields (from the graph or a chain) is reloaded whole
// from the server when the page opens.
class PersonDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit PersonDetailScreen(AppStores &stores, std::optional<Person> person = std::nullopt,
                                QWidget *parent = nullptr);

    // Opens the "tel" addresses this page dials (empty: the system's handler; tests put their own).
    PhoneDialer::Launcher dialLauncher;

    // Pushes the page over `context`'s navigator and completes when it has
    // closed (or is gone): true when it saved something.
    static QCoro::Task<bool> open(QWidget *context, AppStores &stores, std::optional<Person> person);

    // No record, or a record without an id.
    bool isNew() const;
    // The record's id; none for a new person.
    std::optional<QString> personId() const { return recordId(); }
    QString title() const;

    // Validates and saves as "保存" does; closes the page when the save is kept.
    QCoro::Task<void> save();

    // The form's state.
    QString myRelationType() const { return _myRelationType; }
    const QList<Person> &allPersons() const { return _allPersons; }
    std::optional<QString> introducedBy() const { return _introducedBy; }
    const QList<Transaction> &relatedTransactions() const { return _relatedTransactions; }
    bool loadingRelated() const { return _loadingRelated; }
    // The name of a loaded person; none for a blank id or one not loaded.
    std::optional<QString> personNameById(const std::optional<QString> &id) const;

    // Relations entered for a person not saved yet; the first save creates them.
    const QList<PersonRelation> &pendingRelations() const { return _pendingRelations; }
    void addPendingRelation(const PersonRelation &relation);
    void removePendingRelation(int index);
    // Waits for the user's people (up to 500) into allPersons.
    QCoro::Task<void> loadAllPersons();
    PersonRelationsPanel *relationsPanel() const { return _relationsPanel; }

    PageAppBar *appBar() const { return _bar; }
    TextFormField *nameField() const { return _name; }
    TextFormField *companyField() const { return _company; }
    TextFormField *titleField() const { return _title; }
    RelationTypeField *relationField() const { return _relation; }
    TextFormField *valueScoreField() const { return _valueScore; }
    QPlainTextEdit *notesEdit() const { return _notes; }
    ContactEditor *contactEditor() const { return _contacts; }
    TagEditor *tagEditor() const { return _tags; }
    // Null for a new person.
    RelatedRecordsCard *relatedCard() const { return _related; }
    AsyncSubmitButton *saveButton() const { return _saveButton; }

Q_SIGNALS:
    // A save was kept; the page closes next.
    void saved();
    // The page has closed (after a save or by the back button).
    void closed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    ScrollColumn *buildScroll(QVBoxLayout *outer);
    void buildTextFields(QWidget *body, QVBoxLayout *column);
    void buildNotes(QWidget *body, QVBoxLayout *column);
    void buildLinks(QWidget *body, QVBoxLayout *column);
    QWidget *buildSaveBar();
    void _fillControllers(const std::optional<Person> &person);
    // The person's values as the form shows them.
    struct FormValues {
        QString name, company, title, notes, valueScore, relation;
        QStringList tags;
        QList<ContactEntry> contacts;
    };
    FormValues formValues() const;
    // Lays a fresh copy over the form: only fields still holding what the form
    // put there take the fresh value, so text typed meanwhile is kept.
    void applyFresh(const Person &fresh);
    void startLoads();
    QCoro::Task<void> loadFreshPerson();
    QCoro::Task<void> loadRelated();
    QCoro::Task<QString> createPendingRelations(const QString &personId);
    // The form read for a save.
    struct SaveInput {
        QString name, company, jobTitle, notes, tags, relation;
        QList<ContactEntry> rows;
        LegacyContacts legacy;
        // As the person's change carries the list (PersonChanges::contacts).
        QJsonArray contacts;
        QStringList tagList;
        qint64 score = 0;
    };
    SaveInput saveInput() const;
    QCoro::Task<std::optional<QString>> saveNew(const SaveInput &in);
    QCoro::Task<std::optional<QString>> saveEdit(const SaveInput &in);
    PersonChanges personChanges(const SaveInput &in) const;
    void leave();
    std::optional<QString> recordId() const;

    AppStores &_stores;
    std::optional<Person> _person;
    // The fields the records the form was filled from held.
    Person::FormFields _known;
    FormValues _filled;  // what the form last put into its fields
    bool _started = false;
    bool _left = false;

    QString _myRelationType;
    QList<Person> _allPersons;
    std::optional<QString> _introducedBy;
    QList<PersonRelation> _pendingRelations;
    QList<Task> _relatedTasks;
    QList<Transaction> _relatedTransactions;
    bool _loadingRelated = false;

    PageAppBar *_bar = nullptr;
    TextFormField *_name = nullptr;
    TextFormField *_company = nullptr;
    TextFormField *_title = nullptr;
    RelationTypeField *_relation = nullptr;
    TextFormField *_valueScore = nullptr;
    QPlainTextEdit *_notes = nullptr;
    ContactEditor *_contacts = nullptr;
    TagEditor *_tags = nullptr;
    RelatedRecordsCard *_related = nullptr;
    PersonRelationsPanel *_relationsPanel = nullptr;
    AsyncSubmitButton *_saveButton = nullptr;
};
