#pragma once

#include "widgets/bottom_sheet.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class AsyncSubmitButton;
class AuthProvider;
class ChipRow;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// "意见反馈": a category, the text and an optional contact, sent to the
// server. Closes itself on success; a refused submission keeps the input.
class FeedbackSheet : public BottomSheet {
    Q_OBJECT
public:
    static constexpr int maxContentLength = 5000;

    // `page` is the page that opened the sheet: its reports show there, and
    // nothing is shown once it has gone.
    FeedbackSheet(QWidget *page, AuthProvider &auth);

    // Opens a fresh sheet over `page` and completes when it has closed.
    static QCoro::Task<void> open(QWidget *page, AuthProvider &auth);

    QString category() const { return _category; }
    QString contact() const { return _contact; }
    ChipRow *categories() const { return _chips; }
    QPlainTextEdit *contentField() const { return _content; }
    QLineEdit *contactField() const { return _contactField; }
    QLabel *counter() const { return _counter; }
    AsyncSubmitButton *submitButton() const { return _submit; }

private:
    QCoro::Task<void> submit();
    void limitContent();

    AuthProvider &_auth;
    QPointer<QWidget> _page;
    QString _category = QStringLiteral("suggestion");
    QString _contact;
    ChipRow *_chips;
    QPlainTextEdit *_content;
    QLineEdit *_contactField;
    QLabel *_counter;
    AsyncSubmitButton *_submit;
};
