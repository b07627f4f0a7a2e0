#include "support/test_session.h"

namespace {

// Made before main(), so every session a test makes later is newer than it.
Session baseSession;

}  // namespace

Session &test::session()
{
    return baseSession;
}
