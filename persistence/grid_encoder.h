// The save file's grid, from the column-major grid to its row-major text,
// at the speed of reading the grid: 32 rows at a time, each column's 32 cells
// compared with the previous column's in one step (SIMD where the processor
// has it), a column skipped when every run goes on, and the tokens copied
// from tables.
#pragma once

#include "core/game_state.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A block of grid rows and their texts. The texts live in one buffer taken
// before encoding starts, on the saving thread (the helpers never allocate,
// so they add no memory the save did not count): each row a chain of chunks
// handed out in order. A block has a stream of texts for each helper, 32
// rows each (stream s's row r is text s * 32 + r), so that each helper
// writes the texts of its own columns.
constexpr int gridBlockRows = 32;
// Up to four helpers. Eight encode a million columns in 38-43 ms instead of
// 72-77 on fifteen processors, but their stacks (8 MiB each, counted in what
// a save needs) would take 32 MiB more of a memory limit, and with it the
// widest world that fits under one.
constexpr int gridBlockStreams = 4;
constexpr std::size_t gridChunkBytes = 16384;
class GridBlock {
  public:
    // Rows top .. top+31; the first `skip` were in the block before (the last
    // block of 300 rows overlaps it), their texts are left empty.
    int top = 0;
    int skip = 0;

    // Room for `budget` bytes of text, kept for the blocks after.
    void reserve(std::size_t budget);
    // Every text empty, and the whole buffer free.
    void clear();
    // One stream's texts empty (the buffer is freed only by clear()).
    void clear(int stream);
    // Room for `bytes` (at most a chunk) after text t's end, or null when the
    // buffer is used up.
    char* room(int t, std::size_t bytes) {
        Cursor& cursor = cursors_[static_cast<std::size_t>(t)];
        if (static_cast<std::size_t>(cursor.end - cursor.at) < bytes && !nextChunk(t)) return nullptr;
        return cursor.at;
    }
    void advance(int t, std::size_t bytes) { cursors_[static_cast<std::size_t>(t)].at += bytes; }
    // Text t, piece by piece, while `piece` says so.
    bool forEachPiece(int t, const std::function<bool(std::string_view)>& piece);

  private:
    struct Cursor {
        char* at = nullptr;
        char* end = nullptr;
        std::uint32_t chunk = noChunk;
    };
    static constexpr std::uint32_t noChunk = ~std::uint32_t{0};
    static constexpr std::size_t texts = static_cast<std::size_t>(gridBlockStreams) * gridBlockRows;
    bool nextChunk(int t);
    void closeChunk(const Cursor& cursor);

    std::unique_ptr<char[]> buffer_;
    std::uint32_t chunkCount_ = 0;
    std::atomic<std::uint32_t> chunksUsed_{0};
    // Per chunk: the next of its text, and the bytes it holds.
    std::unique_ptr<std::uint32_t[]> next_;
    std::unique_ptr<std::uint32_t[]> used_;
    std::array<std::uint32_t, texts> first_{};
    std::array<Cursor, texts> cursors_{};
};

// How many blocks the grid's 300 rows take, and block i's rows.
constexpr int gridBlockCount = (Ysize + gridBlockRows - 1) / gridBlockRows;
void gridBlockRowsOf(int index, int& top, int& skip);

// The row lines of block `index` (runs, then -1000 and `lineEnd`), read from
// the grid once, column by column in memory order, into the room the block
// has reserved. False when the text would not fit (rows of many short runs
// in a wide world); its texts are then unfinished. `simd` false takes the
// scalar comparison (the tests compare the two).
bool encodeGridBlock(Map map, int Xsize, int index, GridBlock& block, std::string_view lineEnd,
                     bool simd = true);

// The grid's row lines in order, handed to `row` (the row's number and a
// piece of its text; a row may come in several pieces) on the calling
// thread, as soon as each is whole. With `threads` 2 or more (up to
// gridBlockStreams, and threads to be had) every block's columns are shared
// by that many helpers, a stretch each, one block ahead of the calling
// thread, which hands the rows on. A block whose text would pass its budget
// is encoded row by row instead. False when `row` says so. Lack of memory
// throws std::bad_alloc.
bool encodeGrid(Map map, int Xsize, std::string_view lineEnd, int threads, bool simd,
                const std::function<bool(int y, std::string_view text)>& row);
// The same with the helpers' stretches fixed: the first from column 0, the
// others from each of `splits` (rising, 1 to Xsize - 1, one to three of
// them), for the tests.
bool encodeGridSplitAt(Map map, int Xsize, std::string_view lineEnd, bool simd,
                       const std::vector<int>& splits,
                       const std::function<bool(int y, std::string_view text)>& row);
// As many helpers as the game may run on processors, up to gridBlockStreams; 1
// (none) on one processor.
int gridEncoderThreads();
// A helper thread's stack, as large as the system gives a thread by
// default (8 MiB); counted in what a save needs.
constexpr std::size_t gridHelperStackBytes = std::size_t{8} << 20;
// What encodeGrid with `threads` takes beside the grid, at most: two
// blocks' buffers and the helpers' stacks.
std::size_t gridEncoderWorkingBytes(int Xsize, int threads);

// What a block's text may take before the save writes its rows one by one
// instead (slow, only for hand-built worlds of many short runs): two blocks'
// buffers of this size are taken for a save.
std::size_t gridBlockBudget(int Xsize);

// A save's text goes to the file whenever this much has been formatted:
// enough that writes are few (under 300 for a million columns), small beside
// the grid of a world of 100,000 columns, whose save should need at most a
// tenth of the grid's memory on top of it.
constexpr std::size_t saveFlushBytes = std::size_t{1} << 18;

// A number in decimal and the space that follows every token of a save file.
void appendToken(std::string& out, int value);

// What saving needs beside the grid, at most: two blocks of row texts
// (gridEncoderWorkingBytes), the helpers' stacks and the buffer the texts
// are written out of.
std::size_t saveWorkingBytes(int Xsize);

// Grid row y as its row line, appended to `out`, which is handed to `flush`
// whenever it reaches `flushBytes`; for rows of more short runs than a
// block of the grid encoder may hold. Reads across the grid (slow); false
// when `flush` fails.
bool encodeRowStreaming(Map map, int Xsize, int y, std::string_view lineEnd, std::string& out,
                        std::size_t flushBytes, const std::function<bool(std::string&)>& flush);
