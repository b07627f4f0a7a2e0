/*
 * Stacks a painted icon disc, a title and the optional subtitle and button in one centred column.
 * The constructor does all the work: the style's gaps are added only with the part they precede,
 * so a missing part leaves no hole.
 */
#include "widgets/empty_state.h"

#include "widgets/text_label.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Paints a faint disc in the accent colour with the icon tinted in the same colour on top. It
// keeps a reference to the style, which must therefore outlive the widget.
class IconDisc : public QWidget {
public:
    IconDisc(const QIcon &icon, const theme::EmptyStateStyle &st, QWidget *parent)
        : QWidget(parent), _icon(icon), _st(st)
    {
        setFixedSize(st.discSize, st.discSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_st.accent.withOpacity(_st.discOpacity));
        p.drawEllipse(rect());
        // Centres the icon: with a disc of 64 and an icon of 32 it starts at 16.
        const int offset = (_st.discSize - _st.iconSize) / 2;
        p.drawPixmap(offset, offset, icons::tinted(_icon, _st.accent, _st.iconSize, devicePixelRatioF()));
    }

private:
    QIcon _icon;
    const theme::EmptyStateStyle &_st;
};

}  // namespace

EmptyState::EmptyState(const QIcon &icon, const QString &title, const QString &subtitle, const QString &actionLabel,
                       std::function<void()> onAction, QWidget *parent, const theme::EmptyStateStyle &st)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(st.padding);
    column->setSpacing(0);
    // This stretch and the equal one at the end share the spare height, keeping the content in the
    // middle.
    column->addStretch(1);
    column->addWidget(new IconDisc(icon, st, this), 0, Qt::AlignHCenter);
    column->addSpacing(st.titleGap);
    QLabel *titleLabel = wordWrapped(textLabel(title, st.title, this));
    titleLabel->setAlignment(Qt::AlignHCenter);
    column->addWidget(titleLabel);
    // The test is for null, not empty: an empty but non-null string still adds its gap and label.
    if (!subtitle.isNull()) {
        column->addSpacing(st.subtitleGap);
        QLabel *subtitleLabel = wordWrapped(textLabel(subtitle, st.subtitle, this));
        subtitleLabel->setAlignment(Qt::AlignHCenter);
        column->addWidget(subtitleLabel);
    }
    if (!actionLabel.isNull()) {
        column->addSpacing(st.actionGap);
        _action = new QPushButton(actionLabel, this);
        theme::setButtonVariant(_action, theme::ButtonVariant::Filled);
        _action->setFont(theme::font(theme::metrics::fontBody, QFont::Medium));
        // Must come before the connect below, which moves onAction away and leaves nothing
        // dependable to test.
        _action->setEnabled(bool(onAction));
        if (onAction)
            connect(_action, &QPushButton::clicked, this, [onAction = std::move(onAction)] { onAction(); });
        column->addWidget(_action, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}
