/*
 * Creates the network pages and gives each an openEditor callback before it is shown. The graph
 * and path pages are pushed here, while the overview is returned without a parent for the caller
 * to place. The callbacks keep a pointer to the stores, which must outlive them.
 */
#include "screens/people/people_routes.h"

#include "models/person.h"
#include "screens/people/my_network_mind_map_screen.h"
#include "screens/people/person_detail_screen.h"
#include "screens/people/person_graph_screen.h"
#include "screens/people/person_path_screen.h"
#include "widgets/navigator.h"

PeopleRoutes::EditorOpener PeopleRoutes::editorOpener(AppStores &stores)
{
    AppStores *s = &stores;
    // The record is taken by value, so the coroutine owns it whatever happens to the caller's
    // copy.
    return [s](QWidget *context, Person person) -> QCoro::Task<void> {
        co_await PersonDetailScreen::open(context, *s, std::move(person));
    };
}

void PeopleRoutes::openGraph(QWidget *context, AppStores &stores, const QString &personId, const QString &personName)
{
    // Checked before the page is created: without a context or a navigator nothing would take
    // ownership of it.
    Navigator *nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        return;
    auto *page = new PersonGraphScreen(stores, personId, personName);
    page->openEditor = editorOpener(stores);
    nav->push(page);
}

void PeopleRoutes::openPath(QWidget *context, AppStores &stores, const QString &personId, const QString &personName)
{
    Navigator *nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        return;
    auto *page = new PersonPathScreen(stores, personId, personName);
    page->openEditor = editorOpener(stores);
    nav->push(page);
}

QWidget *PeopleRoutes::networkOverview(AppStores &stores)
{
    auto *page = new MyNetworkMindMapScreen(stores);
    page->openEditor = editorOpener(stores);
    return page;
}
