/*
 * Lets a page ask the user for one or several people and returns their ids. `pickMulti` and
 * `pickSingle` both go through `open`, which has the store's people loaded, runs the sheet and
 * hands back its raw value. An empty optional means that no value came back or the asking page was
 * gone, and both wrappers pass it on.
 */
#include "screens/people/person_picker.h"

#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "screens/people/person_picker_sheet.h"
#include "services/request_scope.h"
#include "widgets/bottom_sheet.h"

#include <QPointer>

QCoro::Task<QList<Person>> PersonPicker::_ensureLoaded(AppStores &stores)
{
    PersonProvider &persons = stores.persons();
    // Loads only when the store is empty and the user is signed in; otherwise the list is returned
    // as it stands, even empty.
    if (persons.loadedPersons().isEmpty() && stores.auth().isSignedIn())
        co_await persons.loadPersons(false);
    co_return persons.loadedPersons();
}

QCoro::Task<std::optional<QVariant>> PersonPicker::open(QWidget *context, AppStores &stores, QStringList selected,
                                                        bool multi, QString title)
{
    QPointer<QWidget> caller(context);
    // Read for the page that asked: it waits on the people.
    auto loading = RequestScope::call(context, [&] { return _ensureLoaded(stores); });
    const QList<Person> loaded = co_await std::move(loading);
    // The page may close during the load, and the sheet needs it as a live parent.
    if (!caller)
        co_return std::nullopt;
    PersonProvider *persons = &stores.persons();
    auto *sheet =
        new PersonPickerSheet(caller, *persons, loaded, selected, multi, title, stores.auth().hasToken(), !multi,
                              [persons](const QList<Person> &people) { persons->upsertPersons(people); });
    std::optional<QVariant> value = co_await BottomSheet::run(sheet);
    co_return value;
}

QCoro::Task<std::optional<QStringList>> PersonPicker::pickMulti(QWidget *context, AppStores &stores,
                                                                QStringList selectedIds, QString title)
{
    const std::optional<QVariant> value =
        co_await open(context, stores, std::move(selectedIds), true, std::move(title));
    if (!value)
        co_return std::nullopt;
    co_return value->toStringList();
}

QCoro::Task<std::optional<QString>> PersonPicker::pickSingle(QWidget *context, AppStores &stores, QString currentId)
{
    QStringList selected;
    // An empty id means no selection, not a list holding one empty string.
    if (!currentId.isEmpty())
        selected << currentId;
    const std::optional<QVariant> value =
        co_await open(context, stores, selected, false, QStringLiteral("关联联系人（可选）"));
    // Kept apart from an empty string, so callers must test the optional first.
    if (!value)
        co_return std::nullopt;
    co_return value->toString();
}
