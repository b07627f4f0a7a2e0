#pragma once

#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

// Keeps a dialog that covers its parent's window (a dialog, a sheet) modal to
// that window without Qt's window modality, under which the window system's
// close request for the covered window is refused: the app could not be
// closed while a sheet was open. While the dialog shows, input aimed at the
// covered window is dropped and its activation passes to the dialog; when the
// covered window goes (closed or hidden), the dialog closes with it, rejected.
class CoverModality : public QObject {
    Q_OBJECT
public:
    // Shows `dialog` over its parent's window, its result cleared, as
    // QDialog::open() would.
    static void open(QDialog *dialog);
    // The dialog was opened so and still shows.
    static bool isOpenOver(const QWidget *dialog);
    // A dialog opened so shows over `window`.
    static bool isCovered(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CoverModality(QDialog *dialog);

    bool aimsAtCovered(QObject *watched) const;
    void passActivation();

    QDialog *_dialog;
    QPointer<QWidget> _covered;
};
