#pragma once

#include "widgets/empty_state_style.h"

#include <QIcon>
#include <QWidget>

#include <functional>

class QPushButton;

// The centred placeholder of an empty list: a tinted disc with the icon, the
// title, an optional line below it and an optional action button (disabled
// when no action is given).
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(const QIcon &icon, const QString &title, const QString &subtitle = QString(),
               const QString &actionLabel = QString(), std::function<void()> onAction = {}, QWidget *parent = nullptr,
               const theme::EmptyStateStyle &st = st::emptyState);

    QPushButton *actionButton() const { return _action; }

private:
    QPushButton *_action = nullptr;
};
