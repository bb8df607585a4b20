#include "console/block_glyphs.h"

#include "core/blocks.h"

#include <array>

namespace {

BlockGlyphs chosen = BlockGlyphs::Catalogue;

// A block's two sets of characters: Unicode (only characters of code page
// 437 as well, which every console font has, the Windows console's raster
// fonts too) and ASCII. The colours stay the block's own, except where the
// catalogue gives text colour to a glyph of two blanks that nobody was
// meant to see.
struct GlyphPair {
    int id;
    const char* unicode;
    const char* ascii;
    std::uint16_t attribute; // 0: the catalogue's
};

// Stone, dirt, grass and sand are most of the world: light marks, so that
// what lies in them (ores, water, wood) stands out. The ores share a mark
// and each has its number.
constexpr std::array<GlyphPair, 34> glyphPairs = {{
    {1, "##", "##", 0x80},
    {2, "::", "::", 0},
    {3, "\"\"", "\"\"", 0},
    {4, "\u2593\u2593", "==", 0},
    {5, "{}", "{}", 0},
    {6, "..", "..", 0},
    {8, "[]", "[]", 0},
    {9, "\u2663\u2663", "%%", 0},
    {10,
     "\u2666"
     "1",
     "$1", 0},
    {11,
     "\u2666"
     "2",
     "$2", 0},
    {12,
     "\u2666"
     "3",
     "$3", 0},
    {13,
     "\u2666"
     "4",
     "$4", 0},
    {14,
     "\u2666"
     "5",
     "$5", 0},
    {15, "||", "||", 0},
    {16, "\u256C\u256C", "++", 0},
    {17, "\u2569\u2569", "^^", 0},
    {18, "\u2566\u2566", "TT", 0},
    {21, "\u253C\u253C", "-+", 0},
    {worldBorderId, "\u2590\u258C", "XX", 0},
    {waterId, "\u2248\u2248", "~~", 0},
    {-11, "**", "**", 0},
    // Live grass as it always was; dead grass in commas.
    {-6, "x ", "x ", 0},
    {-7, "vV", "vV", 0},
    {-8, " v", " v", 0},
    {-9, " x", " x", 0},
    {-10, "V ", "V ", 0},
    {-12, ", ", ", ", 0},
    {-13, ",;", ",;", 0},
    {-14, " ,", " ,", 0},
    {-15, " ;", " ;", 0},
    {-16, "; ", "; ", 0},
    {0, "  ", "  ", 0},
    // The ids without a glyph stay without one.
    {7, nullptr, nullptr, 0},
    {-1, nullptr, nullptr, 0},
}};

} // namespace

void useBlockGlyphs(BlockGlyphs glyphs) {
    chosen = glyphs;
}

BlockGlyphs blockGlyphsInForce() {
    return chosen;
}

BlockLook blockLook(int id, BlockGlyphs glyphs) {
    const BlockInfo& info = blockInfo(id);
    const BlockLook catalogue{info.glyph, info.attribute};
    if (glyphs == BlockGlyphs::Catalogue || !info.glyph) return catalogue;
    for (const GlyphPair& pair : glyphPairs) {
        if (pair.id != id) continue;
        return {glyphs == BlockGlyphs::Unicode ? pair.unicode : pair.ascii,
                pair.attribute != 0 ? pair.attribute : info.attribute};
    }
    return catalogue;
}

BlockLook blockLook(int id) {
    return blockLook(id, chosen);
}
