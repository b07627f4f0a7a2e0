#pragma once

#include "widgets/bottom_sheet_style.h"
#include "widgets/theme/theme.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QVariant>

#include <optional>

class DialogBackdrop;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

// A modal sheet that slides up from the bottom edge of its window over a scrim:
// a drag handle, a title row, an optional fixed area, scrolling content and an
// optional row of actions. A press on the scrim, Escape or dragging the handle
// down dismisses it (no value) unless it is made non-dismissible; `finish`
// closes it with a value.
class BottomSheet : public QDialog {
    Q_OBJECT
public:
    explicit BottomSheet(QWidget *context, const QString &title = {},
                         const theme::BottomSheetStyle &st = st::bottomSheet);

    // Opens the sheet and resumes once it has closed by any path, with the value
    // given to `finish`, or none when it was dismissed or its window went away.
    // The sheet is deleted afterwards.
    static QCoro::Task<std::optional<QVariant>> run(BottomSheet *sheet);

    template <typename T>
    static QCoro::Task<std::optional<T>> runAs(BottomSheet *sheet)
    {
        const std::optional<QVariant> value = co_await run(sheet);
        if (!value)
            co_return std::nullopt;
        co_return value->template value<T>();
    }

    // Closes the sheet with a value.
    void finish(const QVariant &value);
    // Closes it without a value, dismissible or not (a close button).
    void dismiss();

    void setTitle(const QString &title);
    QString title() const;
    // A control at the end of the title row (a confirm or close button).
    void setHeaderTrailing(QWidget *widget);
    // Content that stays put above the scrolling part (a search field).
    QVBoxLayout *fixedArea() const { return _fixed; }
    // The scrolling part.
    QVBoxLayout *content() const { return _content; }
    QWidget *contentWidget() const { return _contentWidget; }
    QScrollArea *scrollArea() const { return _scroll; }
    // A button in the action row at the bottom (shown once it has one).
    QPushButton *addAction(const QString &label, theme::ButtonVariant variant = theme::ButtonVariant::Text);

    // Scrim, Escape and handle drags close the sheet only while dismissible.
    void setDismissible(bool dismissible) { _dismissible = dismissible; }
    // A full-height sheet may grow up to just below the window's top edge;
    // otherwise it takes at most the style's fraction of the window's height.
    void setFullHeight(bool full);

    QWidget *panel() const { return _panel; }
    QWidget *handle() const { return _handle; }
    const theme::BottomSheetStyle &style() const { return _st; }

public Q_SLOTS:
    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void cover();
    void _makeTitleRow(const QString &title, QWidget *context);
    void _makeScroll();
    void _makeActionRow();
    void _makeSlide();
    void placePanel();
    int panelHeight() const;

    const theme::BottomSheetStyle &_st;
    DialogBackdrop *_backdrop = nullptr;
    QWidget *_panel = nullptr;
    QWidget *_handle = nullptr;
    QLabel *_title = nullptr;
    QHBoxLayout *_titleRow = nullptr;
    QVBoxLayout *_fixed = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_contentWidget = nullptr;
    QVBoxLayout *_content = nullptr;
    QWidget *_actionRow = nullptr;
    QHBoxLayout *_actions = nullptr;
    QVariantAnimation *_slide = nullptr;
    std::optional<QVariant> _value;
    bool _dismissible = true;
    bool _fullHeight = false;
    bool _closing = false;
    int _offset = 0;  // how far the panel stands below its resting place
    int _dragStart = -1;  // pointer y where a handle drag began, -1 while none
};
