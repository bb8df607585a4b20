// The save file's grid, from the column-major grid to its row-major text,
// at the speed of reading the grid: 32 rows at a time, each column's 32 cells
// compared with the previous column's in one step (SIMD where the processor
// has it), a column skipped when every run goes on, and the tokens copied
// from tables.
#pragma once

#include "core/game_state.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

// A row's text as it grows: raw bytes, grown by doubling (no zero-filling).
class RowText {
  public:
    const char* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {bytes_.get(), size_}; }
    void clear() { size_ = 0; }
    // Room for `more` bytes after the end; returns where they go.
    char* room(std::size_t more) {
        if (size_ + more > capacity_) grow(size_ + more);
        return bytes_.get() + size_;
    }
    void advance(std::size_t bytes) { size_ += bytes; }
    std::size_t capacity() const { return capacity_; }

  private:
    void grow(std::size_t needed);
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// A block of grid rows and their texts.
constexpr int gridBlockRows = 32;
struct GridBlock {
    // Rows top .. top+31; the first `skip` were in the block before (the last
    // block of 300 rows overlaps it), their texts are left empty.
    int top = 0;
    int skip = 0;
    std::array<RowText, gridBlockRows> rows;
};

// How many blocks the grid's 300 rows take, and block i's rows.
constexpr int gridBlockCount = (Ysize + gridBlockRows - 1) / gridBlockRows;
void gridBlockRowsOf(int index, int& top, int& skip);

// Whether this build compares columns with SIMD (SSE2, WebAssembly SIMD).
bool gridEncoderHasSimd();

// The row lines of block `index` (runs, then -1000 and `lineEnd`), read from
// the grid once, column by column in memory order. False when the block's
// text would pass `budget` bytes (rows of many short runs in a wide world);
// its texts are then unfinished. `simd` false takes the scalar comparison
// (the tests compare the two).
bool encodeGridBlock(Map map, int Xsize, int index, GridBlock& block, std::size_t budget,
                     std::string_view lineEnd, bool simd = true);

// The grid's row lines in order, each handed to `row` (its number and text)
// as soon as it is whole: blocks two at a time, the second encoded on a
// thread of its own when `threads` is 2 (and a thread can be had). A block
// whose text would pass its budget is encoded row by row instead. False when
// `row` says so. Lack of memory throws std::bad_alloc.
bool encodeGrid(Map map, int Xsize, std::string_view lineEnd, int threads, bool simd,
                const std::function<bool(int y, std::string_view text)>& row);
// 2 where the machine has two processors or more, else 1.
int gridEncoderThreads();

// What a block's text may take before the save writes its rows one by one
// instead (slow, only for hand-built worlds of many short runs): two blocks
// are in hand at once.
std::size_t gridBlockBudget(int Xsize);

// A number in decimal and the space that follows every token of a save file,
// written at `out`; returns how many bytes.
std::size_t writeToken(char* out, int value);
