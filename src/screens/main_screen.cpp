/*
 * An empty, named shell; the stores it references must outlive it.
 */
#include "screens/main_screen.h"

#include "providers/app_stores.h"

MainScreen::MainScreen(AppStores &stores, QWidget *parent) : QWidget(parent), _stores(stores)
{
    setObjectName(QStringLiteral("MainScreen"));
}
