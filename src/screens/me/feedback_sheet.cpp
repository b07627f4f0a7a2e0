/*
 * Builds a bottom sheet that collects feedback and sends it through AuthProvider. The chips and
 * the contact field write into _category and _contact as they change, while the main text stays in
 * its editor, which limitContent() trims after an edit. The submit button runs submit() as a
 * coroutine: it checks the text, waits for the reply, then either closes the sheet and reports on
 * the page, or leaves the sheet open and reports there. Sheet and page can both vanish during the
 * wait, so each is held by a QPointer and tested before use.
 */
#include "screens/me/feedback_sheet.h"

#include "models/feedback_reply.h"
#include "providers/auth_provider.h"
#include "screens/me/account_styles.h"
#include "utils/app_error.h"
#include "widgets/app_toast.h"
#include "widgets/async_submit_button.h"
#include "widgets/chip_row.h"
#include "widgets/text_label.h"
#include "widgets/toast_host.h"
#include "widgets/ui_context.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QVBoxLayout>

#include <optional>

namespace {

const theme::FeedbackSheetStyle &kSt = st::feedbackSheet;

}  // namespace

FeedbackSheet::FeedbackSheet(QWidget *page, AuthProvider &auth)
    : BottomSheet(page, QStringLiteral("意见反馈"), st::formSheet), _auth(auth), _page(page)
{
    setObjectName(QStringLiteral("feedbackSheet"));
    setFullHeight(true);
    // The sheet's own messages ("请填写反馈内容", a refusal) show over it.
    ToastHost::keepBarsIn(this);
    QWidget *body = contentWidget();

    _chips = new ChipRow(body);
    _chips->setObjectName(QStringLiteral("feedbackCategories"));
    _chips->setChoices({{QStringLiteral("suggestion"), QStringLiteral("功能建议")},
                        {QStringLiteral("bug"), QStringLiteral("Bug")},
                        {QStringLiteral("other"), QStringLiteral("其他")}},
                       {_category});
    // An empty selection is ignored, so _category keeps its last value and submit() still has one
    // to send.
    connect(_chips, &ChipRow::selectionChanged, this, [this](const QStringList &selected) {
        if (!selected.isEmpty())
            _category = selected.first();
    });
    content()->addWidget(_chips);
    content()->addSpacing(theme::metrics::space12);

    _content = new QPlainTextEdit(body);
    _content->setObjectName(QStringLiteral("feedbackContent"));
    _content->setPlaceholderText(QStringLiteral("请描述您的问题或建议…"));
    _content->setTabChangesFocus(true);
    // The height is fixed from the font: 20 px lines with 5 of them visible would give 100 px,
    // plus space12 above and below. Longer text scrolls.
    const QFontMetrics fm(_content->font());
    _content->setFixedHeight(fm.lineSpacing() * kSt.visibleLines + 2 * theme::metrics::space12);
    // limitContent() writes to _counter, which is assigned only further down, so the text must not
    // be changed before that.
    connect(_content, &QPlainTextEdit::textChanged, this, &FeedbackSheet::limitContent);
    content()->addWidget(_content);
    _counter = textLabel(QStringLiteral("0/%1").arg(maxContentLength), theme::font(theme::metrics::fontSmall),
                         palette::textSecondary, body);
    _counter->setObjectName(QStringLiteral("feedbackCounter"));
    _counter->setAlignment(Qt::AlignRight);
    content()->addWidget(_counter);
    content()->addSpacing(theme::metrics::space8);

    _contactField = new QLineEdit(body);
    _contactField->setObjectName(QStringLiteral("feedbackContact"));
    _contactField->setPlaceholderText(QStringLiteral("联系方式（可选）"));
    connect(_contactField, &QLineEdit::textChanged, this, [this](const QString &text) { _contact = text; });
    content()->addWidget(_contactField);
    content()->addSpacing(theme::metrics::space16);

    _submit = new AsyncSubmitButton(QStringLiteral("提交反馈"), body);
    _submit->setObjectName(QStringLiteral("feedbackSubmit"));
    _submit->setFixedHeight(kSt.submitHeight);
    // The button keeps this callback, so it holds a guarded pointer and does nothing once the
    // sheet is gone.
    const QPointer<FeedbackSheet> guard(this);
    _submit->setOnPressed([guard]() -> QCoro::Task<void> {
        if (guard)
            co_await guard->submit();
    });
    content()->addWidget(_submit);
}

void FeedbackSheet::limitContent()
{
    const QString text = _content->toPlainText();
    if (text.size() > maxContentLength) {
        // Pasted text beyond the limit is cut; the cursor stays at the end.
        QSignalBlocker block(_content);
        // With 5003 characters the last 3 of the whole text go, even if the paste was in the
        // middle. The blocker keeps this call from re-entering through textChanged. `text` still
        // holds the uncut 5003, hence the qMin below, which shows 5000/5000.
        _content->setPlainText(text.left(maxContentLength));
        _content->moveCursor(QTextCursor::End);
    }
    _counter->setText(
        QStringLiteral("%1/%2").arg(qMin(text.size(), qsizetype(maxContentLength))).arg(maxContentLength));
}

QCoro::Task<void> FeedbackSheet::submit()
{
    const QString text = _content->toPlainText().trimmed();
    if (text.isEmpty()) {
        showSnackBar(this, QStringLiteral("请填写反馈内容"));
        co_return;
    }
    // Taken before the wait: the sheet can be destroyed while the request runs, so afterwards it
    // may be touched only through `self`.
    const QPointer<FeedbackSheet> self(this);
    const QPointer<QWidget> page = _page;
    AuthProvider &auth = _auth;
    FeedbackReply result;
    QString category = _category;
    QString contact = _contact.trimmed();
    try {
        result = co_await auth.submitFeedback(std::move(category), std::move(contact), text);
    } catch (const std::exception &e) {
        // No reply: the sheet keeps its input and says why.
        qWarning().noquote() << "FeedbackSheet: submit failed:" << e.what();
        if (self)
            showSnackBar(self, QStringLiteral("反馈提交失败：") + AppError::from(e));
        co_return;
    }
    if (!page)
        co_return;
    const std::optional<QString> error = result.error();
    // A reply without an error counts as accepted. The thanks go to the page because the sheet is
    // closing; a reply with an error leaves the sheet open.
    if (!error) {
        if (self)
            self->dismiss();
        showSnackBar(page, QStringLiteral("反馈已提交，感谢您的支持！"));
        co_return;
    }
    if (self)
        showSnackBar(self, QStringLiteral("反馈提交失败：") + *error);
}

QCoro::Task<void> FeedbackSheet::open(QWidget *page, AuthProvider &auth)
{
    // The outcome isn't returned to the caller, since submit() does the reporting itself.
    auto *sheet = new FeedbackSheet(page, auth);
    co_await BottomSheet::run(sheet);
}
