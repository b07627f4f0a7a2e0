#pragma once

#include "widgets/app_dialog.h"

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;

// A notice with a title, a text and one button that closes it.
class NoticeDialog : public AppDialog {
    Q_OBJECT
public:
    NoticeDialog(QWidget *context, const QString &title, const QString &text,
                 const QString &buttonLabel = QStringLiteral("知道了"));

    QLabel *textLabel() const { return _text; }
    QPushButton *closeButton() const { return _close; }

private:
    QLabel *_text;
    QPushButton *_close;
};

// Resumes once the notice has closed by any path.
QCoro::Task<void> showNotice(QWidget *context, QString title, QString text,
                             QString buttonLabel = QStringLiteral("知道了"));
