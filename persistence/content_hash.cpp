/*
 * Hashes bytes that arrive in pieces and turns the hash into text and back. Full 32-byte stripes
 * are mixed into four lanes, while a shorter rest waits in pending_ for the next update or for the
 * digest, so how the input is cut up does not change the result. The digest joins the lanes, the
 * total size and the waiting rest.
 */
#include "persistence/content_hash.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t prime1 = 11400714785074694791ULL;
constexpr std::uint64_t prime2 = 14029467366897019727ULL;
constexpr std::uint64_t prime3 = 1609587929392839161ULL;
constexpr std::uint64_t prime4 = 9650029242287828579ULL;
constexpr std::uint64_t prime5 = 2870177450012600261ULL;

// bits must lie between 1 and 63, since a shift by 64 is undefined.
std::uint64_t rotateLeft(std::uint64_t x, int bits) {
    return (x << bits) | (x >> (64 - bits));
}

std::uint64_t mix(std::uint64_t lane, std::uint64_t input) {
    return rotateLeft(lane + input * prime2, 31) * prime1;
}

std::uint64_t merge(std::uint64_t hash, std::uint64_t lane) {
    return (hash ^ mix(0, lane)) * prime1 + prime4;
}

// Little-endian loads; every platform the game runs on is little-endian.
std::uint64_t load64(const unsigned char* p) {
    std::uint64_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

std::uint32_t load32(const unsigned char* p) {
    std::uint32_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

} // namespace

void ContentHash::update(const void* data, std::size_t size) {
    if (!started_) {
        // The lanes' starting values for seed 0; 0 - prime1 wraps around in unsigned arithmetic,
        // as the algorithm expects.
        lanes_ = {prime1 + prime2, prime2, 0, 0 - prime1};
        started_ = true;
    }
    const auto* p = static_cast<const unsigned char*>(data);
    const unsigned char* const end = p + size;
    total_ += size;
    const auto stripe = [this](const unsigned char* bytes) {
        lanes_[0] = mix(lanes_[0], load64(bytes));
        lanes_[1] = mix(lanes_[1], load64(bytes + 8));
        lanes_[2] = mix(lanes_[2], load64(bytes + 16));
        lanes_[3] = mix(lanes_[3], load64(bytes + 24));
    };
    // Older bytes go first: with 20 waiting and 50 arriving, 12 complete a stripe, 32 are mixed
    // directly and 6 wait.
    if (pendingSize_ > 0) {
        const std::size_t take = std::min<std::size_t>(pending_.size() - pendingSize_, size);
        std::memcpy(pending_.data() + pendingSize_, p, take);
        pendingSize_ += take;
        p += take;
        // Still short of a stripe, and the whole input is already in pending_.
        if (pendingSize_ < pending_.size()) return;
        stripe(pending_.data());
        pendingSize_ = 0;
    }
    for (; end - p >= 32; p += 32) stripe(p);
    std::memcpy(pending_.data(), p, static_cast<std::size_t>(end - p));
    pendingSize_ = static_cast<std::size_t>(end - p);
}

// Works on copies and changes no member, so more updates may follow a digest.
std::uint64_t ContentHash::digest() const {
    std::uint64_t hash = 0;
    // Below 32 bytes no stripe was mixed, so the lanes hold nothing of the input.
    if (total_ >= 32) {
        hash = rotateLeft(lanes_[0], 1) + rotateLeft(lanes_[1], 7) + rotateLeft(lanes_[2], 12) +
               rotateLeft(lanes_[3], 18);
        for (const std::uint64_t lane : lanes_) hash = merge(hash, lane);
    } else {
        hash = prime5;
    }
    hash += total_;
    const unsigned char* p = pending_.data();
    const unsigned char* const end = p + pendingSize_;
    // The rest, at most 31 bytes, is taken in eights, then at most one four, then single bytes: 23
    // bytes go as 8, 8, 4, 1, 1, 1.
    for (; end - p >= 8; p += 8) hash = rotateLeft(hash ^ mix(0, load64(p)), 27) * prime1 + prime4;
    if (end - p >= 4) {
        hash = rotateLeft(hash ^ (std::uint64_t{load32(p)} * prime1), 23) * prime2 + prime3;
        p += 4;
    }
    for (; p < end; ++p) hash = rotateLeft(hash ^ (*p * prime5), 11) * prime1;
    hash ^= hash >> 33;
    hash *= prime2;
    hash ^= hash >> 29;
    hash *= prime3;
    hash ^= hash >> 32;
    return hash;
}

SaveIdentity identityOfBytes(std::string_view bytes) {
    ContentHash hash;
    hash.update(bytes);
    return hash.identity();
}

std::string hashText(std::uint64_t hash) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Filled from the last digit backwards, lowest four bits first, so leading zeros stay: 255
    // gives "00000000000000ff".
    for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<std::size_t>(i)] = digits[hash & 0xF];
    return text;
}

// Accepts just the form hashText writes: another length or an upper-case digit is refused, and
// hash is then left unchanged.
bool hashFromText(std::string_view text, std::uint64_t& hash) {
    if (text.size() != 16) return false;
    std::uint64_t value = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    hash = value;
    return true;
}
