#pragma once

namespace test {

// Runs the event loop until no request of the app's HTTP client, no read of
// the cache and no store's work on a worker is under way, and what their answers set off (queued calls, zero
// timers, deferred deletes, requests and reads started in turn) has run. The condition to wait on where a test checks
// that a request's answer changed nothing, or lets work end before teardown.
// False when a request is still running after `timeoutMs` (scaled under valgrind).
bool settle(int timeoutMs = 5000);

// Runs what is already queued (posted events, zero timers, deferred deletes),
// without waiting for requests: for tests that hold a transfer open on purpose.
void runPostedEvents();

}  // namespace test
