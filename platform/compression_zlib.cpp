#include "platform/compression.h"

#include <zlib.h>

#include <limits>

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
    if (compressed.size() > std::numeric_limits<uInt>::max() || size > std::numeric_limits<uInt>::max())
        return std::nullopt;
    std::string out(size, '\0');
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    // One byte of room beyond `size`: a stream that would fill it is longer
    // than it says.
    char beyond = 0;
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(size);
    int status = inflate(&stream, Z_FINISH);
    if (status == Z_BUF_ERROR && stream.avail_out == 0) {
        stream.next_out = reinterpret_cast<Bytef*>(&beyond);
        stream.avail_out = 1;
        status = inflate(&stream, Z_FINISH);
    }
    const bool whole = status == Z_STREAM_END && stream.total_out == size && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole) return std::nullopt;
    return out;
}
