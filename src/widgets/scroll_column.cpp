/*
 * Builds a scroll area around either a fresh vertical layout or a widget handed in. Both
 * constructors run applyOptions() before place(), which records the content and gives it to the
 * scroll area.
 */
#include "widgets/scroll_column.h"

#include "widgets/constrained_content.h"
#include "widgets/theme/style_roles.h"

#include <QVBoxLayout>

ScrollColumn::ScrollColumn(Options options, QWidget *parent, const theme::ScrollColumnStyle &st) : QScrollArea(parent)
{
    applyOptions(options);
    auto *content = new QWidget;
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(st.padding);
    _column->setSpacing(st.spacing);
    place(content, options);
}

ScrollColumn::ScrollColumn(QWidget *content, Options options, QWidget *parent) : QScrollArea(parent)
{
    applyOptions(options);
    // With a null content, Narrowed has no effect: only place() makes the box, and a later
    // setWidget does not pass through it.
    if (content)
        place(content, options);
}

void ScrollColumn::applyOptions(Options options)
{
    // Before the content arrives: the role's rule selects the content, which
    // settles its rules when it is first polished.
    if (options & ClearContent)
        theme::setRole(this, theme::Role::ClearScroll);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    if (options & NoHorizontalBar)
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (options & ClearViewport)
        viewport()->setAutoFillBackground(false);
}

void ScrollColumn::place(QWidget *content, Options options)
{
    _content = content;
    // content() still returns the inner widget when the area holds the box around it.
    setWidget(options & Narrowed ? new ConstrainedContent(content) : content);
}
