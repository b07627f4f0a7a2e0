#pragma once

#include "models/person.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class AppStores;
class QWidget;

// Choosing people for other forms in a bottom sheet: the people the store has
// loaded, filtered locally as the user types and, when signed in, matched by
// the server after a pause in typing. Chosen people the store lacks are added
// to it, so the forms can show their names.
class PersonPicker {
public:
    PersonPicker() = delete;

    // The ticked ids in the order they were ticked (the pre-ticked ones first),
    // or none when the sheet was dismissed.
    static QCoro::Task<std::optional<QStringList>> pickMulti(QWidget *context, AppStores &stores,
                                                             QStringList selectedIds, QString title);
    // The chosen id, "" for "不关联", or none when the sheet was closed.
    static QCoro::Task<std::optional<QString>> pickSingle(QWidget *context, AppStores &stores, QString currentId);

    // The store's loaded people, after loading the first page when there are
    // none and the user is signed in.
    static QCoro::Task<QList<Person>> _ensureLoaded(AppStores &stores);

    // The pause in typing before the server is asked.
    static constexpr int debounceMs = 300;

private:
    static QCoro::Task<std::optional<QVariant>> open(QWidget *context, AppStores &stores, QStringList selected,
                                                     bool multi, QString title);
};
