#pragma once

#include "widgets/chip_style.h"

#include <QAbstractButton>
#include <QIcon>

// A Material chip. An input chip stands for an entered value and may carry a
// delete mark ("×") at its end; a filter chip is checkable and shows a check and
// a tint while selected.
class InputChip : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { Input, Filter };

    explicit InputChip(const QString &label, Kind kind = Kind::Input, QWidget *parent = nullptr,
                       const theme::ChipStyle &st = st::chip);

    Kind kind() const { return _kind; }
    void setDeletable(bool deletable);
    void setLeadingIcon(const QIcon &icon);
    // Where the delete mark is drawn (empty when there is none).
    QRect deleteRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int leadingWidth() const;

    // A copy: a caller may tint a record of its own for one chip.
    const theme::ChipStyle _st;
    Kind _kind;
    QIcon _leading;
    bool _deletable = false;
    bool _deletePressed = false;
};
