#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>

class QDialog;
class QPainter;
class QWidget;

// What a frameless modal dialog shows behind its panel: a picture of the window
// it covers. An opaque window over a picture of the one below, because
// translucent windows need a compositor, which not every desktop runs.
class DialogBackdrop : public QObject {
    Q_OBJECT
public:
    // Covers the dialog's parent window, if it has one.
    explicit DialogBackdrop(QDialog *dialog);

    bool hasCover() const { return !_cover.isNull(); }
    // Takes a fresh picture and lays the dialog over the covered window;
    // false when there is nothing to cover.
    bool capture();
    // Draws the picture, if any, under a scrim of `scrim`.
    void paint(QPainter &painter, const QColor &scrim) const;

Q_SIGNALS:
    // The covered window was moved or resized.
    void coverChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QDialog *_dialog;
    QPointer<QWidget> _cover;
    QPixmap _picture;
};
