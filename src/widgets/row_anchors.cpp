/*
 * Keeps one empty, mouse-transparent widget per onboarding id and lays it over the box that the
 * callback gives for its row.
 */
#include "widgets/row_anchors.h"

#include "widgets/onboarding_targets.h"

RowAnchors::RowAnchors(QWidget *viewport, BoxOf boxOf) : _viewport(viewport), _boxOf(std::move(boxOf)) {}

RowAnchors::~RowAnchors()
{
    // The viewport owns the widgets as their parent and may have deleted them already; the
    // QPointer is then null and the delete does nothing.
    for (const Anchor &anchor : std::as_const(_anchors))
        delete anchor.widget.data();
}

QWidget *RowAnchors::set(const QString &onboardingId, const QModelIndex &index, const QString &part)
{
    Anchor &anchor = _anchors[onboardingId];
    // A known id keeps its widget, so pointers returned earlier stay good while row and part
    // change.
    if (!anchor.widget) {
        anchor.widget = new QWidget(_viewport);
        anchor.widget->setObjectName(QStringLiteral("targetAnchor"));
        anchor.widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        anchor.widget->setFocusPolicy(Qt::NoFocus);
        OnboardingTargets::tag(anchor.widget, onboardingId);
    }
    anchor.index = index;
    anchor.part = part;
    place();
    return anchor.widget;
}

void RowAnchors::remove(const QString &onboardingId)
{
    const Anchor anchor = _anchors.take(onboardingId);
    delete anchor.widget.data();
}

QWidget *RowAnchors::widget(const QString &onboardingId) const
{
    return _anchors.value(onboardingId).widget;
}

void RowAnchors::place()
{
    const QRect view = _viewport->rect();
    for (const Anchor &anchor : std::as_const(_anchors)) {
        if (!anchor.widget)
            continue;
        // A persistent index turns invalid when its row is removed, which hides the anchor but
        // keeps its entry.
        const QRect box = anchor.index.isValid() ? _boxOf(anchor.index, anchor.part) : QRect();
        if (box.isEmpty() || !box.intersects(view)) {
            anchor.widget->hide();
            continue;
        }
        anchor.widget->setGeometry(box);
        anchor.widget->show();
    }
}
