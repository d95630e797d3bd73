// What the copies share with their tests: the output size from which plane interleaving streams.
#pragma once

#include <cstddef>

namespace kz::primkit {

// Plane interleaving writes outputs of more than this many bytes with
// streaming stores. Every caller reads the output soon after (the pipeline's
// next stage does at once), and an output that stays in the shared cache
// until then is read from there rather than from memory. The planes and the
// output together are twice the output, and up to half of a 32 MiB shared
// cache they stay: a 1280 x 1024 frame of two-byte samples (7.5 MiB) keeps
// ordinary stores, as streaming it makes the 12-bit colour chain slower
// overall, while a 2592 x 1944 frame (14 MiB of one-byte, 29 MiB of
// two-byte samples) streams, which makes the chain faster. The cache size is
// fixed here because the system's report of it cannot be trusted: a virtual
// machine may give the whole host's.
inline constexpr std::size_t kInterleaveStreamingBytes = std::size_t{8} << 20;

}  // namespace kz::primkit
