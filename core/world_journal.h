// The journal of keys of the open world (persistence/journal.h), as play
// uses it: started when a world opens, replayed when it holds play the save
// does not, kept aside when it does not belong to the save.
#pragma once

#include "core/game_state.h"
#include "persistence/journal.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the world just opened stands at: the save it was loaded from, or the
// seed, width and tree files it was generated from.
JournalBase savedWorldBase(const SaveIdentity& save);
JournalBase newWorldBase(std::uint32_t seed, int Xsize);

// A world that was never saved, but whose journal says how to make it again
// (its seed and width) and holds its play.
std::optional<JournalBase> neverSavedWorld(const std::string& worldName, const std::string& game);

// The entries of the world's journal that the world `opened` lacks (those a
// replay is about to play on it); none when its journal does not continue it.
std::vector<RecordedInput> journalEntriesBeyond(const std::string& worldName, const std::string& game,
                                                const JournalBase& opened);

struct ReplayOutcome {
    // How many of the inputs were taken.
    std::size_t taken = 0;
    // The next one was of another kind than the game asked for.
    bool mismatch = false;
};

// Plays `inputs` on the open world without drawing and without waits, as
// the world loop would have (Move, key after key). Play is left with the
// inventory closed and a full repaint due.
ReplayOutcome replayOnWorld(GameState& s, World& world, std::vector<RecordedInput> inputs);

// Starts the journal of the world just opened at `opened`. A journal left
// from before that continues it is replayed first, the world saved with it
// and the player told how much was recovered; one that does not continue it
// (another save, another world, cut short) is kept aside, never applied, and
// the player told. A new world's journal replaces nothing: whatever stood at
// its name is kept aside. `applied` is given the entries the world holds
// beyond `opened` once they are applied (none when nothing was), before the
// world is saved with them: the recording takes them from there.
void startWorldJournal(GameState& s, World& world, const JournalBase& opened, Journal& journal,
                       const std::function<void(const std::vector<RecordedInput>&)>& applied);

// Lines on a cleared screen, each wrapped at spaces to the terminal's width;
// waits for a key.
void tellPlayer(const std::vector<std::string>& lines);
