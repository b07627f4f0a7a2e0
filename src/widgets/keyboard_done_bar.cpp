/*
 * Holds a page and shrinks it to make room for a bar while an on-screen keyboard is up. Changes of
 * the input panel go through readInputPanel() to setBottomInset(), which stores the covered
 * height; relayout() then places page and bar from that one number. Resizing the box or changing
 * the page also ends in relayout().
 */
#include "widgets/keyboard_done_bar.h"

#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QPushButton>

KeyboardDoneBar::KeyboardDoneBar(QWidget *page, QWidget *parent, const theme::DoneBarStyle &st)
    : QWidget(parent), _st(st)
{
    _bar = new QWidget(this);
    _bar->setAutoFillBackground(true);
    QPalette pal = _bar->palette();
    pal.setColor(QPalette::Window, st.background);
    _bar->setPalette(pal);
    auto *shadow = new QGraphicsDropShadowEffect(_bar);
    shadow->setBlurRadius(st.elevation * 2);
    // The bar's shadow falls upwards, onto the page.
    shadow->setOffset(0, -1);
    shadow->setColor(palette::shadow);
    _bar->setGraphicsEffect(shadow);
    auto *row = new QHBoxLayout(_bar);
    row->setContentsMargins(0, 0, st.rightMargin, 0);
    row->addStretch(1);
    _done = new QPushButton(icons::icon(icons::Icon::KeyboardHide, st.label.color), QStringLiteral("完成"), _bar);
    theme::setButtonVariant(_done, theme::ButtonVariant::Text);
    _done->setIconSize(QSize(st.iconSize, st.iconSize));
    _done->setFont(theme::font(st.label));
    // If the button took the focus on a click, the handler would clear the button's focus instead
    // of finding the text field.
    _done->setFocusPolicy(Qt::NoFocus);
    row->addWidget(_done, 0, Qt::AlignVCenter);
    connect(_done, &QPushButton::clicked, this, [] {
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        QGuiApplication::inputMethod()->hide();
    });
    _bar->hide();

    QInputMethod *im = QGuiApplication::inputMethod();
    connect(im, &QInputMethod::visibleChanged, this, &KeyboardDoneBar::readInputPanel);
    connect(im, &QInputMethod::keyboardRectangleChanged, this, &KeyboardDoneBar::readInputPanel);
    setPage(page);
}

void KeyboardDoneBar::setPage(QWidget *page)
{
    if (_page == page)
        return;
    // The box owns its page, so the old one is destroyed here; the check above keeps the same page
    // from being deleted when it is set again.
    delete _page;
    _page = page;
    if (page) {
        page->setParent(this);
        // setParent() hides a widget, so it must be shown again.
        page->show();
        _bar->raise();
    }
    relayout();
}

void KeyboardDoneBar::readInputPanel()
{
    const QInputMethod *im = QGuiApplication::inputMethod();
    const QRectF keyboard = im->keyboardRectangle();
    // A hidden panel or an empty rectangle counts as no keyboard.
    setBottomInset(im->isVisible() && !keyboard.isEmpty() ? qRound(keyboard.height()) : 0);
}

void KeyboardDoneBar::setBottomInset(int px)
{
    px = qMax(0, px);
    // isVisible() is also false while the box itself is not on screen, so an unchanged positive
    // inset is laid out again then.
    if (px == _inset && (px > 0) == _bar->isVisible())
        return;
    _inset = px;
    relayout();
}

QSize KeyboardDoneBar::sizeHint() const
{
    return _page ? _page->sizeHint() : QWidget::sizeHint();
}

QSize KeyboardDoneBar::minimumSizeHint() const
{
    return _page ? _page->minimumSizeHint() : QWidget::minimumSizeHint();
}

bool KeyboardDoneBar::isBarShown() const
{
    // Tells whether the bar is meant to show, even before the window itself is visible.
    return !_bar->isHidden();
}

void KeyboardDoneBar::relayout()
{
    const bool keyboard = _inset > 0;
    // With a height of 600, an inset of 250 and a bar of 44, the page gets 306 and the bar covers
    // 306 to 350, right above the keyboard.
    const int reserved = keyboard ? _inset + _st.height : 0;
    if (_page)
        _page->setGeometry(0, 0, width(), qMax(0, height() - reserved));
    _bar->setVisible(keyboard);
    if (keyboard) {
        _bar->setGeometry(0, height() - _inset - _st.height, width(), _st.height);
        _bar->raise();
    }
}

void KeyboardDoneBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}
