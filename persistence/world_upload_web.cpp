// What the page asks before it takes a world a player uploads
// (web/vorndale-page.js): the game's own rule for world names, and whether a
// world lives under the name in its journal only. Called while the game waits
// for a key, so it reads no file that could need the storage's answer; the
// page itself looks for a stored save or a listed name, under the world's lock.
#include "persistence/journal.h"
#include "persistence/world_names.h"

#include <emscripten.h>

// 0: the name may be taken; 1: it holds characters a world name may not; 2:
// it is longer than a world name may be; 3: a world has it already; 4: it is
// a name Windows keeps for a device.
extern "C" EMSCRIPTEN_KEEPALIVE int vorndaleUploadNameProblem(const char* name) {
    const std::string worldName = name;
    if (!worldNameStaysInSavesFolder(worldName) || worldNameHasHiddenCharacters(worldName)) return 1;
    if (worldNameIsDevice(worldName)) return 4;
    if (!worldNameFits(worldName)) return 2;
    // A world never saved yet, whose journal holds its play.
    if (journalOfNeverSavedWorld(worldName)) return 3;
    return 0;
}
