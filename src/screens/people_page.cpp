/*
 * Builds the people list and gives it the functions that make its editor and profile pages; these
 * keep a pointer to the stores, which must outlive the list.
 */
#include "screens/people_page.h"

#include "screens/person_form_page.h"
#include "screens/person_list_screen.h"
#include "screens/person_profile_screen.h"

QWidget *buildPeoplePage(AppStores &stores)
{
    auto *list = new PersonListScreen(stores);
    AppStores *s = &stores;
    list->setOpenEditor([s](std::optional<Person> person) -> QWidget * {
        return new PersonDetailScreen(*s, std::move(person));
    });
    list->setOpenPerson([s](const Person &person) -> QWidget * { return new PersonProfileScreen(*s, person.toJson()); });
    return list;
}
