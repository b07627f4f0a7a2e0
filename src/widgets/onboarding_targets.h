#pragma once

#include <QString>

class QObject;

// The keys by which the guide finds the controls it points at. A screen tags
// a control with the key of its target id; the guide looks it up again by the
// same key. A key is made from its id alone, so it is the same in every run
// and every window, and nothing keeps a list of them.
class OnboardingTargets {
public:
    OnboardingTargets() = delete;

    // The dynamic property that carries a control's key.
    static constexpr const char *property = "onboardingKey";

    // The key of `id`.
    static QString keyFor(const QString &id);
    // Sets the key of `id` on `control`.
    static void tag(QObject *control, const QString &id);
    // The first object under `root` (or root itself) that carries the key of `id`.
    static QObject *find(QObject *root, const QString &id);
};
