// What a save file is, for the journal of keys that continues it: its size
// and a 64-bit hash of its bytes (XXH64), taken while it is written and
// while it is read, so no file is read twice for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct SaveIdentity {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    bool operator==(const SaveIdentity&) const = default;
};

// XXH64 with seed 0, fed in pieces of any size.
class ContentHash {
  public:
    void update(const void* data, std::size_t size);
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
    std::uint64_t digest() const;
    std::uint64_t size() const { return total_; }
    SaveIdentity identity() const { return {total_, digest()}; }

  private:
    std::array<std::uint64_t, 4> lanes_{};
    std::array<unsigned char, 32> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t total_ = 0;
    bool started_ = false;
};

SaveIdentity identityOfBytes(std::string_view bytes);
// Sixteen lower-case hex digits, and back.
std::string hashText(std::uint64_t hash);
bool hashFromText(std::string_view text, std::uint64_t& hash);
