#pragma once

#include <QLineEdit>

class QAction;

// The one search field: a magnifier before the text and, where a page offers
// it, a clear action after it that shows only while there is text. Its look
// (height, font, role) stays with the page that places it.
class SearchField : public QLineEdit {
    Q_OBJECT
public:
    enum class Clear { None, WhileText };

    explicit SearchField(const QString &placeholder, Clear clear = Clear::None, QWidget *parent = nullptr);

    // The clear action ("clearSearch"), or null without one. Triggering it
    // empties the field.
    QAction *clearAction() const { return _clear; }

private:
    QAction *_clear = nullptr;
};
