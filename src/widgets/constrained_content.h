#pragma once

#include <QPointer>
#include <QWidget>

class QHBoxLayout;

// Narrows a page's content by the window width: while the window is no wider
// than the content may be the child fills the box, otherwise it stands centred
// at most that wide.
class ConstrainedContent : public QWidget {
    Q_OBJECT
public:
    explicit ConstrainedContent(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return _child; }
    // Whether the child stands in a narrowed box at the current window width.
    bool isConstrained() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateLimit();

    QPointer<QWidget> _child;
};
