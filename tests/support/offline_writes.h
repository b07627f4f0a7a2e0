#pragma once

#include "support/settle.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <functional>
#include <initializer_list>

namespace test {

// One write through a store or a screen; run() is true once it has ended and succeeded.
struct NamedWrite {
    const char *name;
    std::function<bool()> run;
};

// Runs each write in turn and says whether after each the store is still
// offline and its banner still on show.
inline ::testing::AssertionResult staysOfflineAfterEach(std::initializer_list<NamedWrite> writes,
                                                        const std::function<bool()> &offline, const QWidget *banner)
{
    for (const NamedWrite &write : writes) {
        if (!write.run())
            return ::testing::AssertionFailure() << write.name << " did not succeed";
        if (!settle())
            return ::testing::AssertionFailure() << "still busy after " << write.name;
        if (!offline())
            return ::testing::AssertionFailure() << "online after " << write.name;
        if (!banner->isVisible())
            return ::testing::AssertionFailure() << "no banner after " << write.name;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace test
