#include "widgets/text_form_field.h"

#include "widgets/theme/palette.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kFieldHeight = 52;

}  // namespace

TextFormField::TextFormField(const QString &label, icons::Icon icon, QWidget *parent)
    : QWidget(parent), _edit(new QLineEdit(this)), _error(new QLabel(this))
{
    using namespace theme;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(metrics::space4);

    _edit->setPlaceholderText(label);
    _edit->setAccessibleName(label);
    _edit->setMinimumHeight(kFieldHeight);
    _edit->addAction(icons::icon(icon, palette::textSecondary.color()), QLineEdit::LeadingPosition);
    _edit->setProperty("outlined", true);
    _edit->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: %3px;"
                                        " padding: 0 12px; font-size: 15px; color: %4; }"
                                        "QLineEdit:focus { border: 1px solid %5; }")
                             .arg(palette::surface.css(), palette::fieldBorder.css())
                             .arg(metrics::radiusMedium)
                             .arg(palette::text.css(), palette::primary.css()));
    layout->addWidget(_edit);

    _error->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; padding-left: 12px;").arg(palette::error.css()));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->hide();
    layout->addWidget(_error);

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
    _error->setVisible(message.has_value());
}
