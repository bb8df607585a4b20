#!/usr/bin/env bash
# scripts/check-layers passes this tree and a planted tree of allowed
# includes, and fails, naming the file and line, on each planted include
# that crosses its table.
set -euo pipefail
source_root=$(cd "$(dirname "$0")/../../.." && pwd)
check="$source_root/scripts/check-layers"
"$check" "$source_root" || { echo "the source tree itself crosses the table"; exit 1; }

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/platform" "$tree/console/backends" "$tree/core" "$tree/persistence"
printf '#include "platform/files.h"\n#include "core/game_state.h"\n' > "$tree/console/allowed.cpp"
printf '#include "persistence/journal.h"\n#include "menus/main_menu.h"\n' > "$tree/core/game.cpp"
printf '#include <vector>\n#include "platform/memory.h"\n' > "$tree/platform/files.cpp"
"$check" "$tree" || { echo "an allowed include was refused"; exit 1; }

for planted in \
    'platform/files.h|#include "core/game_state.h"|core/' \
    'console/world_view.cpp|#include "persistence/save_world.h"|persistence/' \
    'console/backends/curses.cpp|  #  include "menus/main_menu.h"|menus/' \
    'persistence/journal.h|#include "interaction/movement.h"|interaction/' \
    'console/screenshot.cpp|#include "core/game.h"|core/game.h,' \
    'console/backends/web.cpp|#include "core/world_session.h"|core/world_session.h,'; do
    IFS='|' read -r file text included <<< "$planted"
    mkdir -p "$tree/$(dirname "$file")"
    printf '// planted\n%s\n' "$text" > "$tree/$file"
    if answer=$("$check" "$tree" 2>&1); then
        echo "the planted include in $file passed"
        exit 1
    fi
    if ! echo "$answer" | grep -qF "$file:2: includes $included"; then
        echo "the planted include in $file was refused as: $answer"
        exit 1
    fi
    rm "$tree/$file"
done
echo "check-layers refuses every planted include"
