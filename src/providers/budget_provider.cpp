/*
 * Builds the store as a QObject under the given parent.
 */
#include "providers/budget_provider.h"

BudgetProvider::BudgetProvider(QObject *parent) : QObject(parent) {}
