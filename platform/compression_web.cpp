// The browser's own CompressionStream and DecompressionStream ("deflate" is
// zlib's format): the page carries no compression library of its own. They
// answer asynchronously; the game waits for them as it waits for the
// browser's storage.
#include "platform/compression.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// clang-format off
// The stream's output (malloc'd, its length in *length), or null when the
// stream refused the bytes or gave more than `most` bytes (read as it comes,
// so a stream that claims more than it holds costs what it holds).
EM_ASYNC_JS(char*, webTransform, (int compress, const char* bytes, int size, double most, int* length), {
    try {
        const input = HEAPU8.slice(bytes, bytes + size);
        const stream = new Blob([input]).stream().pipeThrough(
            compress ? new CompressionStream("deflate") : new DecompressionStream("deflate"));
        const reader = stream.getReader();
        const chunks = [];
        let total = 0;
        for (;;) {
            const { done, value } = await reader.read();
            if (done) break;
            total += value.length;
            if (total > most) {
                reader.cancel();
                return 0;
            }
            chunks.push(value);
        }
        const copy = _malloc(Math.max(1, total));
        if (!copy) return 0;
        let at = copy;
        for (const chunk of chunks) {
            HEAPU8.set(chunk, at);
            at += chunk.length;
        }
        HEAP32[length >> 2] = total;
        return copy;
    } catch (e) {
        return 0;
    }
});
// clang-format on

std::optional<std::string> transform(bool compress, std::string_view bytes, std::size_t most) {
    if (bytes.size() > 0x7FFFFFFF) return std::nullopt;
    int length = 0;
    char* out = webTransform(compress ? 1 : 0, bytes.data(), static_cast<int>(bytes.size()),
                             static_cast<double>(std::min<std::size_t>(most, 0x7FFFFFFF)), &length);
    if (!out) return std::nullopt;
    std::string result(out, static_cast<std::size_t>(length));
    std::free(out);
    return result;
}

} // namespace

std::optional<std::string> compressBytes(std::string_view bytes) {
    return transform(true, bytes, 0x7FFFFFFF);
}

std::optional<std::string> decompressBytes(std::string_view compressed, std::size_t size) {
    std::optional<std::string> bytes = transform(false, compressed, size);
    if (!bytes || bytes->size() != size) return std::nullopt;
    return bytes;
}
