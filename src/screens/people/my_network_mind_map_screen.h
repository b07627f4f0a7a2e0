#pragma once

#include "models/person.h"
#include "screens/people/phone_dialer.h"
#include "widgets/stated_page.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class AppStores;

// "我的人脉网络": the user as a disc at the top and one card per "my
// relation" label below it, listing the people of the first page that carry it.
class MyNetworkMindMapScreen : public StatedPage {
    Q_OBJECT
public:
    using Group = std::pair<QString, QList<Person>>;

    explicit MyNetworkMindMapScreen(AppStores &stores, QWidget *parent = nullptr);

    // Opens a person's editor (the app's editor page; tests put their own).
    std::function<QCoro::Task<void>(QWidget *context, Person person)> openEditor;
    // Opens the "tel" addresses this page dials (empty: the system's handler; tests put their own).
    PhoneDialer::Launcher dialLauncher;

    QCoro::Task<void> loadData();
    void dial(const QString &phone);

    // The people grouped by label: the nine preset labels first in their fixed
    // order, then the others ("未分类" for none) as they first occur.
    static QList<Group> groupPeople(const QList<Person> &people);

    bool isLoading() const { return _isLoading; }
    const std::optional<QString> &error() const { return _error; }
    const QList<Group> &groups() const { return _groups; }

Q_SIGNALS:
    void loaded();

protected:
    void startLoads() override;

private:
    void showState();
    QWidget *buildMindMap();
    QWidget *buildTypeGroup(const QString &name, const QList<Person> &people, const QColor &color, const QIcon &icon);
    QWidget *buildContactItem(const Person &person, const QColor &color);

    AppStores &_stores;
    bool _isLoading = true;
    std::optional<QString> _error;
    QList<Group> _groups;
};
