#pragma once

#include <QObject>

class QDialog;

// "The dialog finished" and "the dialog is gone" as one signal, sent from the
// event loop so that code awaiting it never runs inside a destructor.
class DialogOutcome : public QObject {
    Q_OBJECT
public:
    explicit DialogOutcome(QDialog *dialog);

    void finish(int code);

Q_SIGNALS:
    void done(int code);

private:
    bool _sent = false;
};
