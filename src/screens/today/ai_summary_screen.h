#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class AppStores;
class ProgressSpinner;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ScrollColumn;

// The page "AI 总结": reviews that the server writes from the user's own data,
// one tab each for the day (日省), the month (月省) and the year (年省). Each
// tap requests the tab's review; nothing is stored.
class AISummaryScreen : public QWidget {
    Q_OBJECT
public:
    explicit AISummaryScreen(AppStores &stores, QWidget *parent = nullptr);

    // "日省", "月省", "年省".
    static const QStringList &tabs();

    int selectedIndex() const { return _selectedIndex; }
    bool isLoading() const { return _loading; }
    QString content() const { return _content; }
    // The date line of the selected tab ("今日：2026-03-05" and so on).
    QString currentDate() const;

    // A tap on a tab: selects it and requests its review. Ignored while a
    // request runs, so a reply always shows under the tab it was asked for.
    void tapTab(int index);
    // Requests the review of the tab with this label and shows it; one request
    // at a time. Never throws: failures become a message.
    QCoro::Task<void> fetchAI(QString label);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildAppBar();
    QWidget *buildTabBand();
    void refresh();
    void refreshTabs();
    void rebuildBody();
    QWidget *buildHeaderCard(qreal scale);
    QWidget *buildResultCard(qreal scale);
    void _addResult(QVBoxLayout *column, QWidget *inner, qreal scale);
    void _addEmptyResult(QVBoxLayout *column, QWidget *inner, const QString &label, qreal scale);
    QWidget *buildTip(qreal scale);
    void showMessage(const QString &text);

    AppStores &_stores;
    int _selectedIndex = 0;
    bool _loading = false;
    QString _content;

    qreal _builtScale = 0;
    QLabel *_title = nullptr;
    QList<QPushButton *> _tabButtons;
    QStackedWidget *_stack = nullptr;
    ProgressSpinner *_spinner = nullptr;
    ScrollColumn *_scroll = nullptr;
};
