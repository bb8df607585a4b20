/*
 * Answers how a block id looks, how it mines and what it is called, from constant tables. The sign
 * of the id picks the lookup: zero and up go to one function, negative ids to the other, and both
 * end in a record without a glyph, so there is always something to refer to. The records are
 * static, so the references stay valid. Names are held as entry numbers and become text only
 * through the caller's table, which keeps the language out of the records.
 */
#include "core/blocks.h"

#include "core/text_table.h"

namespace {

// The two fallbacks differ only in how they mine, which agrees with isSolid and isPassable: an
// unknown 500 gets NoRow, an unknown -20 gets Passable.
constexpr BlockInfo noGlyph{nullptr, 0, Mining::NoRow, 0, -1};
constexpr BlockInfo noGlyphPassable{nullptr, 0, Mining::Passable, 0, -1};

// The four line-drawing glyphs are single code page 437 bytes printed twice;
// the console shows bytes that are not UTF-8 in that code page.
const char doubleCross[] = "\xCE\xCE";
const char doubleUpTee[] = "\xCA\xCA";
const char doubleDownTee[] = "\xCB\xCB";
const char singleCross[] = "\xC5\xC5";

// Needs an id of zero or more, because the table is indexed with no lower check; blockInfo sends
// negative ids elsewhere.
const BlockInfo& solidBlock(int id) {
    static const BlockInfo air{"  ", 0x96, Mining::Passable, 0, -1};
    // A record's position is its id. Inserting or removing a row would shift every block after it,
    // so ids 19 and 20 keep placeholder rows that hold 21 in its place.
    static const BlockInfo table[] = {
        air,
        {"  ", 0x82, Mining::Row, 120, 63},          // 1 stone
        {"  ", 0x64, Mining::Row, 50, 64},           // 2 dirt
        {"  ", 0x28, Mining::Row, 55, 65},           // 3 grass block
        {"++", 0x80, Mining::NotMineable, 0, -1},    // 4 bedrock
        {"{}", 0x2F, Mining::Row, 20, 62},           // 5 cactus
        {"  ", 0xE6, Mining::Row, 30, 68},           // 6 sand
        {nullptr, 0, Mining::NotMineable, 0, -1},    // 7
        {"  ", 0x18E6, Mining::Row, 70, 69},         // 8 wood
        {"--", 0xA2, Mining::Row, 20, 70},           // 9 leaves
        {"##", 0x80, Mining::Row, 130, 71},          // 10 black ore
        {"##", 0x87, Mining::Row, 130, 72},          // 11 grey ore
        {"##", 0x8E, Mining::Row, 130, 73},          // 12 yellow ore
        {"##", 0x8B, Mining::Row, 140, 74},          // 13 cyan ore
        {"##", 0x86, Mining::Row, 140, 75},          // 14 dark-yellow ore
        {"||", 0x1887, Mining::NoRow, 0, 81},        // 15 bars
        {doubleCross, 0x87, Mining::NoRow, 0, -1},   // 16
        {doubleUpTee, 0x87, Mining::NoRow, 0, -1},   // 17
        {doubleDownTee, 0x87, Mining::NoRow, 0, -1}, // 18
        noGlyph,                                     // 19
        noGlyph,                                     // 20
        {singleCross, 0x96, Mining::NoRow, 0, -1},   // 21
    };
    if (id < static_cast<int>(std::size(table))) return table[id];
    // This id lies far past the table's end, so it has a record of its own instead of hundreds of
    // filler rows.
    static const BlockInfo worldBorder{"++", 0x94, Mining::NotMineable, 0, -1};
    if (id == worldBorderId) return worldBorder;
    return noGlyph;
}

const BlockInfo& passableBlock(int id) {
    static const BlockInfo water{"  ", 0x1F, Mining::Passable, 0, -1};
    static const BlockInfo cactusFlower{"..", 0x9C, Mining::Passable, 0, -1};
    // Grass and dead grass share these shapes and differ only in attribute, 0x9A against 0x96.
    static const char* const tufts[] = {"x ", "vV", " v", " x", "V "};
    static const BlockInfo grass[] = {{tufts[0], 0x9A, Mining::Passable, 0, -1},
                                      {tufts[1], 0x9A, Mining::Passable, 0, -1},
                                      {tufts[2], 0x9A, Mining::Passable, 0, -1},
                                      {tufts[3], 0x9A, Mining::Passable, 0, -1},
                                      {tufts[4], 0x9A, Mining::Passable, 0, -1}};
    static const BlockInfo deadGrass[] = {{tufts[0], 0x96, Mining::Passable, 0, -1},
                                          {tufts[1], 0x96, Mining::Passable, 0, -1},
                                          {tufts[2], 0x96, Mining::Passable, 0, -1},
                                          {tufts[3], 0x96, Mining::Passable, 0, -1},
                                          {tufts[4], 0x96, Mining::Passable, 0, -1}};
    if (id == waterId) return water;
    // The ids run downwards while the index runs up: -6 gives 0, -8 gives 2 and -10 gives 4. Dead
    // grass works the same way from -12.
    if (id >= -10 && id <= -6) return grass[-6 - id];
    if (id == -11) return cactusFlower;
    if (id >= -16 && id <= -12) return deadGrass[-12 - id];
    return noGlyphPassable;
}

} // namespace

const BlockInfo& blockInfo(int id) {
    return id >= 0 ? solidBlock(id) : passableBlock(id);
}

// Goes by the sign alone, without a look at the record, so unknown positive ids are solid too.
// isPassable is its exact opposite, and the two must change together.
bool isSolid(int id) {
    return id > 0;
}
bool isPassable(int id) {
    return id <= 0;
}

// Covers only what has a name entry in its record: bedrock, id 4, gives "unknown_item" here, while
// blockName finds its name.
std::string itemName(int itemID, const TextTable& text) {
    if (itemID <= 0) return "unknown_item";
    const int entry = blockInfo(itemID).nameEntry;
    if (entry < 0) return "unknown_item";
    return text[static_cast<std::size_t>(entry)];
}

// The ids tested first have no name entry in their records. The rest go by the record: 5 uses
// entry 62, while 7 has none and comes out as "7", as -20 comes out as "-20".
std::string blockName(int id, const TextTable& text) {
    const auto entry = [&text](int i) { return text[static_cast<std::size_t>(i)]; };
    if (id == 0) return entry(messageEntry::nameAir);
    if (id == waterId) return entry(messageEntry::nameWater);
    if (id == bedrockId) return entry(messageEntry::nameBedrock);
    if (id == worldBorderId) return entry(messageEntry::nameWorldBorder);
    if (id >= -10 && id <= -6) return entry(messageEntry::nameGrassTuft);
    if (id == -11) return entry(messageEntry::nameCactusFlower);
    if (id >= -16 && id <= -12) return entry(messageEntry::nameDeadGrassTuft);
    if (id == 16) return entry(messageEntry::nameDoubleCross);
    if (id == 17) return entry(messageEntry::nameDoubleTeeUp);
    if (id == 18) return entry(messageEntry::nameDoubleTeeDown);
    if (id == 21) return entry(messageEntry::nameSingleCross);
    const int named = id > 0 ? blockInfo(id).nameEntry : -1;
    return named >= 0 ? entry(named) : std::to_string(id);
}
