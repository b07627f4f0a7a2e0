#pragma once

#include <QStringList>

// Where a sync stands. Only `syncing` is acted on: it drops a second sync.
enum class SyncStatus { idle, syncing, error };

// One whole sync.
struct SyncResult {
    // Tables whose pull a paging limit ended before the server's last page.
    QStringList pullCutShort;
};

struct SyncPullResult {
    // False when a paging limit ended the pull of a table (see cutShort).
    bool success = true;
    int pulled = 0;  // records fetched over all tables
    // Tables whose paging a limit ended, or that a spent limit of the whole
    // pull left unasked, in the sync order. Their remaining pages wait for the
    // next sync, which goes on from where this one stopped.
    QStringList cutShort;
};

struct SyncPushResult {
    bool success = true;
    int pushed = 0;  // the server's "pushed" count
};
