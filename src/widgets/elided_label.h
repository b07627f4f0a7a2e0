#pragma once

#include <QLabel>

#include <functional>

// One line of plain text cut with an ellipsis to the width it gets; fullText()
// keeps the whole text, up to the most a label shows (ui::shownText).
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = QString(), QWidget *parent = nullptr);
    explicit ElidedLabel(QWidget *parent) : ElidedLabel(QString(), parent) {}

    void setFullText(const QString &text);
    QString fullText() const { return _full; }

    // A clickable label takes its clicks from the parent and runs onClick, when
    // set, on a press and release inside it.
    void setClickable(bool clickable) { _clickable = clickable; }
    std::function<void()> onClick;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void elide();

    QString _full;
    bool _clickable = false;
};
