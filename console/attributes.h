// The console attributes the screens share, by what they are for, and the
// console font's two heights. An attribute is the console's 16-colour pair:
// background in the high four bits, text in the low four. (The block
// catalogue keeps each block's own attribute beside its glyph.)
#pragma once

#include <cstdint>

namespace attribute {
// Grey on black: plain text, line ends and margins, so no colour runs on.
constexpr std::uint16_t neutral = 0x07;
// Cyan on black: titles, prompts, captions and the game's messages.
constexpr std::uint16_t cyan = 0x0B;
// Dark cyan on black: what the player types, and the highlighted choice.
constexpr std::uint16_t darkCyan = 0x03;
// Dark blue on black: the choices that are not highlighted.
constexpr std::uint16_t darkBlue = 0x01;
// Red on black: what went wrong (a failed save, a warning under play).
constexpr std::uint16_t red = 0x0C;
} // namespace attribute

// The console font's height in play and the menus, and in the screenshot
// view, where a smaller font shows a wider area.
constexpr int playFontSize = 30;
constexpr int screenshotFontSize = 10;
