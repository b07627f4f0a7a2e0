#pragma once

#include "widgets/text_form_field_style.h"
#include "widgets/theme/icons.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

// An outlined single-line field with a label, a leading icon, an optional trailing
// action and a validation message under it.
class TextFormField : public QWidget {
    Q_OBJECT
public:
    using Validator = std::function<std::optional<QString>(const QString &text)>;

    // No style record: the field's look is a sheet rule built from st::textFormField.
    TextFormField(const QString &label, icons::Icon icon, QWidget *parent = nullptr);

    QLineEdit *edit() const { return _edit; }
    QString text() const;
    void setText(const QString &text);
    void setMaxLength(int length);
    void setPassword(bool hidden);
    // A hint in the field: the label then stays shown, small at the top of
    // the frame, while the hint stands where the text goes. An empty hint
    // keeps the label shown over the text alone.
    void setHint(const QString &hint);
    void setValidator(Validator validator) { _validator = std::move(validator); }
    // Runs the validator and shows or clears its message; true when valid.
    bool validate();
    QString errorText() const;
    void clearError();

Q_SIGNALS:
    void submitted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showError(const std::optional<QString> &message);
    void placeCaption();

    const theme::TextFormFieldStyle &_st;
    QString _label;
    QLineEdit *_edit;
    QLabel *_error;
    QLabel *_caption = nullptr;
    int _captionX = -1;
    Validator _validator;
};
