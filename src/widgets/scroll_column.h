#pragma once

#include "widgets/scroll_column_style.h"

#include <QFlags>
#include <QScrollArea>

class QVBoxLayout;

// A frameless scroll area whose content takes the viewport's width and scrolls
// up and down: either a column of its own, inset and spaced by its style, or
// a widget the caller built.
class ScrollColumn : public QScrollArea {
    Q_OBJECT
public:
    enum Option {
        NoHorizontalBar = 0x1,  // the content never scrolls sideways
        Narrowed = 0x2,  // the content stands in a ConstrainedContent box
        ClearViewport = 0x4,  // the viewport paints no fill of its own
        ClearContent = 0x8,  // Role::ClearScroll: what is behind the content shows through
    };
    Q_DECLARE_FLAGS(Options, Option)

    // The area with a column of its own.
    explicit ScrollColumn(Options options = {}, QWidget *parent = nullptr,
                          const theme::ScrollColumnStyle &st = st::scrollColumn);
    // The area showing `content`; a null content is set later with setWidget.
    ScrollColumn(QWidget *content, Options options, QWidget *parent = nullptr);

    // The column's widget (or the caller's content) and the column, which is
    // null when the caller gave the content. Both go with a widget set later.
    QWidget *content() const { return _content; }
    QVBoxLayout *column() const { return _column; }

private:
    void applyOptions(Options options);
    void place(QWidget *content, Options options);

    QWidget *_content = nullptr;
    QVBoxLayout *_column = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ScrollColumn::Options)
