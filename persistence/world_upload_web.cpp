// What the page asks before it takes a world a player uploads
// (web/vorndale-page.js): the game's own rule for world names, and whether
// the name is another world's already.
#include "persistence/atomic_file.h"
#include "persistence/journal.h"
#include "persistence/saves_list.h"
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
    const FileStatus save = fileStatus(saveFilePath(worldName), false);
    // A save, a listed name (even without its file), or a world that lives
    // only in its journal yet.
    if ((save.kind != FileKind::Missing && (save.kind != FileKind::Regular || save.size > 0)) ||
        savesListContains(worldName) || journalOfNeverSavedWorld(worldName))
        return 3;
    return 0;
}
