#pragma once

#include "widgets/app_dialog_style.h"
#include "widgets/theme/theme.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QIcon>

class DialogBackdrop;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// A modal dialog in the Material look: it covers its window with a scrim and
// shows a rounded panel in the middle. A press on the scrim or Escape rejects.
// Subclasses fill `body()` and `actions()`.
class AppDialog : public QDialog {
    Q_OBJECT
public:
    explicit AppDialog(QWidget *context, const QString &title, const theme::DialogStyle &st = st::dialog);

    // Opens the dialog and resumes with its result code once it has closed by
    // any path (accepted, rejected, or destroyed with its window: Rejected).
    // The dialog is deleted afterwards.
    static QCoro::Task<int> run(AppDialog *dialog);

    QWidget *panel() const { return _panel; }

protected:
    QVBoxLayout *body() const { return _body; }
    QHBoxLayout *actions() const { return _actions; }
    // A button at the end of the action row. The first filled or danger one is
    // the dialog's primary action unless another is named.
    QPushButton *addAction(const QString &label, theme::ButtonVariant variant = theme::ButtonVariant::Text);
    // Enter takes this action wherever the focus is, but on another action (which
    // then takes Enter itself); it has the focus at opening unless a field comes
    // first. A dialog without one leaves Enter to its fields.
    void setPrimaryAction(QPushButton *button);
    const theme::DialogStyle &style() const { return _st; }
    // A large icon above the title, both centred, as alert dialogs with an icon stand.
    void setHeadingIcon(const QIcon &icon, const QColor &color);

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void cover();

    const theme::DialogStyle &_st;
    DialogBackdrop *_backdrop = nullptr;
    QWidget *_panel = nullptr;
    QLabel *_heading = nullptr;
    QVBoxLayout *_body = nullptr;
    QHBoxLayout *_actions = nullptr;
    QPushButton *_primary = nullptr;
};
