#pragma once

#include "widgets/async_submit_button_style.h"

#include <QCoro/QCoroTask>
#include <QPushButton>

#include <functional>

class ProgressSpinner;

// The full-width submit button of a form. While its action runs (or while the
// caller marks it loading) it is disabled and shows a white spinner instead of
// its label, so a second press cannot submit twice.
class AsyncSubmitButton : public QPushButton {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<void>()>;

    explicit AsyncSubmitButton(const QString &label, QWidget *parent = nullptr,
                               const theme::SubmitButtonStyle &st = st::submitButton);

    // The work of a press; the button stays busy until its task has finished.
    // Failures that escape it are logged, never rethrown.
    void setOnPressed(Action action);
    // A busy state held by the caller (e.g. a store's saving flag).
    void setLoading(bool loading);
    bool isLoading() const { return _external || _running; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void loadingChanged(bool loading);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void press();
    QCoro::Task<void> runAction();
    void refresh(bool wasLoading);

    const theme::SubmitButtonStyle &_st;
    Action _action;
    ProgressSpinner *_spinner;
    bool _external = false;
    bool _running = false;
};
