// How blocks look on screen. By default a block is its colours and the
// glyph of the catalogue, where many blocks are two blanks told apart by
// colour alone. A player who cannot tell colours apart, or whose terminal
// shows none, asks for glyphs: every block then has two characters of its
// own, in Unicode or, for terminals without it, in plain ASCII. The world,
// its saves and recordings are the same in every set; only the screen
// differs.
#pragma once

#include <cstdint>

enum class BlockGlyphs { Catalogue, Unicode, Ascii };

void useBlockGlyphs(BlockGlyphs glyphs);
BlockGlyphs blockGlyphsInForce();

struct BlockLook {
    const char* glyph;       // two characters, or nullptr: nothing is printed
    std::uint16_t attribute; // the console attribute it is drawn in
};

// The look of a block id in the set in force.
BlockLook blockLook(int id);
// The look of a block id in a given set.
BlockLook blockLook(int id, BlockGlyphs glyphs);
