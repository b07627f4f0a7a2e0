/*
 * Builds a page shell whose bar stays put while the rest scrolls. The pages put their fields into
 * the inner column, which sits in a width-limiting wrapper inside the scroll area. The column's
 * margins come from the window, so they are read again on every resize and show.
 */
#include "screens/account_form_frame.h"

#include "widgets/constrained_content.h"
#include "widgets/page_app_bar.h"
#include "widgets/theme/palette.h"
#include "widgets/ui_context.h"

#include <QScrollArea>
#include <QVBoxLayout>

AccountFormFrame::AccountFormFrame(const QString &title, QWidget *parent) : QWidget(parent)
{
    // A child widget paints its palette's Window colour only with this set.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::palette::page.color());
    setPalette(pal);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    _appBar = new PageAppBar(title, this);
    connect(_appBar, &PageAppBar::backRequested, this, &AccountFormFrame::backRequested);
    root->addWidget(_appBar);

    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Otherwise the viewport could paint its own background over the page colour.
    _scroll->viewport()->setAutoFillBackground(false);

    auto *content = new QWidget;
    _column = new QVBoxLayout(content);
    _column->setSpacing(0);
    auto *constrained = new ConstrainedContent(content);
    constrained->setAutoFillBackground(false);
    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto *holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    holderColumn->addWidget(constrained);
    // Takes the spare height, so a short form stays at the top.
    holderColumn->addStretch(1);
    _scroll->setWidget(holder);
    root->addWidget(_scroll, 1);
    applyPadding();
}

void AccountFormFrame::applyPadding()
{
    const int p = ui::padding(this);
    _column->setContentsMargins(p, p, p, p);
}

void AccountFormFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyPadding();
}

void AccountFormFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The constructor may run before the widget is in its final window, so the padding is read
    // again here.
    applyPadding();
}
