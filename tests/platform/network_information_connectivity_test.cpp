/*
 * Checks how reachability maps to online or offline, and that a new object starts from the
 * system's state when there is a backend and as online when there is none.
 */
#include "platform/network_information_connectivity.h"

#include <gtest/gtest.h>

namespace {

TEST(NetworkInformationConnectivity, OnlyDisconnectedCountsAsOffline)
{
    using R = QNetworkInformation::Reachability;
    EXPECT_FALSE(NetworkInformationConnectivity::isOnlineFor(R::Disconnected));
    for (R reachability : {R::Unknown, R::Local, R::Site, R::Online})
        EXPECT_TRUE(NetworkInformationConnectivity::isOnlineFor(reachability)) << int(reachability);
}

TEST(NetworkInformationConnectivity, StartsFromTheBackendOrOnline)
{
    const NetworkInformationConnectivity connectivity;
    // QNetworkInformation::instance() is null until a backend is loaded, so it is read only in the
    // other branch.
    if (!connectivity.hasBackend())
        EXPECT_TRUE(connectivity.isOnline());
    else
        EXPECT_EQ(connectivity.isOnline(),
                  NetworkInformationConnectivity::isOnlineFor(QNetworkInformation::instance()->reachability()));
}

}  // namespace
