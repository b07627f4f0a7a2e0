#pragma once

#include "widgets/app_card.h"
#include "widgets/section_card_style.h"

#include <QIcon>

class QHBoxLayout;
class QLabel;

// An AppCard with a header row (blue icon, bold title, optional trailing view
// at the right end) above its child.
class SectionCard : public AppCard {
    Q_OBJECT
public:
    SectionCard(const QIcon &icon, const QString &title, QWidget *child, QWidget *trailing = nullptr,
                QWidget *parent = nullptr, const theme::SectionCardStyle &st = st::sectionCard);

    QWidget *content() const { return _content; }
    QWidget *trailing() const { return _trailing; }
    QString title() const;

private:
    QLabel *_title;
    QWidget *_content;
    QWidget *_trailing;
};
