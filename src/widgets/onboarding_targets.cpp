#include "widgets/onboarding_targets.h"

#include <QHash>
#include <QObject>
#include <QVariant>

namespace {

QHash<QString, QString> &registry()
{
    static QHash<QString, QString> keys;
    return keys;
}

}  // namespace

QString OnboardingTargets::keyFor(const QString &id)
{
    QHash<QString, QString> &keys = registry();
    auto it = keys.find(id);
    if (it == keys.end())
        it = keys.insert(id, QStringLiteral("onboarding:") + id);
    return it.value();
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
    if (root->property(property).toString() == key)
        return root;
    const QList<QObject *> all = root->findChildren<QObject *>();
    for (QObject *child : all) {
        if (child->property(property).toString() == key)
            return child;
    }
    return nullptr;
}
