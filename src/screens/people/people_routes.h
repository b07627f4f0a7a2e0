#pragma once

#include "models/person.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class AppStores;
class QWidget;

// The people network's pages, pushed over a widget's navigator, wired to
// open the person editor where they show a person.
namespace PeopleRoutes {
using EditorOpener = std::function<QCoro::Task<void>(QWidget *context, Person person)>;
// Opens the person editor for the record and completes once it has closed.
EditorOpener editorOpener(AppStores &stores);
void openGraph(QWidget *context, AppStores &stores, const QString &personId, const QString &personName);
void openPath(QWidget *context, AppStores &stores, const QString &personId, const QString &personName);
QWidget *networkOverview(AppStores &stores);
}  // namespace PeopleRoutes
