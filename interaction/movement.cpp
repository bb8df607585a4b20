/*
 * Waits for a key and carries out its action on the world, the player's position or the settings
 * of play. Move binds its caller's variables into a Play, so each change shows at once in the
 * caller and in the next check. The letters for moving go to sideways, upKey and downKey, which
 * choose by wasdmode between walking (0), mining (1) and placing (2); the other keys call their
 * own screen or command. Rows count downwards, so a smaller PosY is higher up.
 */
#include "interaction/movement.h"

#include "menus/help_screen.h"

#include "console/console.h"
#include "console/screenshot.h"
#include "interaction/cells.h"
#include "interaction/debug_commands.h"
#include "interaction/gravity.h"
#include "interaction/inventory_menu.h"
#include "interaction/mining.h"
#include "interaction/placing.h"

namespace {

constexpr int escapeKey = 27;

// The keys that change the world or what play shows of it. They are recorded
// in the world's journal before they act; leaving (saved anyway), the help
// and ignored keys are not.
bool isKeyOfPlay(int key) {
    // Keep this list in step with the switch in Move: a key that acts there but is absent here
    // goes unrecorded.
    switch (key) {
    case 'a':
    case 'd':
    case 'w':
    case 's':
    case 'E':
    case 'e':
    case 'Z':
    case 'z':
    case 'L':
    case 'l':
    case 'K':
    case 'k':
    case 'T':
    case 't':
    case 'R':
    case 'r':
        return true;
    default:
        return false;
    }
}

// Holds mostly references, Version to Move's own parameter among them, so a Play must not outlive
// the call that made it.
struct Play {
    Map map;
    const TextTable& text;
    int& PosX;
    int& PosY;
    int& mineSpeed;
    int viewDistance;
    int Xsize;
    const std::string& Version;
    bool& drawInventory;
    int& chosenSlot;
    InventorySlots& inventory;
    int& wasdmode;
    bool& reScreen;
    std::int16_t* biomeMap;

    // The cell dx columns right and dy rows below the player, now.
    BlockId C(int dx, int dy) const {
        // Widened before adding, so that a position near the limits of int cannot overflow.
        return cellAt(map, Xsize, static_cast<long long>(PosX) + dx, static_cast<long long>(PosY) + dy);
    }
    bool solid(int dx, int dy) const { return isSolid(C(dx, dy)); }
    bool passable(int dx, int dy) const { return isPassable(C(dx, dy)); }
    bool water(int dx, int dy) const { return C(dx, dy) == waterId; }

    void fall() {
        gravity(map, text, PosX, PosY, viewDistance, Xsize, Version, drawInventory, chosenSlot, inventory,
                static_cast<std::int16_t>(wasdmode), reScreen, biomeMap);
    }
    // Mining and placing act only on cells of the grid: a player standing
    // outside it (teleported, or from an edited save) sees only border there.
    void mine(int dx, int dy) {
        const long long x = static_cast<long long>(PosX) + dx;
        const long long y = static_cast<long long>(PosY) + dy;
        // The narrowing casts below come after this check, when the sum is known to lie in the
        // grid.
        if (!insideWorld(x, y, Xsize)) return;
        blockBreak(map, text, static_cast<int>(x), static_cast<int>(y), mineSpeed, inventory, reScreen,
                   viewDistance);
    }
    void place(int dx, int dy) {
        const long long x = static_cast<long long>(PosX) + dx;
        const long long y = static_cast<long long>(PosY) + dy;
        if (!insideWorld(x, y, Xsize)) return;
        blockPlace(map, static_cast<int>(x), static_cast<int>(y), inventory, chosenSlot);
    }

    // Returns whether the player moved in a way that counts as `moved`.
    bool step(int d) {
        if (passable(d, 0)) {
            PosX += d;
            return true;
        }
        // Climbs one block, which needs room both above the player and above the block.
        if (solid(d, 0) && passable(d, -1) && passable(0, -1)) {
            PosX += d;
            PosY -= 1;
            return true;
        }
        // Keeps the landing column in the grid: with Xsize 100, a move right from column 97 ends
        // on 99, the last one, and a move left from column 2 ends on 0.
        const bool roomToPass = d < 0 ? PosX > 1 : PosX < Xsize - 2;
        // Passes through a wall one block thick to the free cell behind it. This still returns
        // false.
        if (roomToPass && solid(d, 0) && passable(2 * d, 0)) PosX += 2 * d;
        return false;
    }

    void up() {
        bool moved = false;
        // A jump needs ground underfoot; without it the key lets gravity act instead.
        if (passable(0, -1) && solid(0, 1)) {
            PosY -= 1;
            moved = true;
        } else {
            fall();
        }
        // Swimming up is judged where the player is after any fall, and `moved` keeps a jump from
        // the bottom from rising two cells on one key.
        if (water(0, 0) && passable(0, -1) && !moved) PosY -= 1;
    }

    void down() {
        // Between two water cells the player sinks exactly one, with no call to gravity.
        if (water(0, 0) && water(0, 1)) {
            PosY += 1;
        } else if (water(0, 0) && passable(0, 1)) {
            PosY += 1;
            fall();
        } else {
            fall();
        }
    }

    void sideways(int d) {
        switch (wasdmode) {
        case 0:
            step(d);
            fall();
            break;
        case 1:
            // Mining replaces climbing in this mode: a solid neighbour is worked on and the player
            // stays put.
            if (solid(d, 0)) {
                mine(d, 0);
            } else {
                PosX += d;
                fall();
            }
            break;
        case 2:
            // Fills only a gap one cell wide: with d = 1, the cell at +1 must be free and the one
            // at +2 solid. Otherwise, or with no item in the slot, the key walks.
            if (passable(d, 0) && solid(2 * d, 0) &&
                inventory[static_cast<std::size_t>(chosenSlot)].itemCount >= 1) {
                place(d, 0);
            } else {
                // Moves first, so after a step of one column the -d in the test below points back
                // at the column just left.
                step(d);
                // Walking off a ledge keeps the player level with it, so a
                // block can be put under the player.
                if (!solid(-d, 1)) fall();
            }
            break;
        default:
            break;
        }
    }

    void upKey() {
        if (wasdmode == 1 && solid(0, -1)) return mine(0, -1);
        // As with building sideways, the block needs a solid one beyond it; in open air the key
        // jumps.
        if (wasdmode == 2 && passable(0, -1) && solid(0, -2)) return place(0, -1);
        if (wasdmode >= 0 && wasdmode <= 2) up();
    }

    void downKey() {
        if (wasdmode == 1 && solid(0, 1)) {
            mine(0, 1);
            // The floor may have just been broken, so the player drops into the hole.
            fall();
        } else if (wasdmode == 2) {
            // Building never moves the player down; blockPlace itself turns down an occupied cell
            // or an empty slot.
            place(0, 1);
        } else if (wasdmode >= 0 && wasdmode <= 1) {
            down();
        }
    }
};

} // namespace

void Move(Map map, const TextTable& text, int& PosX, int& PosY, bool& running, int& mineSpeed,
          int viewDistance, int Xsize, std::string Version, bool& drawInventory, int& chosenSlot,
          InventorySlots& Inventory, int& wasdmode, bool& reScreen, std::int16_t* biomeMap) {
    Play play{map,     text,          PosX,       PosY,      mineSpeed, viewDistance, Xsize,
              Version, drawInventory, chosenSlot, Inventory, wasdmode,  reScreen,     biomeMap};
    // An ignored key only leaves the switch and waits again, while every handled one returns, so a
    // call carries out one action.
    for (;;) {
        const int input = readKeyOrResize();
        if (isKeyOfPlay(input)) recordKeyOfPlay(input);
        switch (input) {
        case resizeKey:
            // Not a key: the frame is laid out anew for the terminal's size.
            reScreen = true;
            return;
        case '?':
            helpScreen(text);
            reScreen = true;
            return;
        case escapeKey:
            running = false;
            return;
        case 'a':
            play.sideways(-1);
            return;
        case 'd':
            play.sideways(1);
            return;
        case 'w':
            play.upKey();
            return;
        case 's':
            play.downKey();
            return;
        case 'E':
        case 'e':
            InventoryMenu(text, drawInventory, chosenSlot, Inventory, map, PosX, PosY, Xsize, Version,
                          wasdmode, viewDistance, reScreen, biomeMap);
            return;
        case 'Z':
        case 'z':
            screenShot(map, text, PosX, PosY, viewDistance, Xsize, Version, drawInventory, chosenSlot,
                       Inventory, static_cast<std::int16_t>(wasdmode), reScreen, biomeMap);
            return;
        case 'L':
        case 'l':
            // Steps through 0, 1, 2 and back to 0; K goes the other way, from 0 to 2.
            if (++wasdmode == 3) wasdmode = 0;
            return;
        case 'K':
        case 'k':
            if (--wasdmode == -1) wasdmode = 2;
            return;
        case 'T':
        case 't':
            teleportCommand(PosX, PosY, Xsize, reScreen);
            return;
        case 'R':
        case 'r':
            giveItemCommand(Inventory, chosenSlot, reScreen);
            return;
        default:
            break;
        }
    }
}
