#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

// The guide's targets over a list's rows: for each onboarding id an empty
// widget tagged with it that covers a row (or a part of the row, such as one
// of its actions) while that stands on screen, and is hidden otherwise.
class RowAnchors {
public:
    // Where the part of the row stands now, in viewport coordinates; an empty
    // part is the whole row.
    using BoxOf = std::function<QRect(const QModelIndex &index, const QString &part)>;

    RowAnchors(QWidget *viewport, BoxOf boxOf);
    ~RowAnchors();
    RowAnchors(const RowAnchors &) = delete;
    RowAnchors &operator=(const RowAnchors &) = delete;

    // Replaces an earlier anchor of the same id.
    QWidget *set(const QString &onboardingId, const QModelIndex &index, const QString &part);
    void remove(const QString &onboardingId);
    QWidget *widget(const QString &onboardingId) const;
    // Each anchor over its box as it stands now (after the rows moved, scrolled or slid).
    void place();

private:
    struct Anchor {
        QPersistentModelIndex index;
        QString part;
        QPointer<QWidget> widget;
    };

    QWidget *_viewport;
    BoxOf _boxOf;
    QHash<QString, Anchor> _anchors;
};
