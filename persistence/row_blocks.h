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
// Writing needs no such buffer; 32 rows are a whole cache line of a column.
constexpr int encodeBlockHeight = 32;
// A save's text goes to the file whenever this much has been formatted.
constexpr std::size_t saveFlushBytes = std::size_t{1} << 20;

// A number in decimal and the space that follows every token of a save file.
void appendToken(std::string& out, int value);

// The most text one cell of a row can take: a run of one, "-32768 1 ".
constexpr std::size_t maxRowBytesPerCell = 9;
// The most a row line can take: every cell a run of one, then "-1000" and
// the line end.
std::size_t maxRowLineBytes(int Xsize);

// The room set aside for each row's text when encoding a block: whole rows
// up to about 116,000 columns, 1 MiB beyond that (a generated world's rows
// take a fifth of it at a million columns).
std::size_t rowTextCapacity(int Xsize);
// What saving needs beside the grid, at most: the row texts and the buffer
// they are written out of.
std::size_t saveWorkingBytes(int Xsize);

// Grid rows top to top+count-1 as the save file's row lines (runs, then
// -1000 and the system's line end), one text per row. The grid is read once, column by
// column, in the order it lies in memory, every row's run followed at once.
// No text grows past `capacity` bytes: false when one would have to (a row
// of many short runs in a wide world), and the texts are then unfinished.
bool encodeRowBlock(Map map, int Xsize, int top, int count, std::array<std::string, encodeBlockHeight>& texts,
                    std::size_t capacity);

// Grid row y as its row line, appended to `out`, which is handed to `flush`
// whenever it reaches `flushBytes`; for rows too long for encodeRowBlock.
// Reads across the grid (slow); false when `flush` fails.
bool encodeRowStreaming(Map map, int Xsize, int y, std::string& out, std::size_t flushBytes,
                        const std::function<bool(std::string&)>& flush);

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
