#include "platform/compression.h"

#include <zlib.h>

#include <array>
#include <limits>
#include <new>

std::optional<std::string> compressBytes(std::string_view bytes) {
    if (bytes.size() > std::numeric_limits<uLong>::max()) return std::nullopt;
    uLongf room = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(room, '\0');
    // The fastest level: a save's rows repeat, and even it takes a save of
    // seventy megabytes to a quarter or less.
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &room, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_BEST_SPEED) != Z_OK)
        return std::nullopt;
    out.resize(room);
    return out;
}

std::optional<std::string> decompressBytes(std::string_view compressed, std::size_t size) {
    if (compressed.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    // Grown as the stream gives bytes, never to the size it claims first: a
    // damaged or hostile stream that claims a gigabyte costs what it holds.
    // One byte of room beyond `size`: a stream that fills it is longer than
    // it says.
    std::string out;
    std::array<char, 1 << 16> chunk{};
    int status = Z_OK;
    try {
        while (status == Z_OK && out.size() <= size) {
            stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
            stream.avail_out = static_cast<uInt>(chunk.size());
            status = inflate(&stream, Z_NO_FLUSH);
            if (status == Z_BUF_ERROR) break;
            out.append(chunk.data(), chunk.size() - stream.avail_out);
        }
    } catch (const std::bad_alloc&) {
        status = Z_MEM_ERROR;
    }
    const bool whole = status == Z_STREAM_END && out.size() == size && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole) return std::nullopt;
    return out;
}
