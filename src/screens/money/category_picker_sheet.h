#pragma once

#include "models/transaction_category.h"
#include "widgets/bottom_sheet.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class AppStores;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The two-level category tree of one direction, with a filter and "新增项目".
// A top-level category with children is chosen through one of them; one
// without children is chosen itself. Closes with the chosen or created record.
class CategoryPickerSheet : public BottomSheet {
    Q_OBJECT
public:
    CategoryPickerSheet(QWidget *context, AppStores &stores, QList<TransactionCategory> categories,
                        QList<TransactionCategory> allCategories, QString direction, std::optional<QString> selectedId);

    static QCoro::Task<std::optional<TransactionCategory>> pick(QWidget *context, AppStores &stores,
                                                                QList<TransactionCategory> categories,
                                                                QList<TransactionCategory> allCategories,
                                                                QString direction, std::optional<QString> selectedId);

    void setFilter(const QString &text);
    QString filter() const { return _filter; }
    QLineEdit *filterField() const { return _filterField; }
    QPushButton *newButton() const { return _newButton; }
    // The ids of the top-level rows shown, in order.
    QStringList shownIds() const;
    bool isExpanded(const QString &topLevelId) const;
    void setExpanded(const QString &topLevelId, bool expanded);
    // The choosable row of a child, or of a top-level category without children.
    QPushButton *choiceButton(const QString &id) const;

    QCoro::Task<void> createNewCategory();
    // A "#RRGGBB" or "RRGGBB" colour text; the theme's primary colour otherwise.
    static QColor colorOf(const std::optional<QString> &text);
    // The name itself, a child's name, or the empty filter.
    static bool passesFilter(const TransactionCategory &category, const QList<TransactionCategory> &all,
                             const QString &filter);

private:
    void rebuildList();
    QWidget *_makeChoices(const TransactionCategory &c, const QString &id, const QColor &color, QWidget *row);
    QWidget *_makeHeading(double scale);
    void _makeList(double scale);
    QList<TransactionCategory> childrenOf(const QString &id) const;

    AppStores &_stores;
    QList<TransactionCategory> _categories;
    QList<TransactionCategory> _allCategories;
    QString _direction;
    std::optional<QString> _selectedId;
    QString _filter;
    QLineEdit *_filterField = nullptr;
    QPushButton *_newButton = nullptr;
    QWidget *_list = nullptr;
    QVBoxLayout *_listLayout = nullptr;
    QLabel *_noMatch = nullptr;
    QHash<QString, bool> _expanded;
    QHash<QString, QWidget *> _rows;
    QHash<QString, QWidget *> _bodies;
    QHash<QString, QPushButton *> _choices;
};
