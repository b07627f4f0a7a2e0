#pragma once

#include <QString>

class QObject;

// The keys by which the guide finds the controls it points at. A screen tags
// a control with the key of its target id; the guide looks it up again by the
// same key. One id keeps one key for the life of the process.
class OnboardingTargets {
public:
    OnboardingTargets() = delete;

    // The dynamic property that carries a control's key.
    static constexpr const char *property = "onboardingKey";

    // The key of `id`, made on its first request.
    static QString keyFor(const QString &id);
    // Sets the key of `id` on `control`.
    static void tag(QObject *control, const QString &id);
    // The first object under `root` (or root itself) that carries the key of `id`.
    static QObject *find(QObject *root, const QString &id);
};
