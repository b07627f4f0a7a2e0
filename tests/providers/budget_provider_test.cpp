#include "providers/budget_provider.h"

#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

TEST(BudgetProvider, HoldsNothingAndNeverNotifies)
{
    BudgetProvider budgets;
    QSignalSpy spy(&budgets, &BudgetProvider::changed);
    test::spin(10);
    EXPECT_EQ(spy.count(), 0);
}
