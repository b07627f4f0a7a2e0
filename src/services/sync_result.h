#pragma once

// Where a sync stands. Only `syncing` is acted on: it drops a second sync.
enum class SyncStatus { idle, syncing, error };

// One whole sync; carries nothing, callers ignore it.
struct SyncResult {};

struct SyncPullResult {
    bool success = true;
    int pulled = 0;  // records fetched over all tables
};

struct SyncPushResult {
    bool success = true;
    int pushed = 0;  // the server's "pushed" count
};
