// The block and item catalogue: how every block id looks, how it is mined and
// what it is called.
#pragma once

#include "core/game_state.h"

#include <cstdint>
#include <string>

enum class Mining {
    NotMineable, // bedrock, id 7, the world border: mining does nothing
    Row,         // a toughness, a name and an inventory look of its own
    NoRow,       // solid, but nothing in the table says how it mines
    Passable,    // never offered to mining
};

struct BlockInfo {
    const char* glyph;       // two printed characters, or nullptr: nothing is printed
    std::uint16_t attribute; // console attribute of the glyph
    Mining mining;
    int toughness; // for Mining::Row
    int nameEntry; // text-table entry of the name, or -1
};

// Never null: unknown ids get a record with no glyph.
const BlockInfo& blockInfo(int id);

bool isSolid(int id);
bool isPassable(int id);
constexpr BlockId waterId = -5;
constexpr BlockId worldBorderId = 999;
constexpr BlockId bedrockId = 4;
// Ends a row in a save file, so no cell and no slot may hold it: a cell of
// this id would be read back as the end of its row.
constexpr int rowTerminatorId = -1000;
// Whether a grid cell (and a slot, whose items are placed into cells) may
// hold this value: a 16-bit block id other than the row terminator.
constexpr bool storableBlockId(long long id) {
    return id >= -32768 && id <= 32767 && id != rowTerminatorId;
}

// The display name of an item id; "unknown_item" for ids without a name.
std::string itemName(int itemID, const TextTable& text);
// What a cell holding `id` is called, in the player's language: the item's
// name, or for blocks without one (air, water, the plants, bedrock, the world
// border, the frame pieces) the help's name; the id itself where there is no
// name at all.
std::string blockName(int id, const TextTable& text);
