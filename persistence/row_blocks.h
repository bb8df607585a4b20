// The grid is kept column by column, while a save file runs row by row.
// Reading or writing a row straight in the grid touches a new cache line for
// every cell; moving a block of rows through a buffer in tiles keeps both
// sides in the cache.
#pragma once

#include "core/game_state.h"

#include <array>
#include <thread>
#include <vector>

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

// The rows being read, kept as their runs (where each ends and its id, eight
// bytes a run) in two pools of two runs a column, and moved into the grid
// whenever a pool is full and at the end: as many rows at a time as the pool
// held (a generated world's rows have a run every 30 cells or so, so dozens),
// through a tile of cells that stays in the cache, so each column's cells are
// written in one stretch. A full pool is moved in on a thread of its own
// while the rows after it are read into the other (one after the other
// where no thread can be had).
class RowBlock {
  public:
    RowBlock(Map map, int Xsize);
    ~RowBlock();
    RowBlock(const RowBlock&) = delete;
    RowBlock& operator=(const RowBlock&) = delete;
    // False when the memory was not there.
    bool ok() const { return pools_[0].data() && pools_[1].data(); }
    // Row y starts empty; rows come in order from 0.
    void startRow(int y);
    // Cells first to last - 1 of the current row hold `block`. Each run
    // starts where the row's last ended; anything else is a fault of the
    // caller and ends the program, as does a range outside the row.
    void addRun(int first, int last, BlockId block);
    // The current row's runs so far, as [start, end) and id, in order; the
    // row is left empty, to be given its runs again.
    struct Run {
        int start = 0;
        int end = 0;
        BlockId id = 0;
    };
    std::vector<Run> takeCurrentRow();
    // Every whole row into the grid.
    void finish();

  private:
    struct Row {
        std::size_t first = 0;
        std::size_t runs = 0;
        int end = 0;
    };
    static constexpr int tileRoom = 136;
    // Rows top to top + count - 1, whose runs are in pool `pool`, into the
    // grid, each as far as it reached (cells a row of the file did not reach
    // keep what they hold).
    void copyIn(int pool, int top, int count);
    void waitForCopy();

    Map map_;
    int Xsize_;
    std::size_t capacity_;
    std::array<RowBuffer, 2> pools_;
    int active_ = 0;
    std::array<Row, Ysize> rows_{};
    // Taken here, so the thread that moves rows in never allocates.
    std::vector<std::array<BlockId, tileRoom>> tile_;
    std::vector<std::size_t> next_;
    std::thread copier_;
    // Rows [pending_, current_) are whole and not yet in the grid.
    int pending_ = 0;
    int current_ = -1;
    std::size_t used_ = 0;
};
