#pragma once

#include <QObject>
#include <QPointer>

class QColor;
class QDialog;
class QPainter;
class QWidget;

// What a modal dialog or sheet stands on: it is a layer of the window it
// covers, as large as that window's client area and above its other layers, so
// the live page shows under the scrim. A layer rather than a window of its own:
// a window manager places a second window where it likes (over the title bar,
// at the screen's corner), and a translucent one needs a compositor.
class DialogBackdrop : public QObject {
    Q_OBJECT
public:
    // What a dialog opened from `context` covers: the dialog that `context`
    // stands in, else its window (none without a context); and the flags that
    // make the dialog a layer of it, or a frameless window of its own where
    // there is none.
    static QWidget *coveredBy(QWidget *context);
    static Qt::WindowFlags flagsFor(QWidget *context);

    // Covers the dialog's parent, if it has one.
    explicit DialogBackdrop(QDialog *dialog);

    bool hasCover() const { return !_cover.isNull(); }
    // Lays the dialog over the whole covered window (it is raised above the
    // layers there as it shows); false when there is nothing to cover.
    bool cover();
    // Draws the scrim over the page below.
    void paint(QPainter &painter, const QColor &scrim) const;

Q_SIGNALS:
    // The covered window was resized.
    void coverChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QDialog *_dialog;
    QPointer<QWidget> _cover;
};
