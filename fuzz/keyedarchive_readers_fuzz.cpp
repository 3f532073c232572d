// Feeds any bytes to both readers of keyed archives: the one that reads binary property lists in
// place and the one that reads libplist's tree. Whatever one makes of the bytes (a refusal, the
// values and records decoded, the errors met) the other must make too.
#include "platform/plist/tests/archiveprobe.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [inPlace, tree] = archiveprobe::bothWays(platform::Bytes(data, data + size));
    if (inPlace != tree)
        __builtin_trap();
    return 0;
}
