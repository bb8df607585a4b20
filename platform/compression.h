// Bytes squeezed for keeping, in zlib's format (RFC 1950), one source file
// per platform: zlib itself where the game is built with it (Linux and
// Windows, compression_zlib.cpp), and the browser's own compression streams
// in the page (compression_web.cpp), so that what one platform squeezed
// every other opens.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// `bytes` compressed, or nothing when it cannot be (no memory).
std::optional<std::string> compressBytes(std::string_view bytes);
// The bytes `compressed` holds when they are exactly `size` bytes, or nothing
// (damaged, cut short, longer or shorter, or more than the memory holds).
// What it takes is what the stream gives, up to `size`: never `size` itself
// for a stream that only claims it.
std::optional<std::string> decompressBytes(std::string_view compressed, std::size_t size);
