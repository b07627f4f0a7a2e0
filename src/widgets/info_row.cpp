/*
 * Builds a row from an icon and a wrapping label, once, in the constructor. The plain text is kept
 * apart from the label, which holds a spaced rich text form of it.
 */
#include "widgets/info_row.h"

#include "widgets/icon_view.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>

InfoRow::InfoRow(const QIcon &icon, const QString &text, QWidget *parent, const theme::InfoRowStyle &st)
    : QWidget(parent), _text(text)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, st.verticalPadding, 0, st.verticalPadding);
    row->setSpacing(st.gap);
    // Centre the icon on the first line of text.
    const int lineHeight = qRound(st.text.pixelSize * st.text.lineHeight);
    auto *iconBox = new QWidget(this);
    auto *iconLayout = new QVBoxLayout(iconBox);
    // With the default style a line is 13 * 1.35, rounded to 18, so an icon of 15 starts 1 pixel
    // down. An icon taller than the line starts at 0.
    iconLayout->setContentsMargins(0, qMax(0, (lineHeight - st.iconSize) / 2), 0, 0);
    iconLayout->addWidget(new IconView(icon, st.iconSize, st.iconColor, iconBox));
    iconLayout->addStretch(1);
    row->addWidget(iconBox, 0, Qt::AlignTop);

    _label = new QLabel(this);
    _label->setTextFormat(Qt::RichText);
    _label->setText(theme::spacedText(text, st.text.pixelSize, st.text.lineHeight));
    _label->setWordWrap(true);
    _label->setFont(theme::font(st.text));
    theme::setTextColor(_label, st.text.color);
    _label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Together with the stretch of 1 this gives the label all the width the icon leaves.
    _label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(_label, 1, Qt::AlignTop);
}
