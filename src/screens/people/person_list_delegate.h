#pragma once

#include "screens/people/person_list_styles.h"
#include "widgets/swipe_list_delegate.h"

#include <QFont>
#include <QHash>
#include <QPixmap>

class PersonListModel;
struct PersonListRow;

// Paints the people list's rows: group headers (a coloured bar, the label, the
// group's size and a hairline) and person tiles (avatar, name, "company ·
// title", the number of relations, a chevron). Fonts follow the window's font
// scale; heights depend only on the row's kind and whether it has a second line.
class PersonListDelegate : public SwipeListDelegate {
    Q_OBJECT
public:
    PersonListDelegate(SwipeListView *view, const PersonListModel &model,
                       const theme::PersonListStyle &st = st::personList);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Fonts and line heights for the current scale.
    struct Metrics {
        qreal scale = 0;
        QFont sectionLabel, sectionCount, name, subtitle, count, avatarLetter;
        int sectionLabelHeight = 0, sectionCountHeight = 0, nameHeight = 0, subtitleHeight = 0, countHeight = 0;
        int sectionHeight = 0, tileHeight = 0, tileWithSubtitleHeight = 0;
    };
    const Metrics &metrics() const;

protected:
    void paintRow(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index,
                  bool hovered) const override;

private:
    const QPixmap &icon(int which, qreal dpr) const;
    void _paintSection(QPainter *p, const PersonListRow &row, const QRect &r) const;
    void _paintTile(QPainter *p, const PersonListRow &row, const QRect &r, bool hovered) const;

    const PersonListModel &_model;
    const theme::PersonListStyle &_st;
    mutable Metrics _metrics;
    mutable QHash<QString, QPixmap> _icons;
};
