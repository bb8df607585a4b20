// The browser's own CompressionStream and DecompressionStream ("deflate" is
// zlib's format): the page carries no compression library of its own. They
// answer asynchronously; the game waits for them as it waits for the
// browser's storage.
#include "platform/compression.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>

namespace {

// clang-format off
// The stream's output (malloc'd, its length in *length), or null when the
// stream refused the bytes.
EM_ASYNC_JS(char*, webTransform, (int compress, const char* bytes, int size, int* length), {
    try {
        const input = HEAPU8.slice(bytes, bytes + size);
        const stream = new Blob([input]).stream().pipeThrough(
            compress ? new CompressionStream("deflate") : new DecompressionStream("deflate"));
        const output = new Uint8Array(await new Response(stream).arrayBuffer());
        const copy = _malloc(Math.max(1, output.length));
        if (!copy) return 0;
        HEAPU8.set(output, copy);
        HEAP32[length >> 2] = output.length;
        return copy;
    } catch (e) {
        return 0;
    }
});
// clang-format on

std::optional<std::string> transform(bool compress, std::string_view bytes) {
    if (bytes.size() > 0x7FFFFFFF) return std::nullopt;
    int length = 0;
    char* out = webTransform(compress ? 1 : 0, bytes.data(), static_cast<int>(bytes.size()), &length);
    if (!out) return std::nullopt;
    std::string result(out, static_cast<std::size_t>(length));
    std::free(out);
    return result;
}

} // namespace

std::optional<std::string> compressBytes(std::string_view bytes) {
    return transform(true, bytes);
}

std::optional<std::string> decompressBytes(std::string_view compressed, std::size_t size) {
    std::optional<std::string> bytes = transform(false, compressed);
    if (!bytes || bytes->size() != size) return std::nullopt;
    return bytes;
}
