#pragma once

#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

// Keeps a dialog that covers its window as a layer (a dialog, a sheet) modal to
// that window without Qt's window modality, under which the window system's
// close request for the window would be refused: the app could not be closed
// while a sheet was open. While the dialog shows, the keyboard stays in it and
// input aimed at what lies under it is dropped (a layer raised above it, a later
// dialog, takes its own); when it closes, the focus goes back where it was. When
// what it covers goes (its window or the dialog it was opened from, closed or
// hidden), the dialog closes with it, rejected.
class CoverModality : public QObject {
    Q_OBJECT
public:
    // Shows `dialog` over its parent, its result cleared and the focus
    // in it, as QDialog::open() would.
    static void open(QDialog *dialog);
    // The dialog was opened so and still shows.
    static bool isOpenOver(const QWidget *dialog);
    // A dialog opened so shows over `window`.
    static bool isCovered(const QWidget *window);
    // The lowest of the dialogs opened so over `window`, or null.
    static QWidget *lowestOpenOver(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CoverModality(QDialog *dialog);

    bool liesUnder(QObject *watched) const;
    void takeFocus();
    void giveFocusBack();

    QDialog *_dialog;
    QPointer<QWidget> _covered;
    QPointer<QWidget> _focusBefore;
};
