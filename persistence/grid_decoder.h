// The save file's grid as the game writes it, read at the speed of the
// machine: each row on a line of its own, its tokens plain numbers whose runs
// end exactly at the last column, then -1000. Such a file's 300 lines are
// found first; then every row is read from a cursor of its own, a few hundred
// columns of every row at a time, and those columns are written whole from
// the cells each row holds there (a column is 600 contiguous bytes; writing it
// in one stretch is what the memory is fastest at). The rows are shared
// between threads where there are threads, each reading its band's runs, and
// each few hundred columns are written whole by one of them in turn.
//
// Anything else that loads (rows across lines, short or long rows, signs,
// leading zeros past seven digits, runs of length 0) is left to the general
// reader in load_world.cpp: the decoder says no, having put back any cells it
// wrote to air.
#pragma once

#include "core/game_state.h"
#include "persistence/content_hash.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

// Where a save's bytes come from, by position.
class SaveBytes {
  public:
    virtual ~SaveBytes() = default;
    // Up to `size` bytes from `offset` on: how many (0 past the end), -1 on an
    // error. Called from several threads at once.
    virtual long readAt(std::uint64_t offset, char* buffer, std::size_t size) const = 0;
};

// A file opened for reading (its read position is left where it was).
class FileSaveBytes final : public SaveBytes {
  public:
    explicit FileSaveBytes(int fd) : fd_(fd) {}
    long readAt(std::uint64_t offset, char* buffer, std::size_t size) const override;

  private:
    int fd_;
};

// Bytes in memory.
class MemorySaveBytes final : public SaveBytes {
  public:
    explicit MemorySaveBytes(std::string_view bytes) : bytes_(bytes) {}
    long readAt(std::uint64_t offset, char* buffer, std::size_t size) const override;

  private:
    std::string_view bytes_;
};

struct GridDecoding {
    // The whole grid is in the map.
    bool decoded = false;
    // Where the byte after the last row's line lies.
    std::uint64_t end = 0;
    // The last progress shown (-1: none).
    int shownProgress = -1;
    // The hash asked for holds every byte before `end`, from the first.
    bool hashed = false;
};

// The grid from `start` (its first token) on into `map`, which holds only
// air. `threads` (1 to maxDecoderThreads) shares the rows between that many
// threads, a band of rows each, the calling thread among them, or with
// `drawApart` (and two threads or more) helpers all, while the calling thread
// only shows the progress; the calling thread alone where no helper can be
// had. `simd` false finds whitespace the plain way. Progress is shown as the
// general reader shows it, every percent from 0 to 100 once, from the
// calling thread. With `hash`, the bytes from the file's first to the grid's
// end are hashed into it on a thread of their own while the rows are read
// (`hashed` says so; not where no thread can be had).
GridDecoding decodeRegularGrid(const SaveBytes& bytes, std::uint64_t start, Map map, int Xsize, int threads,
                               bool simd, const std::function<void(int)>& showProgress,
                               ContentHash* hash = nullptr, bool drawApart = false);

// Past four threads the memory is what limits; more add nothing.
constexpr int maxDecoderThreads = 4;
// As many threads as the game may run on processors, up to maxDecoderThreads.
int gridDecoderThreads();
// Whether the game's loads draw the progress apart: with two processors
// beside gridDecoderThreads' shares, for the drawing and the hashing.
bool gridDecoderDrawsApart();

// The memory the decoder takes beside the grid, at most (its hashing too).
std::size_t gridDecoderWorkingBytes();
