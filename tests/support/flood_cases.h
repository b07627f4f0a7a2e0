#pragma once

#include "flood_server.h"

#include <QtGlobal>

namespace test {

// What the kernel's buffers on both sides of a flooded connection take beyond
// what the client itself holds.
inline constexpr qint64 floodSlack = qint64(16) << 20;

struct FloodCase {
    const char *name;
    FloodServer::Framing framing;
};

// The two ways a body without a length comes.
inline constexpr FloodCase floodCases[] = {
    {"chunked", FloodServer::Framing::Chunked},
    {"no length, ended by the close", FloodServer::Framing::UntilClose},
};

}  // namespace test
