#pragma once

#include "models/task.h"
#include "models/transaction.h"
#include "widgets/app_card.h"
#include "widgets/theme/icons.h"

#include <QList>
#include <QStringList>

class ProgressSpinner;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// "关联数据": a collapsible card with the counts of a person's linked tasks
// and transactions and the first few of each.
class RelatedRecordsCard : public AppCard {
    Q_OBJECT
public:
    explicit RelatedRecordsCard(QWidget *parent = nullptr);

    void setRecords(const QList<Task> &tasks, const QList<Transaction> &transactions);
    void setLoading(bool loading);
    bool isLoading() const { return _loading; }
    void setExpanded(bool expanded);
    bool isExpanded() const { return _expanded; }

    QAbstractButton *header() const { return _header; }
    // What the card shows, line by line, for tests and accessibility:
    // the two count boxes ("关联任务", "3 项", "关联任务 · 未完成 2"), then
    // the headings and tiles ("<title>|<trailing>"), or the empty line.
    QStringList shownLines() const;

    static constexpr int kTilesShown = 5;

private:
    void rebuild();
    void _addCountBoxes();
    void _addCountBox(QHBoxLayout *boxes, icons::Icon icon, const QColor &color, const QString &title,
                      const QString &count, const QString &caption, int number);
    void _addSectionLabel(const QString &text);
    void _addTile(const QString &title, const QString &trailing, const QColor &color);

    QList<Task> _tasks;
    QList<Transaction> _transactions;
    bool _loading = false;
    bool _expanded = false;
    QAbstractButton *_header;
    ProgressSpinner *_spinner;
    QWidget *_content;
    QVBoxLayout *_contentLayout;
    QStringList _lines;
};
