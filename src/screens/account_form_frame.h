#pragma once

#include <QWidget>

class PageAppBar;
class QScrollArea;
class QVBoxLayout;

// The frame of the account pages (profile, password, avatar): a white app bar
// over a scrolling column on the page colour, narrowed for wide windows and
// inset by the window's page padding.
class AccountFormFrame : public QWidget {
    Q_OBJECT
public:
    explicit AccountFormFrame(const QString &title, QWidget *parent = nullptr);

    PageAppBar *appBar() const { return _appBar; }
    QScrollArea *scrollArea() const { return _scroll; }
    QVBoxLayout *column() const { return _column; }

Q_SIGNALS:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyPadding();

    PageAppBar *_appBar = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_column = nullptr;
};
