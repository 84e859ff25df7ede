#include "engine/app/runner.h"
#include "game/register.h"

int main(int argc, char** argv) {
    register_game_types();
    return ek::run_main(argc, argv);
}
