/*
 * Runs the game, then hands its exit status to endProgram.
 */
#include "core/game.h"
#include "platform/program_end.h"

int main(int argc, char** argv) {
    const int status = runGame(argc, argv);
    endProgram(status);
    return status;
}
