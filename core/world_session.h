// What an open world holds beside its grid: its lock, its journal of keys and
// its autosaves, and the rules that tie them together:
// - the lock is held from before the world is read or made until it is saved
//   and closed, so no other copy of the game (no other tab of the page)
//   opens it meanwhile;
// - every key of play is in the journal before it acts, and every save of
//   the world records itself there just before its file takes its place
//   (the save's `beforeReplace` step);
// - an autosave starts only between keys of play (a snapshot inside the
//   inventory or a half-typed prompt would cut a key in two), and while one
//   runs in the background the journal is only appended to, never rewritten.
// The world loop asks the session before and after each key and while a key
// is awaited; leaving, the session saves the world and lets everything go.
#pragma once

#include "core/game_state.h"
#include "persistence/autosave.h"
#include "persistence/journal.h"
#include "persistence/recording.h"
#include "persistence/save_world.h"
#include "persistence/world_lock.h"

#include <array>
#include <cstdint>
#include <string>
#include <tuple>

class WorldSession {
  public:
    WorldSession() = default;
    ~WorldSession();
    WorldSession(const WorldSession&) = delete;
    WorldSession& operator=(const WorldSession&) = delete;

    // Takes the world's lock (the new world dialog's reservation of the name
    // is handed over). Nothing of the world is read or written without it.
    // A lock left finishing by a copy of the game that has ended is waited
    // for, `waiting` called meanwhile (lockWorldOnceFinished).
    LockAttempt lock(const std::string& worldName, const std::function<void()>& waiting);

    // The world just made or read, standing at `opened`: its journal starts
    // (one a crash left is replayed first, and the world saved with it) and
    // records every key of play from here on; autosaves begin, and a world
    // made anew is saved at once, so a crash in its first minutes loses
    // nothing. May throw TerminationRequest (the player is told things).
    void open(GameState& s, World& world, const JournalBase& opened, bool madeAnew);

    // Before each key of play: a finished autosave is collected and a due
    // one started; the world as a key can change it is noted.
    void beforeKey();
    // After each key of play: whether it changed the world, for autosaves.
    void afterKey();
    // While a key is awaited, about once a second: an autosave that is due
    // (not inside a key of play), the journal synced.
    void idle();
    // An Escape has come between keys of play, and the terminal waits a
    // moment to know whether it stands alone (and leaves the world) or
    // begins Alt+letter: the leaving save starts meanwhile, as an autosave
    // in the background, which the leave then takes. Where autosaves are off
    // nothing is done; where the Escape was not one, the autosave is one
    // like any other.
    void escapeArrived();
    // What is wrong with saving, for the line under the play screen: a
    // failed autosave or a journal that cannot be written; empty when
    // nothing is.
    std::string savingWarning() const;

    // Leaving the world: a running autosave is stopped, the world saved
    // (recorded in the journal before it takes its place) and the journal
    // removed, or kept when the save failed, to bring the world back. The
    // lock goes when the session does.
    SaveOutcome close();

  private:
    // What a key can change in the world: the player, the per-world
    // settings, the inventory and the cells around the player, where mining
    // and placing work. The whole grid is never compared.
    struct Signature {
        int PosX = 0;
        int PosY = 0;
        int wasdmode = 0;
        int chosenSlot = 0;
        int mineSpeed = 0;
        std::array<std::tuple<std::int16_t, std::int32_t, bool, std::int16_t, std::string>, inventorySize>
            slots{};
        std::array<BlockId, 25> cells{};
        bool operator==(const Signature&) const = default;
    };
    Signature signature(int aroundX, int aroundY) const;
    // Whether the world's file holds the world as it stands.
    bool nothingToSave() const;
    void tick();
    AutosaveWork autosaveWork();
    // Leaving, when an autosave holds every key of play: it is waited for if
    // it runs, taken if it is done, and the world is not written again.
    // False (nothing shown past the first picture) when it does not hold them.
    bool closeOnAutosave(SaveOutcome& saved);
    // The world's recording cannot go on: what stands at its name is kept
    // aside (always, with `setAsideAlways`; otherwise when there is one) and
    // the player told, and a new one begins from the save `opened` where it
    // can be carried.
    void beginRecordingAgain(const JournalBase& opened, bool setAsideAlways);

    GameState* state_ = nullptr;
    World* world_ = nullptr;
    WorldLock lock_;
    Recording recording_;
    Journal journal_;
    Autosave autosave_;
    bool open_ = false;
    // The journal's entries when the running autosave took its snapshot.
    std::size_t snapshotEntries_ = 0;
    Signature beforeKey_;
    int keyX_ = 0;
    int keyY_ = 0;
};
