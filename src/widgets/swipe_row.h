#pragma once

#include "widgets/swipe_row_style.h"
#include "widgets/theme/icons.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;
class SwipeGroup;

// A list row that slides left, under the pointer or on a context request, to
// uncover a pane of action buttons at its end (a fraction of the row's width,
// the buttons of equal width). A click on the closed row activates it; a click
// on the open row closes it; pressing an action closes the pane and reports it.
class SwipeRow : public QWidget {
    Q_OBJECT
public:
    explicit SwipeRow(QWidget *content, QWidget *parent = nullptr, const theme::SwipeRowStyle &st = st::swipeRow);
    ~SwipeRow() override;

    void addAction(const QString &key, icons::Icon icon, const QString &label, const QColor &background);
    // One open row at a time among the rows of a group.
    void setGroup(SwipeGroup *group);

    QWidget *content() const { return _content; }
    QList<QWidget *> actionButtons() const { return _buttons; }
    bool isOpen() const { return _open; }
    int paneWidth() const;
    // How far the content stands left of its resting place.
    int offset() const { return _offset; }

    void open();
    void close();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void activated();
    void actionTriggered(const QString &key);
    void openChanged(bool open);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setOpen(bool open);
    void slideTo(int target);
    void place();

    const theme::SwipeRowStyle &_st;
    QWidget *_content;
    QWidget *_pane;
    QList<QWidget *> _buttons;
    QPointer<SwipeGroup> _group;
    QVariantAnimation *_slide;
    bool _open = false;
    int _offset = 0;
    bool _pressed = false;
    bool _dragging = false;
    int _pressX = 0;
    int _pressOffset = 0;
};
