// Where shipped files are looked for.
#include "core/blocks.h"
#include "core/game_state.h"
#include "core/random.h"
#include "core/text_table.h"
#include "platform/data_paths.h"
#include "platform/memory.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/stat.h>

namespace {

// Expects the writable data folder first, then two folders derived from the program's path:
// /opt/game/bin/vorndale gives /opt/game/bin and its sibling /opt/game/share/vorndale. Comparing
// the whole list fixes the order and rules out a fourth entry.
TEST(DataPaths, TheFolderTheGameStartsFromIsNotSearched) {
    EXPECT_EQ(gameDataFolders("/home/p/.local/share/vorndale", "/opt/game/bin/vorndale"),
              (std::vector<std::string>{"/home/p/.local/share/vorndale", "/opt/game/bin",
                                        "/opt/game/share/vorndale"}));
}

} // namespace
