#pragma once

#include <QWidget>

class PageAppBar;
class QStackedWidget;

// A pushed page that shows one state at a time (loading, error, empty, data)
// under its app bar: the page background, a bar whose back button pops the
// navigator, and a stacked body. The first show starts the page's loads once
// the first frame is out.
class StatedPage : public QWidget {
    Q_OBJECT
public:
    // A narrowed body stands centred on a wide window.
    enum class BodyWidth { Full, Narrowed };

    StatedPage(const QString &title, BodyWidth width, QWidget *parent = nullptr);

    PageAppBar *appBar() const { return _bar; }
    QStackedWidget *body() const { return _body; }

protected:
    // Shows `next` in the body and drops the page shown before it.
    void showPage(QWidget *next);
    // Called once, after the first frame the page is shown in.
    virtual void startLoads() {}
    void leave();

    void showEvent(QShowEvent *event) override;

private:
    PageAppBar *_bar = nullptr;
    QStackedWidget *_body = nullptr;
    bool _started = false;
};
