#include "persistence/load_world.h"

#include "console/attributes.h"
#include "console/console.h"
#include "console/loading_screen.h"
#include "console/screen_reader.h"
#include "core/blocks.h"
#include "core/text_table.h"
#include "persistence/cell_runs.h"
#include "persistence/grid_decoder.h"
#include "persistence/grid_encoder.h"
#include "persistence/row_blocks.h"
#include "persistence/token_reader.h"
#include "platform/files.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>

namespace {

constexpr long long int16Min = std::numeric_limits<std::int16_t>::min();
constexpr long long int16Max = std::numeric_limits<std::int16_t>::max();
constexpr long long int32Min = std::numeric_limits<std::int32_t>::min();
constexpr long long int32Max = std::numeric_limits<std::int32_t>::max();

// Save files are streamed through this much memory, whatever their size.
constexpr std::size_t streamBufferBytes = std::size_t{1} << 20;

// The grid's tokens, taken from the reader in batches; the reader's position
// is right after the last token handed out whenever a row has ended.
class GridTokens {
  public:
    explicit GridTokens(TokenReader& in) : in_(in) {}
    bool integer(long long& value) {
        if (at_ == count_) {
            at_ = 0;
            count_ = in_.plainIntegers(values_.data(), values_.size());
            if (count_ == 0) return in_.integer(value);
        }
        value = values_[at_++];
        return true;
    }

  private:
    TokenReader& in_;
    std::array<long long, 256> values_{};
    std::size_t at_ = 0;
    std::size_t count_ = 0;
};

// A row's cells once a run of it has gone back over cells it holds: spans
// by their first column, laid end to end from column 0.
struct Span {
    int end = 0;
    BlockId id = 0;
};
using Spans = std::map<int, Span>;

// The span holding column `at` (if any) is cut in two there.
void cutAt(Spans& spans, int at) {
    auto it = spans.upper_bound(at);
    if (it == spans.begin()) return;
    --it;
    if (it->first < at && it->second.end > at) {
        spans.emplace(at, it->second);
        it->second.end = at;
    }
}

// Cells [first, last) hold `id`, over whatever they held.
void paint(Spans& spans, int first, int last, BlockId id) {
    cutAt(spans, first);
    cutAt(spans, last);
    spans.erase(spans.lower_bound(first), spans.lower_bound(last));
    spans.emplace(first, Span{last, id});
}

// One row of the file into row r of `rows`; false when the file breaks off
// or holds something else than a row. The column goes on by each run's
// count, as the file says, also back (a negative count, which stores
// nothing): a run after it then writes over the cells it reaches. Cells
// outside the row (before column 0 or past the last) are never written.
bool readRow(GridTokens& in, RowBlock& rows, int y, int Xsize) {
    rows.startRow(y);
    // Far past any row in both directions, and never near overflowing.
    constexpr long long farOut = 1LL << 62;
    long long x = 0;
    // Where the runs stored so far end; spans only once a run went back.
    int reached = 0;
    std::optional<Spans> spans;
    const auto store = [&](long long from, long long to, BlockId id) {
        const auto first = static_cast<int>(std::clamp<long long>(from, 0, Xsize));
        const auto last = static_cast<int>(std::clamp<long long>(to, 0, Xsize));
        if (first >= last) return;
        if (!spans && first == reached) {
            rows.addRun(first, last, id);
            reached = last;
            return;
        }
        if (!spans) {
            spans.emplace();
            for (const RowBlock::Run& run : rows.takeCurrentRow())
                spans->emplace(run.start, Span{run.end, run.id});
        }
        // Cells between the last run and this one, had a count jumped ahead,
        // are air, as cells no run reaches are.
        if (first > reached) paint(*spans, reached, first, 0);
        paint(*spans, first, last, id);
        reached = std::max(reached, last);
    };
    for (;;) {
        long long block = 0;
        if (!in.integer(block) || block < int16Min || block > int16Max) return false;
        if (block == -1000) break;
        if (block == worldBorderId || block == bedrockId) {
            store(x, x + 1, static_cast<BlockId>(block));
            x = std::min(x + 1, farOut);
            continue;
        }
        long long count = 0;
        if (!in.integer(count)) return false;
        count = std::clamp(count, -farOut, farOut);
        if (count > 0) store(x, x + count, static_cast<BlockId>(block));
        x = std::clamp(x + count, -farOut, farOut);
    }
    if (spans)
        for (const auto& [first, span] : *spans) rows.addRun(first, span.end, span.id);
    return true;
}

// A grid as the game writes it is decoded from a cursor per row
// (grid_decoder.h); any other is read a row after the other, a block of rows
// at a time moved into the column-major grid in tiles. Cells that a short row
// does not reach keep what they hold (air).
//
// With `hash` (which the reader hashes into), the decoder hashes the bytes to
// the grid's end beside the rows where it can, and the reader goes on hashing
// from there.
LoadResult readGrid(TokenReader& in, const SaveBytes& bytes, Map map, int Xsize, LoadMap& loadMap,
                    bool& reScreen, const std::string& caption, ContentHash* hash) {
    int shownProgress = -1;
    auto showProgress = [&](int) { loadingScreen(loadMap, reScreen, caption); };
    if (!in.atEnd()) {
        ContentHash toGridEnd;
        const GridDecoding decoded =
            decodeRegularGrid(bytes, in.position(), map, Xsize, gridDecoderThreads(), TokenReader::hasSimd(),
                              showProgress, hash ? &toGridEnd : nullptr, gridDecoderDrawsApart());
        if (decoded.decoded && decoded.hashed) {
            *hash = toGridEnd;
            return in.skipToHashingFrom(decoded.end, *hash) ? LoadResult::Loaded : LoadResult::NotASave;
        }
        if (decoded.decoded) return in.skipTo(decoded.end) ? LoadResult::Loaded : LoadResult::NotASave;
        shownProgress = decoded.shownProgress;
    }
    RowBlock rows(map, Xsize);
    if (!rows.ok()) return LoadResult::OutOfMemory;
    GridTokens tokens(in);
    for (int y = 0; y < Ysize; ++y) {
        // The first token of a row counts as the row's start for the picture.
        const int progress = y * 100 / (Ysize - 1);
        if (progress > shownProgress) {
            showProgress(progress);
            shownProgress = progress;
        }
        if (!readRow(tokens, rows, y, Xsize)) return LoadResult::NotASave;
    }
    rows.finish();
    return LoadResult::Loaded;
}

bool readSlot(TokenReader& in, InventorySlot& slot, const TextTable& text) {
    int stackable = 0;
    std::string_view glyph;
    if (!in.number(slot.itemID, int16Min, int16Max) || !in.number(slot.itemCount, int32Min, int32Max) ||
        !in.number(stackable, int32Min, int32Max) || !in.number(slot.displayColor, int16Min, int16Max) ||
        !in.word(glyph))
        return false;
    slot.stackable = stackable != 0;
    slot.displayStruct = glyph == "JB" ? std::string("  ") : std::string(glyph);
    slot.itemName = itemName(slot.itemID, text);
    return true;
}

bool readBiomes(TokenReader& in, std::int16_t* biomeMap, int Xsize) {
    storeBiomeRun(biomeMap, Xsize, 0, Xsize, 0);
    int x = 1;
    while (x <= Xsize - 2) {
        if (in.atEnd()) return true; // a short biome section leaves plains
        std::int16_t id = 0;
        long long count = 0;
        if (!in.number(id, int16Min, int16Max) ||
            !in.number(count, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max()))
            return false;
        const int end =
            static_cast<int>(std::min<long long>(x + std::clamp<long long>(count, 0, Xsize), Xsize));
        storeBiomeRun(biomeMap, Xsize, x, end, id);
        x = end;
    }
    biomeMap[Xsize - 1] = 0;
    return true;
}

std::optional<int> saveWidthFrom(TokenReader& in) {
    std::string_view token;
    if (!in.word(token)) return std::nullopt;
    int width = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), width);
    if (error != std::errc{} || end != token.data() + token.size()) return std::nullopt;
    if (width < minWorldWidth || width > maxWorldWidth) return std::nullopt;
    return width;
}

bool readAfterGrid(TokenReader& in, const TextTable& text, int& PosX, int& PosY, int Xsize,
                   InventorySlots& Inventory, int& wasdmode, std::uint32_t& seed, int& chosenSlot,
                   int& mineSpeed, std::int16_t* biomeMap);

LoadResult readWorldAfterWidth(TokenReader& in, const SaveBytes& bytes, Map map, const TextTable& text,
                               int& PosX, int& PosY, int Xsize, InventorySlots& Inventory, LoadMap& loadMap,
                               bool& reScreen, int& wasdmode, std::uint32_t& seed, int& chosenSlot,
                               int& mineSpeed, std::int16_t* biomeMap, ContentHash* hash) {
    if (const LoadResult grid =
            readGrid(in, bytes, map, Xsize, loadMap, reScreen, "  " + text[textEntry::loadingTheWorld], hash);
        grid != LoadResult::Loaded)
        return grid;
    return readAfterGrid(in, text, PosX, PosY, Xsize, Inventory, wasdmode, seed, chosenSlot, mineSpeed,
                         biomeMap)
               ? LoadResult::Loaded
               : LoadResult::NotASave;
}

bool readAfterGrid(TokenReader& in, const TextTable& text, int& PosX, int& PosY, int Xsize,
                   InventorySlots& Inventory, int& wasdmode, std::uint32_t& seed, int& chosenSlot,
                   int& mineSpeed, std::int16_t* biomeMap) {
    if (!in.number(PosX, int32Min, int32Max) || !in.number(PosY, int32Min, int32Max)) return false;
    for (InventorySlot& slot : Inventory)
        if (!readSlot(in, slot, text)) return false;
    if (!in.number(seed, 0, std::numeric_limits<std::uint32_t>::max()) ||
        !in.number(wasdmode, int32Min, int32Max) || !in.number(chosenSlot, int32Min, int32Max) ||
        !in.number(mineSpeed, int32Min, int32Max))
        return false;
    // Both index tables wherever they are used; an edited file may hold anything.
    if (chosenSlot < 0 || chosenSlot >= inventorySize) chosenSlot = 0;
    if (wasdmode < 0 || wasdmode > 2) wasdmode = 0;
    return readBiomes(in, biomeMap, Xsize) && !in.readFailed();
}

void showLoaded(const TextTable& text) {
    clearConsole();
    std::cout << std::string(13, ' ') << text[textEntry::worldLoaded];
    narrate(text[textEntry::worldLoaded]);
    sleepMilliseconds(500);
}

} // namespace

std::optional<int> readSaveWidth(const std::string& worldDirectory) {
    const int fd = openRegularFile(worldDirectory);
    if (fd < 0) return std::nullopt;
    TokenReader in(fd, 4096);
    const std::optional<int> width = saveWidthFrom(in);
    closeFile(fd);
    return width;
}

std::optional<int> saveWidthFromBytes(std::string_view bytes) {
    TokenReader in(bytes);
    return saveWidthFrom(in);
}

std::size_t loadWorkingBytes(int Xsize) {
    // The decoder's rows, or else two pools of two runs a column
    // (row_blocks.h), the tile and the thread that moves rows in; and the
    // file's buffer.
    const std::size_t general =
        2 * std::max<std::size_t>(2 * static_cast<std::size_t>(std::max(Xsize, 0)), 64) * 8 +
        std::size_t{Ysize} * 136 * sizeof(BlockId) + gridHelperStackBytes;
    return std::max(general, gridDecoderWorkingBytes()) + streamBufferBytes;
}

std::size_t persistenceWorkingBytes(int Xsize) {
    return std::max(loadWorkingBytes(Xsize), saveWorkingBytes(Xsize));
}

LoadResult loadWorld(Map map, const TextTable& text, int& PosX, int& PosY, int Xsize,
                     const std::string& worldDirectory, InventorySlots& Inventory, LoadMap& loadMap,
                     bool& reScreen, int& wasdmode, std::uint32_t& seed, int& chosenSlot, int& mineSpeed,
                     std::int16_t* biomeMap) {
    SaveIdentity identity;
    return loadWorldIdentified(map, text, PosX, PosY, Xsize, worldDirectory, Inventory, loadMap, reScreen,
                               wasdmode, seed, chosenSlot, mineSpeed, biomeMap, identity);
}

LoadResult loadWorldIdentified(Map map, const TextTable& text, int& PosX, int& PosY, int Xsize,
                               const std::string& worldDirectory, InventorySlots& Inventory, LoadMap& loadMap,
                               bool& reScreen, int& wasdmode, std::uint32_t& seed, int& chosenSlot,
                               int& mineSpeed, std::int16_t* biomeMap, SaveIdentity& identity) {
    setConsoleAttribute(attribute::cyan);
    const int fd = openRegularFile(worldDirectory);
    if (fd < 0) return LoadResult::NotASave;
    LoadResult result = LoadResult::NotASave;
    try {
        TokenReader in(fd, streamBufferBytes);
        ContentHash hash;
        in.hashEverything(hash);
        std::string_view skip;
        if (in.word(skip))
            result =
                readWorldAfterWidth(in, FileSaveBytes(fd), map, text, PosX, PosY, Xsize, Inventory, loadMap,
                                    reScreen, wasdmode, seed, chosenSlot, mineSpeed, biomeMap, &hash);
        // What follows the last biome run still belongs to the file.
        if (result == LoadResult::Loaded && !in.drain()) result = LoadResult::NotASave;
        identity = hash.identity();
    } catch (const std::bad_alloc&) {
        result = LoadResult::OutOfMemory;
    }
    closeFile(fd);
    if (result == LoadResult::Loaded) showLoaded(text);
    return result;
}

LoadResult loadWorldFromBytes(std::string_view bytes, Map map, const TextTable& text, int& PosX, int& PosY,
                              int Xsize, InventorySlots& Inventory, LoadMap& loadMap, bool& reScreen,
                              int& wasdmode, std::uint32_t& seed, int& chosenSlot, int& mineSpeed,
                              std::int16_t* biomeMap) {
    setConsoleAttribute(attribute::cyan);
    TokenReader in(bytes);
    std::string_view skip;
    if (!in.word(skip)) return LoadResult::NotASave;
    const LoadResult result =
        readWorldAfterWidth(in, MemorySaveBytes(bytes), map, text, PosX, PosY, Xsize, Inventory, loadMap,
                            reScreen, wasdmode, seed, chosenSlot, mineSpeed, biomeMap, nullptr);
    if (result == LoadResult::Loaded) showLoaded(text);
    return result;
}

void showLoadProblem(const std::string& message) {
    clearConsole();
    setConsoleAttribute(attribute::red);
    std::cout << "\n     " << message;
    setConsoleAttribute(attribute::neutral);
    readKey();
}

void showWorldTooLarge(const TextTable& text) {
    showLoadProblem(text[messageEntry::worldTooLarge]);
}

void showLoadFailure(const TextTable& text) {
    showLoadProblem(text[messageEntry::loadFailed]);
}
