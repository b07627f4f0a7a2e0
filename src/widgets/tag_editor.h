#pragma once

#include <QStringList>
#include <QWidget>

class ChipRow;
class QPushButton;
class QToolButton;
class TextFormField;

// A person's tags as chips with delete marks, and a row for typing a new one
// that "添加标签" opens. A tag is added once; the row closes after each add.
class TagEditor : public QWidget {
    Q_OBJECT
public:
    explicit TagEditor(QWidget *parent = nullptr);

    void setTags(const QStringList &tags);
    const QStringList &tags() const { return _tags; }

    // Opens the typing row and focuses its field.
    void showInput();
    bool isInputShown() const { return _inputShown; }
    // Trimmed; a blank text does nothing (the row stays open). Closes the row
    // and empties its field, also for a tag that is there already.
    void addTag(const QString &text);
    // Removes the first equal tag.
    void removeTag(const QString &tag);

    QPushButton *addButton() const { return _add; }
    ChipRow *chips() const { return _chips; }
    TextFormField *inputField() const { return _input; }
    QToolButton *confirmButton() const { return _confirm; }

Q_SIGNALS:
    void changed();

private:
    void refresh();

    QStringList _tags;
    bool _inputShown = false;
    QPushButton *_add;
    ChipRow *_chips;
    QWidget *_inputRow;
    TextFormField *_input;
    QToolButton *_confirm;
};
