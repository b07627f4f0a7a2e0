/*
 * Wraps a line edit with an error message below it and an optional caption inside it. validate()
 * runs the validator on the current text and hands the result to showError(), which shows or hides
 * the message. The caption exists only after the first setHint(); from then on placeCaption()
 * keeps it in line with the start of the text.
 */
#include "widgets/text_form_field.h"

#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TextFormField::TextFormField(const QString &label, icons::Icon icon, QWidget *parent)
    : QWidget(parent), _st(st::textFormField), _label(label), _edit(new QLineEdit(this)), _error(new QLabel(this))
{
    using namespace theme;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(metrics::space4);

    _edit->setPlaceholderText(label);
    _edit->setAccessibleName(label);
    _edit->setMinimumHeight(_st.height);
    _edit->addAction(icons::icon(icon, palette::textSecondary.color()), QLineEdit::LeadingPosition);
    theme::setRole(_edit, theme::Role::FormField);
    layout->addWidget(_edit);

    // Colour and size hold with or without the application sheet; its rule indents the message.
    _error->setFont(theme::font(_st.error));
    theme::setTextColor(_error, _st.error.color);
    theme::setRole(_error, theme::Role::FieldError);
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->hide();
    layout->addWidget(_error);

    // Enter is passed on without validating, so whoever listens has to call validate().
    connect(_edit, &QLineEdit::returnPressed, this, &TextFormField::submitted);
}

QString TextFormField::text() const
{
    return _edit->text();
}

void TextFormField::setText(const QString &text)
{
    _edit->setText(text);
}

void TextFormField::setHint(const QString &hint)
{
    // Made once; later calls change only the hint and the position.
    if (!_caption) {
        _caption = new QLabel(_label, _edit);
        _caption->setObjectName(QStringLiteral("fieldCaption"));
        _caption->setTextFormat(Qt::PlainText);
        _caption->setFont(theme::font(_st.caption));
        theme::setTextColor(_caption, _st.caption.color);
        // Lets clicks on the caption reach the edit beneath it.
        _caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        _edit->setTextMargins(0, _st.captionSpace, 0, 0);
        _edit->installEventFilter(this);
    }
    _edit->setPlaceholderText(hint);
    placeCaption();
}

void TextFormField::placeCaption()
{
    if (!_caption)
        return;
    // Over the start of the text, whatever the leading icon takes: the
    // cursor's place less the text before it, while the text is not scrolled.
    _caption->adjustSize();
    const QFontMetrics metrics(_edit->font());
    const QString shown = _edit->displayText();
    // Text under half the field's width is taken as not scrolled. In a field 200 px wide, text of
    // 100 px or more keeps the last position, unless _captionX is negative and a first measure is
    // needed.
    if (metrics.horizontalAdvance(shown) < _edit->width() / 2 || _captionX < 0) {
        const QRect cursor = _edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // With the cursor at x 90 and 60 px of text before it, the text starts at 30.
        _captionX = cursor.center().x() - metrics.horizontalAdvance(shown.left(_edit->cursorPosition()));
    }
    _caption->move(qMax(0, _captionX), _st.captionTop);
}

bool TextFormField::eventFilter(QObject *watched, QEvent *event)
{
    // Both events can move the text's start, so the caption is placed again; the event itself
    // still goes on to the edit.
    if (watched == _edit && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeCaption();
    return QWidget::eventFilter(watched, event);
}

void TextFormField::setMaxLength(int length)
{
    _edit->setMaxLength(length);
}

void TextFormField::setPassword(bool hidden)
{
    _edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
}

bool TextFormField::validate()
{
    // Without a validator any text passes, and an earlier message is cleared.
    const std::optional<QString> message = _validator ? _validator(text()) : std::nullopt;
    showError(message);
    return !message;
}

QString TextFormField::errorText() const
{
    return _error->isHidden() ? QString() : _error->text();
}

void TextFormField::clearError()
{
    showError(std::nullopt);
}

void TextFormField::showError(const std::optional<QString> &message)
{
    _error->setText(message.value_or(QString()));
    // Visibility follows the presence of a message, so an empty but present one still shows the
    // label and fails validate().
    _error->setVisible(message.has_value());
}
