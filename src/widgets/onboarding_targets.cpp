/*
 * Stores a string key on objects as a dynamic property and finds them again by searching the
 * object tree.
 */
#include "widgets/onboarding_targets.h"

#include <QObject>
#include <QVariant>

QString OnboardingTargets::keyFor(const QString &id)
{
    return QStringLiteral("onboarding:") + id;
}

void OnboardingTargets::tag(QObject *control, const QString &id)
{
    if (control)
        control->setProperty(property, keyFor(id));
}

QObject *OnboardingTargets::find(QObject *root, const QString &id)
{
    if (!root)
        return nullptr;
    const QString key = keyFor(id);
    // Root is checked apart because findChildren() returns descendants only, though at any depth.
    // An untagged object gives an empty string, which no prefixed key equals.
    if (root->property(property).toString() == key)
        return root;
    const QList<QObject *> all = root->findChildren<QObject *>();
    for (QObject *child : all) {
        if (child->property(property).toString() == key)
            return child;
    }
    return nullptr;
}
