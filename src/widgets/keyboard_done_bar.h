#pragma once

#include "widgets/keyboard_done_bar_style.h"

#include <QPointer>
#include <QWidget>

class QPushButton;

// Wraps a page. While an on-screen keyboard covers the bottom of the window,
// the page makes room for a bar just above the keyboard whose "完成" button
// takes the focus away (and so closes the keyboard). Without a keyboard, as on
// an ordinary desktop, the page fills the box and no bar is shown.
class KeyboardDoneBar : public QWidget {
    Q_OBJECT
public:
    explicit KeyboardDoneBar(QWidget *page = nullptr, QWidget *parent = nullptr,
                             const theme::DoneBarStyle &st = st::doneBar);

    void setPage(QWidget *page);
    QWidget *page() const { return _page; }

    // How far the keyboard covers the bottom of this box; follows the
    // platform's input panel and may also be set directly.
    void setBottomInset(int px);
    int bottomInset() const { return _inset; }

    bool isBarShown() const;
    QPushButton *doneButton() const { return _done; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void readInputPanel();
    void relayout();

    const theme::DoneBarStyle &_st;
    QPointer<QWidget> _page;
    QWidget *_bar;
    QPushButton *_done;
    int _inset = 0;
};
