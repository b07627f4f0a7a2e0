#pragma once

#include <QObject>

// Enter and Return press the focused button, as Space does. Qt leaves them to
// the button's parent (outside a dialog, nothing takes them), so a keyboard
// user could Tab to a button and not press it. Installed on the application.
class ButtonEnterKey : public QObject {
    Q_OBJECT
public:
    explicit ButtonEnterKey(QObject *parent = nullptr) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
