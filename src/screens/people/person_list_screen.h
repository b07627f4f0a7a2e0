#pragma once

#include "models/person.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QModelIndex>
#include <QPointF>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppStores;
class EmptyState;
class FloatingActionButton;
class OfflineBanner;
class ProgressSpinner;
class PersonListDelegate;
class PersonListModel;
class PersonListRows;
struct PersonsChange;
class QAction;
class QAbstractButton;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class SwipeListView;

// The 人脉 tab: the signed-in user's people from the people store, grouped by
// the user's relation to each, with a live server search, paging as the list
// nears its end, swipe actions to edit or delete, a draggable add button and
// the network and import buttons in the header. Everything shown comes from
// the store; a change of the store's people reaches only the rows it changed.
class PersonListScreen : public QWidget {
    Q_OBJECT
public:
    // One group of the list: its label, colour and people in store order.
    struct Group {
        QString label;
        QRgb color;
        QList<Person> people;
    };

    explicit PersonListScreen(AppStores &stores, QWidget *parent = nullptr);
    ~PersonListScreen() override;

    // Pages the screen pushes on the navigator; unset (or a null page): nothing.
    // The editor gets none for a new person; the list reloads when it closes.
    void setOpenEditor(std::function<QWidget *(std::optional<Person> person)> factory)
    {
        _openEditor = std::move(factory);
    }
    // The person's dossier, given a copy of the record.
    void setOpenPerson(std::function<QWidget *(const Person &person)> factory) { _openPerson = std::move(factory); }
    // The overview of the user's network.
    void setOpenNetwork(std::function<QWidget *()> factory) { _openNetwork = std::move(factory); }

    // "我的联系人" for a blank relation.
    static QString groupLabelOf(const Person &person);
    // Groups in the order of the user's relation types `types` (others last, in
    // the order first met); people keep their order within a group.
    static QList<Group> groupPersons(const QList<Person> &persons, const QStringList &types);

    // The person's row in the list model; invalid when not shown.
    QModelIndex rowFor(const QString &personId) const;
    const PersonListModel &listModel() const { return *_model; }
    QLineEdit *searchField() const { return _searchController; }
    FloatingActionButton *addButton() const { return _fab; }
    QPointF addButtonOffset() const { return {_fabRight, _fabBottom}; }
    SwipeListView *listArea() const { return _list; }
    QAbstractButton *networkButton() const { return _networkButton; }
    QAbstractButton *importButton() const { return _importButton; }

    void _loadPersons();
    QCoro::Task<void> _filterPersons(QString query);
    void _resetSearch();
    // As a pull on the list does: reload (the cache when signed out), end the search.
    void _refreshFromPull();
    void _openPersonDetail(std::optional<Person> person = std::nullopt);
    QCoro::Task<void> _deletePerson(Person person);
    QCoro::Task<void> _onImportPressed();
    void _onNetworkPressed();
    void _onScroll();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_buildHeader();
    void _buildDraggableFab();
    QWidget *_makeSpinnerPage();
    void _addEmptyPages();
    SwipeListView *_makeList();
    void _connectRefresh();
    void _startSearchListener();
    void onSearchValue();
    // The page for the store's state: spinner, empty states or the list, the banner and the footer.
    void showState();
    void followStore(const PersonsChange &change);
    void applyPadding();
    void openPerson(int row);

    AppStores &_stores;
    std::function<QWidget *(std::optional<Person>)> _openEditor;
    std::function<QWidget *(const Person &)> _openPerson;
    std::function<QWidget *()> _openNetwork;

    double _fabRight = 16;
    double _fabBottom = 16;
    bool _started = false;
    double _appliedScale = 0;
    bool _listening = false;
    // The field's last value (text, cursor, selection) the search listener saw.
    QString _seenText;
    int _seenCursor = 0;
    int _seenSelectionStart = -1;
    int _seenSelectionLength = 0;

    QWidget *_column = nullptr;
    QLineEdit *_searchController = nullptr;
    QAbstractButton *_networkButton = nullptr;
    QAbstractButton *_importButton = nullptr;
    OfflineBanner *_offline = nullptr;
    QStackedWidget *_body = nullptr;
    EmptyState *_noResults = nullptr;
    EmptyState *_noPeople = nullptr;
    SwipeListView *_list = nullptr;
    PersonListModel *_model = nullptr;
    std::unique_ptr<PersonListRows> _rows;
    PersonListDelegate *_delegate = nullptr;
    QWidget *_footer = nullptr;
    ProgressSpinner *_footerSpinner = nullptr;
    FloatingActionButton *_fab = nullptr;
    QAction *_refreshAction = nullptr;
};
