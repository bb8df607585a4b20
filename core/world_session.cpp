#include "core/world_session.h"

#include "console/console.h"
#include "console/loading_screen.h"
#include "core/text_table.h"
#include "core/world_journal.h"
#include "platform/files.h"
#include "worldgen/structures.h"

#include <algorithm>
#include <utility>

WorldSession::~WorldSession() {
    // A session left without close (a test, an exception): nothing of it
    // stays in the console.
    if (open_) setInputRecorder(nullptr);
    endAutosaves(autosave_);
}

LockAttempt WorldSession::lock(const std::string& worldName, const std::function<void()>& waiting) {
    return lockWorldOnceFinished(worldName, lock_, waiting);
}

AutosaveWork WorldSession::autosaveWork() {
    GameState& s = *state_;
    World& world = *world_;
    // In the background the save must be recorded: the journal goes on from
    // the file on disk, with the keys of play since the snapshot.
    // Its steps are the loading screen's, for a player who leaves while it
    // runs.
    // The old file's space is freed after the game has its answer: a player
    // who leaves waits for that answer.
    return [&s, &world, record = journal_.saveStep(true)](const std::function<void()>& step) {
        BackgroundResult result;
        std::string replaced;
        result.failure = saveWorldQuietly(world.map(), s.worldName, s.Xsize, s.PosX, s.PosY, s.inventory,
                                          s.worldDirectory, s.wasdmode, s.seed, s.chosenSlot, s.mineSpeed,
                                          world.biomes(), record, step, &replaced);
        if (!replaced.empty()) result.afterwards = [replaced] { removeFile(replaced); };
        return result;
    };
}

void WorldSession::open(GameState& s, World& world, const JournalBase& opened, bool madeAnew) {
    state_ = &s;
    world_ = &world;
    // The world's history: begun with a world just made, and gone on with
    // before a journal left by a kill is replayed, whose keys it holds too.
    // A world without a recording to go on with (made before recordings,
    // brought from elsewhere, or its recording damaged) begins one from the
    // save it opened from. A recording that stood there is kept aside, and
    // the player told; a world that never had one has lost nothing.
    if (s.mode) {
        recording_.startNew(s.Version, s.worldName, opened.trees, opened.seed, opened.width);
    } else if (!recording_.resume(s.Version, s.worldName, opened,
                                  journalEntriesBeyond(s.worldName, s.Version, opened))) {
        beginRecordingAgain(opened, false);
    }
    journal_.setRecording(&recording_);
    // The keys the journal gives back go into the recording as they went
    // into the world; a recording that holds others cannot go on.
    startWorldJournal(s, world, opened, journal_, [&](const std::vector<RecordedInput>& applied) {
        if (recording_.catchUp(applied)) return;
        recording_.close();
        beginRecordingAgain(opened, true);
        recording_.catchUp(applied);
    });
    beginAutosaves(autosave_, s.autosaveSeconds);
    autosave_.onSaved = [this] { journal_.rebase(); };
    // Keys the journal gave back that no save holds yet (the save after
    // their replay failed) leave the world unsaved.
    autosave_.worldSaved = !madeAnew && journal_.entries() == 0;
    // Every key of play from here on is in the journal before it acts.
    setInputRecorder(&journal_);
    open_ = true;
    // On disk and in the list before it is played.
    snapshotEntries_ = journal_.entries();
    if (s.mode) autosaveNow(autosave_, autosaveWork());
}

void WorldSession::beginRecordingAgain(const JournalBase& opened, bool setAsideAlways) {
    GameState& s = *state_;
    // Whatever stands at the name (damaged, another save's, holding keys
    // the world does not) is kept, and the player told every time; a world
    // that never had a recording has lost nothing.
    const bool stood = recordingStored(s.worldName);
    const std::string aside = stood || setAsideAlways ? setAsideStoredRecording(s.worldName) : std::string();
    const bool begun = opened.kind == JournalBase::Kind::Save &&
                       recording_.startFromSave(s.Version, s.worldName, treeFilesHash(), s.Xsize,
                                                s.worldDirectory, opened.save);
    if (!stood) return;
    tellPlayer(
        {s.text[messageEntry::recordingSetAside] + ' ' + (aside.empty() ? recordingPath(s.worldName) : aside),
         s.text[begun ? messageEntry::recordingBegunAgain : messageEntry::recordingNotBegun]});
}

WorldSession::Signature WorldSession::signature(int aroundX, int aroundY) const {
    const GameState& s = *state_;
    Signature result{s.PosX, s.PosY, s.wasdmode, s.chosenSlot, s.mineSpeed};
    for (std::size_t i = 0; i < s.inventory.size(); ++i) {
        const InventorySlot& slot = s.inventory[i];
        result.slots[i] = {slot.itemID, slot.itemCount, slot.stackable, slot.displayColor,
                           slot.displayStruct};
    }
    std::size_t cell = 0;
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy, ++cell)
            result.cells[cell] = insideWorld(aroundX + dx, aroundY + dy, s.Xsize)
                                     ? world_->map()[aroundX + dx][aroundY + dy]
                                     : BlockId{0};
    return result;
}

void WorldSession::tick() {
    const std::size_t entries = journal_.entries();
    const bool wasRunning = autosave_.job.running();
    autosaveTick(autosave_, autosaveWork());
    if (!wasRunning && autosave_.job.running()) snapshotEntries_ = entries;
    // An autosave in the background appends its record to the journal as
    // it stands; the journal is not replaced meanwhile.
    journal_.holdRewrites(autosave_.job.running());
}

void WorldSession::escapeArrived() {
    // Between keys of play only, and only what the file does not hold yet.
    if (journal_.keyInProgress() || autosave_.job.running()) return;
    if (nothingToSave()) return;
    const std::size_t entries = journal_.entries();
    autosaveNow(autosave_, autosaveWork());
    if (autosave_.job.running()) snapshotEntries_ = entries;
    journal_.holdRewrites(autosave_.job.running());
}

bool WorldSession::nothingToSave() const {
    // The keys since the file was read or written, if any, changed nothing
    // (the journal may hold them: they are not worth a write). A key cut
    // short (the game ended inside the inventory, a prompt, a fall) was
    // never compared, and may have changed the world.
    return !journal_.keyInProgress() && autosave_.worldSaved && autosave_.failure.empty() &&
           autosave_.changes == autosave_.savedChanges;
}

void WorldSession::beforeKey() {
    tick();
    keyX_ = state_->PosX;
    keyY_ = state_->PosY;
    beforeKey_ = signature(keyX_, keyY_);
}

void WorldSession::afterKey() {
    journal_.keyDone();
    if (!(signature(keyX_, keyY_) == beforeKey_)) ++autosave_.changes;
}

void WorldSession::idle() {
    // Not inside a key of play (the inventory, a prompt): the save would
    // hold half of it.
    if (!journal_.keyInProgress()) tick();
    journal_.sync();
}

std::string WorldSession::savingWarning() const {
    const TextTable& text = state_->text;
    if (!autosave_.failure.empty()) return text[messageEntry::autosaveFailed] + ' ' + autosave_.failure;
    if (!journal_.failure().empty()) return text[messageEntry::journalFailed] + ' ' + journal_.failure();
    if (!recording_.failure().empty())
        return text[messageEntry::recordingFailed] + ' ' + recording_.failure();
    return {};
}

bool WorldSession::closeOnAutosave(SaveOutcome& saved) {
    GameState& s = *state_;
    // A running autosave took its snapshot after the last key, or a finished
    // one holds them all (its success moved the journal on to it).
    const bool running = autosave_.job.running();
    if (running ? journal_.entries() != snapshotEntries_ : autosave_.succeeded == 0 || journal_.entries() > 0)
        return false;
    // The save's pictures as the autosave makes its steps (the first at
    // once, as a save shows it), the last once the file holds the world.
    const std::string caption = "  " + s.text[textEntry::savingTheWorld];
    constexpr int pictures = 100;
    int shown = 0;
    const auto showUpTo = [&](int steps) {
        for (; shown < std::min(steps, pictures); ++shown) loadingScreen(s.loadMap, s.reScreen, caption);
    };
    showUpTo(1);
    const std::uint64_t before = autosave_.succeeded;
    // The journal is not moved on to it: the journal goes once the player
    // is told, and its last record names the file already.
    const std::function<void()> onSaved = std::exchange(autosave_.onSaved, nullptr);
    // The last picture waits for the file to be in place.
    finishAutosave(autosave_, [&](int steps) { showUpTo(std::min(steps, pictures - 1)); });
    autosave_.onSaved = onSaved;
    if (running && autosave_.succeeded == before) {
        // It failed: the journal stays where it was, and the world is saved
        // whole.
        return false;
    }
    showUpTo(pictures);
    saved = announceSaved(s.text, s.worldName, s.worldDirectory);
    return true;
}

SaveOutcome WorldSession::close() {
    GameState& s = *state_;
    World& world = *world_;
    setInputRecorder(nullptr);
    open_ = false;
    s.running = true;
    s.reScreen = true;
    SaveOutcome saved;
    if (closeOnAutosave(saved)) {
        journal_.finish();
        recording_.close();
        return saved;
    }
    // The two never write the same files at once.
    endAutosaves(autosave_);
    if (nothingToSave()) {
        // Nothing changed since the world's file was read or written (the
        // keys since, if any, changed nothing): it holds the world, and a
        // player who only looked around does not wait for it to be written
        // again. Its recording ends at that save, as after every leave (a
        // journal that cannot note it is let go all the same: the save
        // holds the world).
        journal_.recordSaveAsItStands();
        saved = announceSaved(s.text, s.worldName, s.worldDirectory);
        journal_.finish();
        recording_.close();
        return saved;
    }
    saved = saveWorld(world.map(), s.text, s.worldName, s.Xsize, s.PosX, s.PosY, s.inventory, s.loadMap,
                      s.reScreen, s.worldDirectory, s.wasdmode, s.seed, s.chosenSlot, s.mineSpeed,
                      world.biomes(), journal_.saveStep(false));
    // The save holds everything the journal held; one that failed leaves
    // the journal to bring the world back next time.
    if (saved.worldWritten)
        journal_.finish();
    else
        journal_.close();
    recording_.close();
    return saved;
}
