#pragma once

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;
class SwipeRow;

// The rows of one list: opening one row closes the one open before, and
// scrolling the list closes it too.
class SwipeGroup : public QObject {
    Q_OBJECT
public:
    explicit SwipeGroup(QObject *parent = nullptr);

    // Closes the open row whenever `area` scrolls.
    void closeOnScroll(QAbstractScrollArea *area);
    void closeAll();
    SwipeRow *openRow() const { return _open; }

private:
    friend class SwipeRow;
    void opened(SwipeRow *row);
    void closed(SwipeRow *row);

    QPointer<SwipeRow> _open;
};
