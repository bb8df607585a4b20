#include "persistence/load_world.h"

#include "console/console.h"
#include "console/loading_screen.h"
#include "core/blocks.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

namespace {

// Whitespace-separated tokens of a whole file.
class TokenReader {
  public:
    explicit TokenReader(std::string contents) : text_(std::move(contents)) {}

    bool word(std::string_view& out) {
        while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
        if (pos_ >= text_.size()) return false;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !isSpace(text_[pos_])) ++pos_;
        out = std::string_view(text_).substr(start, pos_ - start);
        return true;
    }

    // A whole token that is a decimal number within [low, high].
    template <typename T> bool number(T& out, long long low, long long high) {
        std::string_view token;
        if (!word(token)) return false;
        long long value = 0;
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (error != std::errc{} || end != token.data() + token.size() || value < low || value > high)
            return false;
        out = static_cast<T>(value);
        return true;
    }

    bool atEnd() {
        while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
        return pos_ >= text_.size();
    }

  private:
    static bool isSpace(char c) {
        return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f';
    }
    std::string text_;
    std::size_t pos_ = 0;
};

constexpr long long int16Min = std::numeric_limits<std::int16_t>::min();
constexpr long long int16Max = std::numeric_limits<std::int16_t>::max();
constexpr long long int32Min = std::numeric_limits<std::int32_t>::min();
constexpr long long int32Max = std::numeric_limits<std::int32_t>::max();

bool readFile(const std::string& path, std::string& contents) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream buffer;
    buffer << file.rdbuf();
    contents = std::move(buffer).str();
    return !file.bad();
}

bool readGrid(TokenReader& in, Map map, int Xsize, LoadMap& loadMap, bool& reScreen,
              const std::string& caption) {
    long long x = 0;
    int y = 0;
    int shownProgress = -1;
    while (y <= Ysize - 1) {
        int block = 0;
        if (!in.number(block, int16Min, int16Max)) return false;
        if (block == -1000) {
            x = 0;
            ++y;
        } else if (block == worldBorderId || block == bedrockId) {
            if (x < Xsize) map[x][y] = static_cast<BlockId>(block);
            ++x;
        } else {
            long long count = 0;
            if (!in.number(count, std::numeric_limits<long long>::min(),
                           std::numeric_limits<long long>::max()))
                return false;
            // Cells past the last column are dropped, never written.
            count = std::clamp<long long>(count, 0, Xsize);
            for (long long cell = x; cell < std::min<long long>(x + count, Xsize); ++cell)
                map[cell][y] = static_cast<BlockId>(block);
            x = std::min<long long>(x + count, Xsize);
        }
        const int progress = y * 100 / (Ysize - 1);
        if (progress != shownProgress) {
            loadingScreen(loadMap, reScreen, caption);
            shownProgress = progress;
        }
    }
    return true;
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
    std::fill(biomeMap, biomeMap + Xsize, std::int16_t{0});
    int x = 1;
    while (x <= Xsize - 2) {
        if (in.atEnd()) return true; // a short biome section leaves plains
        std::int16_t id = 0;
        long long count = 0;
        if (!in.number(id, int16Min, int16Max) ||
            !in.number(count, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max()))
            return false;
        for (long long i = 0; i < count && x <= Xsize - 1; ++i) biomeMap[x++] = id;
    }
    biomeMap[Xsize - 1] = 0;
    return true;
}

} // namespace

std::optional<int> readSaveWidth(const std::string& worldDirectory) {
    std::ifstream file(worldDirectory);
    std::string token;
    if (!(file >> token)) return std::nullopt;
    int width = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), width);
    if (error != std::errc{} || end != token.data() + token.size()) return std::nullopt;
    if (width < minWorldWidth || width > maxWorldWidth) return std::nullopt;
    return width;
}

bool loadWorld(Map map, const TextTable& text, int& PosX, int& PosY, int Xsize,
               const std::string& worldDirectory, InventorySlots& Inventory, LoadMap& loadMap, bool& reScreen,
               int& wasdmode, std::uint32_t& seed, int& chosenSlot, int& mineSpeed, std::int16_t* biomeMap) {
    setConsoleAttribute(0x0B);
    std::string contents;
    if (!readFile(worldDirectory, contents)) return false;
    TokenReader in(std::move(contents));
    std::string_view skip;
    if (!in.word(skip)) return false;
    if (!readGrid(in, map, Xsize, loadMap, reScreen, "  " + text[27])) return false;
    if (!in.number(PosX, int32Min, int32Max) || !in.number(PosY, int32Min, int32Max)) return false;
    for (InventorySlot& slot : Inventory)
        if (!readSlot(in, slot, text)) return false;
    if (!in.number(seed, 0, std::numeric_limits<std::uint32_t>::max()) ||
        !in.number(wasdmode, int32Min, int32Max) || !in.number(chosenSlot, int32Min, int32Max) ||
        !in.number(mineSpeed, int32Min, int32Max))
        return false;
    // The slot indexes the inventory wherever it is shown.
    if (chosenSlot < 0 || chosenSlot >= inventorySize) chosenSlot = 0;
    if (!readBiomes(in, biomeMap, Xsize)) return false;

    clearConsole();
    std::cout << std::string(13, ' ') << text[28];
    sleepMilliseconds(500);
    return true;
}

void showLoadFailure() {
    clearConsole();
    setConsoleAttribute(0x0C);
    std::cout << "\n     This world could not be loaded. Press any key.";
    setConsoleAttribute(0x07);
    readKey();
}
