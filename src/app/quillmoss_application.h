#pragma once

#include <QApplication>

// The application object: an exception that escapes an event handler is recorded
// in the error log as a platform error and the event counts as handled, instead of
// ending the process. Enter presses the focused button (ButtonEnterKey).
class QuillMossApplication : public QApplication {
    Q_OBJECT
public:
    QuillMossApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the window in front of the others, restored when it was minimised.
    // Nothing while there is no window yet (the start-up shows it anyway).
    static void raise(QWidget *window);
};
