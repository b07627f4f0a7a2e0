/*
 * Builds a page from an app bar and a scrolling column that takes texts, widgets and spacing in
 * the order they are added. applyMetrics() sets the column's margins and the text fonts; it runs
 * at construction, on resize and show, and at the end of addText(). It remembers the last margins
 * and font scale, so a call that changes neither does little.
 */
#include "widgets/page_frame.h"

#include "widgets/constrained_content.h"
#include "widgets/page_app_bar.h"
#include "widgets/scroll_column.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QLabel>
#include <QVBoxLayout>

PageFrame::PageFrame(const QString &title, QWidget *parent, const theme::PageFrameStyle &st) : QWidget(parent), _st(st)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, palette::page.color());
    setPalette(pal);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    _appBar = new PageAppBar(title, this, _st.appBar ? *_st.appBar : st::pageAppBar);
    connect(_appBar, &PageAppBar::backRequested, this, &PageFrame::backRequested);
    root->addWidget(_appBar);

    auto *scroll = new ScrollColumn(ScrollColumn::NoHorizontalBar | ScrollColumn::ClearViewport, this);
    _scroll = scroll;
    auto *content = new QWidget;
    _column = new QVBoxLayout(content);
    _column->setSpacing(0);
    auto *constrained = new ConstrainedContent(content);
    constrained->setAutoFillBackground(false);
    // The column keeps its natural height at the top of the scrolled area.
    scroll->column()->addWidget(constrained);
    scroll->column()->addStretch(1);
    root->addWidget(_scroll, 1);

    applyMetrics();
}

QLabel *PageFrame::addText(const QString &text, const theme::TextStyle &style, qreal letterSpacing)
{
    auto *label = new QLabel;
    label->setWordWrap(true);
    // A plain-text QLabel has no line height setting, so a style with one goes through rich text.
    // Such a label stays empty until applyMetrics() fills it.
    label->setTextFormat(style.lineHeight > 0 ? Qt::RichText : Qt::PlainText);
    // Spaced text is set, escaped, with the font scale below.
    if (style.lineHeight <= 0)
        label->setText(text);
    theme::setTextColor(label, style.color);
    // The source text is kept because spaced text must be built anew from it at each new font
    // scale.
    _texts.append({label, style, letterSpacing, text});
    _column->addWidget(label);
    _fontScale = 0;  // the new label takes the current scale below
    applyMetrics();
    return label;
}

void PageFrame::addWidget(QWidget *widget, Qt::Alignment alignment)
{
    _column->addWidget(widget, 0, alignment);
}

void PageFrame::addSpacing(int pixels)
{
    _column->addSpacing(pixels);
}

void PageFrame::applyMetrics()
{
    const int padding = ui::padding(this);
    const int side = padding + _st.extraSidePadding;
    // With a window padding of 16, the default style gives 16 on all sides, while pageFramePlain
    // gives 16 + 8 = 24 at the sides and its own 16 above and below.
    const int vertical = _st.verticalPadding >= 0 ? _st.verticalPadding : padding;
    const QMargins margins(side, vertical, side, vertical);
    if (margins != _margins) {
        _margins = margins;
        _column->setContentsMargins(margins);
    }
    const double scale = ui::fontScale(this);
    if (scale == _fontScale)
        return;
    _fontScale = scale;
    for (const ScaledText &text : std::as_const(_texts)) {
        // The pointer turns null when a label is deleted elsewhere; its entry stays in the list
        // and is passed over.
        if (!text.label)
            continue;
        QFont font = theme::font(text.style, scale);
        if (text.letterSpacing != 0)
            font.setLetterSpacing(QFont::AbsoluteSpacing, text.letterSpacing);
        text.label->setFont(font);
        // The line height works on the scaled size: 14 px at a scale of 1.2 is 16.8, rounded to
        // 17.
        if (text.style.lineHeight > 0)
            text.label->setText(
                theme::spacedText(text.text, qRound(text.style.pixelSize * scale), text.style.lineHeight));
    }
}

void PageFrame::resizeEvent(QResizeEvent *event)
{
    applyMetrics();
    QWidget::resizeEvent(event);
}

void PageFrame::showEvent(QShowEvent *event)
{
    applyMetrics();
    QWidget::showEvent(event);
}
