// The grid is kept column by column, while a save file runs row by row.
// Reading or writing a row straight in the grid touches a new cache line for
// every cell; moving a block of rows through a buffer in tiles keeps both
// sides in the cache.
#pragma once

#include "core/game_state.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

// Small enough that the buffer stays a few percent of the grid (32 MB at a
// million columns), large enough that a tile's column is a cache line.
constexpr int rowBlockHeight = 16;
// A save's text goes to the file whenever this much has been formatted.
constexpr std::size_t saveFlushBytes = std::size_t{1} << 20;

// A number in decimal and the space that follows every token of a save file.
void appendToken(std::string& out, int value);

// What saving needs beside the grid, at most: two blocks of row texts
// (grid_encoder.h), the helper thread's stack and the buffer the texts are
// written out of.
std::size_t saveWorkingBytes(int Xsize);

// Grid row y as its row line, appended to `out`, which is handed to `flush`
// whenever it reaches `flushBytes`; for rows of more short runs than a
// block of the grid encoder may hold. Reads across the grid (slow); false
// when `flush` fails.
bool encodeRowStreaming(Map map, int Xsize, int y, std::string_view lineEnd, std::string& out,
                        std::size_t flushBytes, const std::function<bool(std::string&)>& flush);

// The rows of a block being read, straight from the system: pages are mapped
// as they are first written, so a file whose rows reach only a few columns
// costs what it holds, and the memory goes back when the load ends.
class RowBuffer {
  public:
    explicit RowBuffer(std::size_t cells);
    ~RowBuffer();
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;
    // Null when the memory is not there.
    BlockId* data() const { return cells_; }
    std::size_t size() const { return size_; }

  private:
    BlockId* cells_ = nullptr;
    std::size_t size_ = 0;
};

// Reading: row r of `rows` into grid row top+r, as far as rowEnds[r]
// (cells a row of the file did not reach keep what they hold). A range
// outside the grid is a fault of the caller and ends the program.
void copyRowsIn(Map map, int Xsize, int top, int count, const BlockId* rows, std::size_t rowsSize,
                const std::vector<int>& rowEnds);
