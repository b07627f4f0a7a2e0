#pragma once

#include "models/account.h"
#include "models/person.h"
#include "models/person_relation.h"
#include "models/task.h"
#include "models/transaction.h"
#include "screens/people/phone_dialer.h"
#include "widgets/theme/icons.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class AppStores;
class PageAppBar;
class ProgressSpinner;
class PullRefreshArea;
class QToolButton;
class QVBoxLayout;
class SectionCard;

// The read-only dossier of one person: a header, one insight line and the
// cards of money, open commitments, dates, relations and contact methods, all
// from one load of six requests made at once. Opened with the opener's copy of
// the record, which it shows until the first load ends.
class PersonProfileScreen : public QWidget {
    Q_OBJECT
public:
    PersonProfileScreen(AppStores &stores, Person person, QWidget *parent = nullptr);

    // The relationship graph of a person (id, name). Unset: "图谱" does
    // nothing. Dossiers opened from this one inherit it.
    std::function<void(const QString &id, const QString &name)> onOpenGraph;

    // Gathers the person, the relations, the user's people, the linked tasks,
    // the linked transactions and the user's accounts, and applies them all at
    // once when every request ended well. Never fails. Only the latest load
    // applies its results.
    QCoro::Task<void> load();
    // Opens the person editor and loads again once it has closed.
    QCoro::Task<void> edit();
    void openGraph();
    // Pushes the statement of the person's iou account, when there is one.
    void openIouStatement();
    // Pushes the dossier of another person, known only by id and name.
    void openPerson(const QString &id, const QString &name);
    // Calls the digits and plus signs of the value; every failure is ignored.
    void dial(const QString &value);
    // Opens the "tel" addresses this page dials (empty: the system's handler; tests put their own).
    PhoneDialer::Launcher dialLauncher;

    // The state the cards read.
    const Person &person() const { return _person; }
    const QList<PersonRelation> &relations() const { return _relations; }
    const QList<Task> &tasks() const { return _tasks; }
    const QList<Transaction> &transactions() const { return _transactions; }
    const QHash<QString, QString> &personNames() const { return _names; }
    const std::optional<Account> &iouAccount() const { return _iouAccount; }
    bool isLoading() const { return _isLoading; }

    // Values derived from the state on every read.
    QString name() const { return _person.name(); }
    // The amounts of expenses and of incomes, in cents; transfers count in
    // neither, and a transaction without a known direction is an expense.
    // None for a sum too large to hold.
    std::optional<qint64> expenseCents() const;
    std::optional<qint64> incomeCents() const;

    struct ContactMethod {
        QString type;
        QString value;
    };
    QList<ContactMethod> contacts() const;

    struct NetworkEntry {
        QString id;
        QString name;
        QString type;
        QString label;
    };
    QList<NetworkEntry> network() const;

    QList<Task> pendingTasks() const;
    std::optional<Task> birthdayTask() const;
    std::optional<QDateTime> lastContact() const;
    // Calendar days from the last contact to today (negative for a later date).
    std::optional<qint64> daysSinceContact() const;

    struct Insight {
        icons::Icon icon;
        QColor color;
        const char *tone;  // the colour's name for the style sheet's tinted box
        QString text;
    };
    Insight insight() const;

    // "2024-03-05".
    static QString fmtDate(const QDateTime &date);

    PageAppBar *appBar() const { return _bar; }
    QToolButton *editButton() const { return _editButton; }
    PullRefreshArea *scrollArea() const { return _scroll; }
    // Null until the cards are first built.
    SectionCard *moneyCard() const { return _moneyCard; }

Q_SIGNALS:
    // The cards were rebuilt from the state.
    void rebuilt();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool takeKnownNames();
    // The store's record of the person, when it holds one.
    void takeStoresRecord();
    QHash<QString, QString> _takePeople(const QList<Person> &persons);
    QWidget *_makeIouLine(double balance, QWidget *body);
    void rebuild();
    QWidget *buildHeader();
    QWidget *buildInsight();
    SectionCard *buildMoneyCard();
    SectionCard *buildCommitmentsCard();
    SectionCard *buildDaysCard();
    SectionCard *buildNetworkCard();
    SectionCard *buildContactsCard();
    void startLoad();
    void leave();

    AppStores &_stores;
    Person _person;
    QList<PersonRelation> _relations;
    QList<Task> _tasks;
    QList<Transaction> _transactions;
    QHash<QString, QString> _names;
    std::optional<Account> _iouAccount;
    bool _isLoading = true;
    bool _started = false;
    // Raised by every load; a load that is no longer the latest drops its results.
    quint64 _loadGeneration = 0;
    // Saved in the editor, and not yet shown from the store or the server.
    bool _savedRecordAwaited = false;

    PageAppBar *_bar = nullptr;
    QToolButton *_editButton = nullptr;
    PullRefreshArea *_scroll = nullptr;
    QWidget *_cards = nullptr;
    QVBoxLayout *_cardsLayout = nullptr;
    SectionCard *_moneyCard = nullptr;
};
