/*
 * Checks that a newly built provider sends no change signal, even once the events already posted
 * have run.
 */
#include "providers/budget_provider.h"

#include "support/async_test.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

TEST(BudgetProvider, HoldsNothingAndNeverNotifies)
{
    BudgetProvider budgets;
    QSignalSpy spy(&budgets, &BudgetProvider::changed);
    ASSERT_TRUE(test::settle());  // whatever was posted has run
    EXPECT_EQ(spy.count(), 0);
}
