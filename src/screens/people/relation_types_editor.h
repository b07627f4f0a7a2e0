#pragma once

#include "widgets/app_dialog.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AppStores;
class Person;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The dialog that adds, renames and deletes the user's relation types and
// restores the presets. Every change is stored at once; "完成" only reports
// whether anything changed. A rename also moves the loaded people who carry
// the old name; a type that loaded people carry cannot be deleted.
class RelationTypesEditor : public AppDialog {
    Q_OBJECT
public:
    RelationTypesEditor(QWidget *context, AppStores &stores);

    // Opens the dialog: true when "完成" closed it after a change, false for
    // "完成" without one, none when it was dismissed otherwise. `onRenamed`
    // runs once per rename, while the dialog is still open.
    static QCoro::Task<std::optional<bool>> edit(QWidget *context, AppStores &stores,
                                                 std::function<void(const QString &, const QString &)> onRenamed);

    const QStringList &types() const { return _types; }
    bool hasChanged() const { return _changed; }
    std::optional<QString> message() const { return _message; }

    void addType();
    QCoro::Task<void> renameType(QString oldName);
    void deleteType(const QString &name);
    void resetToDefault();
    // How many of the people carry each non-empty "my_relation_type", as it stands.
    static QHash<QString, int> usageOf(const QList<Person> &people);

    QLineEdit *newTypeField() const { return _field; }
    QPushButton *addButton() const { return _addButton; }
    QPushButton *resetButton() const { return _reset; }
    QPushButton *doneButton() const { return _done; }
    QLabel *messageLabel() const { return _messageLabel; }
    // The usage line of a type's row ("" when it has none).
    QString usageText(const QString &name) const;

Q_SIGNALS:
    void renamed(const QString &oldName, const QString &newName);

private:
    void refresh();
    // Stores the list; false (list unchanged, the failure in the message line) when the preferences refuse it.
    bool store(const QStringList &types);

    AppStores &_stores;
    QStringList _types;
    bool _changed = false;
    std::optional<QString> _message;
    QLabel *_messageLabel;
    QWidget *_list;
    QVBoxLayout *_listLayout;
    QLineEdit *_field;
    QPushButton *_addButton;
    QPushButton *_reset;
    QPushButton *_done;
};
