/*
 * Stacks a header row over the child in one column widget and makes that column the card's child.
 */
#include "widgets/section_card.h"

#include "widgets/icon_view.h"
#include "widgets/text_label.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SectionCard::SectionCard(const QIcon &icon, const QString &title, QWidget *child, QWidget *trailing, QWidget *parent,
                         const theme::SectionCardStyle &st)
    : AppCard(nullptr, parent, st.card), _content(child), _trailing(trailing)
{
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    header->addWidget(new IconView(icon, st.iconSize, st.iconColor, column), 0, Qt::AlignVCenter);
    header->addSpacing(st.iconGap);
    _title = textLabel(title, st.title, column);
    header->addWidget(_title, 0, Qt::AlignVCenter);
    // Takes the spare width, which pushes the trailing view to the right end.
    header->addStretch(1);
    if (trailing)
        header->addWidget(trailing, 0, Qt::AlignVCenter);
    layout->addLayout(header);
    layout->addSpacing(st.headerGap);
    // An aligned widget keeps to its size hint. Clearing the alignment below lets the child fill
    // the cell, so only a Fixed horizontal policy keeps it at the left.
    if (child)
        layout->addWidget(child, 0, Qt::AlignLeft | Qt::AlignTop);
    // The child spans the card unless it asks to be narrower.
    if (child && child->sizePolicy().horizontalPolicy() != QSizePolicy::Fixed)
        layout->setAlignment(child, Qt::Alignment());
    // The base was given a null child because the column needs the card as its parent first.
    setChild(column);
}

QString SectionCard::title() const
{
    return _title->text();
}
