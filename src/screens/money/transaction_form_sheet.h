/*
 * Holds the state of one money record while a user adds or edits it, and declares the steps that
 * fill and save it. Direction, ids, date and people sit in plain members that setters, pickers and
 * accessors share, while the input widgets are reached through pointers. Picking, parsing, loading
 * and submitting are coroutines, so they can finish after the page that started them has gone.
 * markClosed() sets the flag that alive() reads for that case.
 */
#pragma once

#include "models/transaction.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

// Forward declarations are enough here because these types appear only as pointers or references.
// A source file that calls into them must include their own headers.
class AppStores;
class AsyncSubmitButton;
class ChipRow;
class ProgressSpinner;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SelectField;
class TagEditor;
class TextFormField;
class TransactionDraft;

// The form of one money transaction: the one-line AI entry, direction,
// amount, category, people, account(s), date, note and tags. It saves through
// the money store and reports `saved` once the store has taken the record.
class TransactionFormSheet : public QWidget {
    Q_OBJECT
public:
    // An empty record means a new transaction; a filled one makes isEdit() true. The stores are
    // kept by reference, so they must outlive the form.
    TransactionFormSheet(AppStores &stores, std::optional<Transaction> record, QWidget *parent = nullptr);

    bool isEdit() const { return _record.has_value(); }
    // The match is exact and case-sensitive: "transfer" gives true, "Transfer" gives false.
    bool isTransfer() const { return _direction == QLatin1String("transfer"); }

    // As the direction buttons do.
    void selectDirection(const QString &direction);
    // The accessors that return a reference expose the member itself, so the value seen changes
    // with the form. Copy it before a co_await if the old value is still needed.
    const QString &direction() const { return _direction; }
    const std::optional<QString> &categoryId() const { return _categoryId; }
    const std::optional<QString> &accountId() const { return _accountId; }
    const std::optional<QString> &targetAccountId() const { return _targetAccountId; }
    const QStringList &personIds() const { return _personIds; }
    QStringList tags() const;
    // The date that is saved, "yyyy-MM-dd".
    const QString &date() const { return _date; }
    // As the pickers do when they return.
    void setCategoryId(const std::optional<QString> &id);
    // Takes a plain id, whereas setCategoryId() also accepts nullopt to say that nothing is
    // chosen.
    void chooseAccount(const QString &id);
    void chooseTargetAccount(const QString &id);
    void setPersonIds(const QStringList &ids);
    // 今天 / 昨天 of the quick-date menu.
    void setQuickDate(bool yesterday);
    void setDate(const QDate &date);

    QString legacyTypeFor() const;
    void ensureDefaultCategory();
    // A QCoro task starts running when called and, if it suspends, resumes from the event loop.
    // Form state may have changed by then.
    QCoro::Task<void> loadReferenceData();
    QCoro::Task<void> pickCategory();
    QCoro::Task<void> pickAccount();
    QCoro::Task<void> pickTargetAccount();
    QCoro::Task<void> pickPersons();
    QCoro::Task<void> pickDate();
    QCoro::Task<void> aiParse();
    QCoro::Task<void> submit();
    // Applies what the assistant read, in the fixed order.
    void applyParse(const TransactionDraft &draft);

    QString categoryDisplayName() const;
    QString accountDisplayName() const;
    QString targetAccountDisplayName() const;
    QString accountBalanceText() const;
    QString targetAccountBalanceText() const;
    QString personName(const QString &id) const;

    // The page has gone: results that arrive later change nothing.
    void markClosed() { _closed = true; }
    bool isParsing() const { return _parsing; }

    TextFormField *amountField() const { return _amountField; }
    QLineEdit *aiField() const { return _aiField; }
    QPushButton *aiButton() const { return _aiButton; }
    QPushButton *directionButton(const QString &direction) const;
    SelectField *categoryField() const { return _categoryField; }
    SelectField *accountField() const { return _accountField; }
    SelectField *targetAccountField() const { return _targetField; }
    QWidget *peopleField() const { return _peopleBlock; }
    SelectField *dateField() const { return _dateField; }
    QLineEdit *noteField() const { return _noteField; }
    TagEditor *tagEditor() const { return _tagEditor; }
    AsyncSubmitButton *saveButton() const { return _save; }
    // The message under a picker field ("" when none).
    QString errorTextOf(const QWidget *field) const;

Q_SIGNALS:
    // Carries no data, so a listener that needs the new record has to read it elsewhere.
    void saved();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void _buildAiEntry(QVBoxLayout *column);
    void _buildDirections(QVBoxLayout *column);
    void _buildAmount(QVBoxLayout *column);
    void _buildCategory(QVBoxLayout *column);
    void _buildPeople(QVBoxLayout *column);
    void _buildAccounts(QVBoxLayout *column);
    void _buildDate(QVBoxLayout *column);
    void _buildNoteAndTags(QVBoxLayout *column);
    // The step must be a member coroutine without arguments, as submit() and pickDate() are;
    // applyParse() does not fit this type.
    void _runOnClick(QAbstractButton *button, QCoro::Task<void> (TransactionFormSheet::*step)(), const char *context);
    void refresh();
    void showBalances();
    // Reads a member, so it tells whether the page has closed and can only be asked while the form
    // object still exists.
    bool alive() const { return !_closed; }
    bool validate();
    QWidget *labelled(const QString &label, QWidget *field, QLabel **labelOut = nullptr);
    QLabel *errorLabelFor(QWidget *field) const;

    // Members are initialised in the order declared here, whatever order a constructor lists them
    // in, so _record is ready before the fields below it.
    AppStores &_stores;
    std::optional<Transaction> _record;
    QString _direction = QStringLiteral("expense");
    // For these ids nullopt means no choice, which is distinct from an empty string.
    std::optional<QString> _categoryId;
    std::optional<QString> _accountId;
    std::optional<QString> _targetAccountId;
    double _amount = 0;
    QString _date;
    QStringList _personIds;
    bool _parsing = false;
    bool _closed = false;
    bool _started = false;

    // The widget pointers start as null, so their accessors return null until the matching part of
    // the form is built.
    QLineEdit *_aiField = nullptr;
    QPushButton *_aiButton = nullptr;
    ProgressSpinner *_aiSpinner = nullptr;
    QList<QPushButton *> _directionButtons;
    TextFormField *_amountField = nullptr;
    QWidget *_categoryBlock = nullptr;
    SelectField *_categoryField = nullptr;
    QWidget *_peopleBlock = nullptr;
    ChipRow *_personChips = nullptr;
    QLabel *_noPeople = nullptr;
    SelectField *_accountField = nullptr;
    QLabel *_accountBalance = nullptr;
    QWidget *_targetBlock = nullptr;
    SelectField *_targetField = nullptr;
    QLabel *_targetBalance = nullptr;
    SelectField *_dateField = nullptr;
    QToolButton *_quickDate = nullptr;
    QLineEdit *_noteField = nullptr;
    TagEditor *_tagEditor = nullptr;
    AsyncSubmitButton *_save = nullptr;
};
