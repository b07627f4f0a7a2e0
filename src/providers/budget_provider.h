#pragma once

#include <QObject>

// The budgets' store, registered beside the money store. It holds no state yet,
// offers no operation and never notifies.
class BudgetProvider : public QObject {
    Q_OBJECT
public:
    explicit BudgetProvider(QObject *parent = nullptr);

Q_SIGNALS:
    void changed();
};
