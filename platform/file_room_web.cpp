// The browser's files live in memory, each in one array that is copied to a
// larger one whenever a write passes its end, 12.5 % larger at a time: a
// 7 MB save written in 256 KiB pieces was copied some fifteen times over
// (about 60 MB of copies, and as much fresh memory, which the browser is
// slow to hand out). Grown once to the expected size, it is copied once.
#include "platform/file_room.h"

#include <emscripten.h>

namespace {

// Only once the file holds something: its first write replaces the array
// with one of the written size, whatever room it had.
// clang-format off
EM_JS(void, webReserveFileRoom, (int fd, double bytes), {
    try {
        var stream = FS.getStream(fd);
        var node = stream && stream.node;
        if (!node || !node.contents || !node.contents.subarray || node.usedBytes == 0) return;
        if (node.contents.length >= bytes) return;
        var grown = new Uint8Array(bytes);
        grown.set(node.contents.subarray(0, node.usedBytes));
        node.contents = grown;
    } catch (e) {
        // Not a file in memory: nothing to do.
    }
});
// clang-format on

} // namespace

void reserveFileRoom(int fd, std::size_t bytes) {
    webReserveFileRoom(fd, static_cast<double>(bytes));
}

void startFileWriteback(int, std::uint64_t, std::uint64_t) {
    // The files are in memory; the page's storage takes each whole file.
}
