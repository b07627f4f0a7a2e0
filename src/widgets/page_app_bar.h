#pragma once

#include "widgets/page_app_bar_style.h"

#include <QWidget>

class QLabel;
class QToolButton;

// The top bar of a pushed page: a back button and the page's title. It only
// reports the back press; the page decides how it leaves.
class PageAppBar : public QWidget {
    Q_OBJECT
public:
    explicit PageAppBar(const QString &title, QWidget *parent = nullptr,
                        const theme::PageAppBarStyle &st = st::pageAppBar);

    QString title() const;
    void setTitle(const QString &title);
    QToolButton *backButton() const { return _back; }

Q_SIGNALS:
    void backRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const theme::PageAppBarStyle &_st;
    QToolButton *_back = nullptr;
    QLabel *_title = nullptr;
};
