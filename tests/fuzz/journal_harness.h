// Replays the bytes of a would-be journal of keys the way the game does when
// a world is opened: read, and, when it is one, its entries played by Move on
// a small world. The caller starts one console (a VirtualConsole) for any
// number of inputs.
#pragma once

#include <string_view>

void replayJournalBytes(std::string_view bytes);
// The same for a world's recording: read whole or refused with a reason,
// and when read, its entries played on the small world.
void replayRecordingBytes(std::string_view bytes);
