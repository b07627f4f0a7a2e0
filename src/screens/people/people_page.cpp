/*
 * Builds the people list and hands it factories for the pages it opens. They run long after this
 * call, so they capture a pointer to the stores, which must outlive the list.
 */
#include "screens/people/people_page.h"

#include "screens/people/people_routes.h"
#include "screens/people/person_detail_screen.h"
#include "screens/people/person_list_screen.h"
#include "screens/people/person_profile_screen.h"

#include <QPointer>

QWidget *buildPeoplePage(AppStores &stores)
{
    auto *list = new PersonListScreen(stores);
    AppStores *s = &stores;
    list->setOpenEditor(
        [s](std::optional<Person> person) -> QWidget * { return new PersonDetailScreen(*s, std::move(person)); });
    list->setOpenPerson([s, list](const Person &person) -> QWidget * {
        auto *page = new PersonProfileScreen(*s, person);
        // The list stands under every dossier, on the same navigator.
        QPointer<PersonListScreen> context(list);
        // The guarded pointer turns null if the list is destroyed before the dossier; the graph
        // request then does nothing.
        page->onOpenGraph = [s, context](const QString &id, const QString &name) {
            if (context)
                PeopleRoutes::openGraph(context, *s, id, name);
        };
        return page;
    });
    list->setOpenNetwork([s]() -> QWidget * { return PeopleRoutes::networkOverview(*s); });
    return list;
}
