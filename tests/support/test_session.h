#pragma once

#include "services/session.h"

namespace test {

// The oldest session of the test program: requests read it while no newer one
// (an AuthProvider's, a test's own) lives. TestContext clears it on both ends.
Session &session();

}  // namespace test
