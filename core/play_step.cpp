#include "core/play_step.h"

#include "console/world_view.h"
#include "interaction/movement.h"

void drawPlayFrame(GameState& s, World& world) {
    draw(world.map(), s.text, s.PosX, s.PosY, s.viewDistance, s.Xsize, s.Version, s.drawInventory,
         s.chosenSlot, s.inventory, static_cast<std::int16_t>(s.wasdmode), s.reScreen, world.biomes());
}

void takePlayKey(GameState& s, World& world) {
    Move(world.map(), s.text, s.PosX, s.PosY, s.running, s.mineSpeed, s.viewDistance, s.Xsize, s.Version,
         s.drawInventory, s.chosenSlot, s.inventory, s.wasdmode, s.reScreen, world.biomes());
}
