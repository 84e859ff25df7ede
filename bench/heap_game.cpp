// The heap over a whole game by the code player, as `emberkeep` plays it with the same
// arguments: what the frames take from the heap outside what the world makes (the scenes'
// loads, the copies of templates, objects made by code), and what the code player takes.
//   heap_game --headless --autoplay --seed 5 --mute --settings FILE
//     ->  heap frames=<n> frame=<n> player=<n> making=<n> per_frame=<frame + player, a frame>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "autoplay/autoplay.h"
#include "engine/app/runner.h"
#include "engine/core/world_impl.h"
#include "game/register.h"
#include "support/heap_count.h"

namespace {

namespace heap = ek::test::heap;

struct Tally {
    std::uint64_t calls = 0;
    std::uint64_t first = 0, last = 0;  // allocations() at the first and the last call
    std::uint64_t player = 0, player_last = 0;  // the code player's, in all and up to the last call
    std::uint64_t making_first = 0, making_last = 0;
} tally;

}  // namespace

int main(int argc, char** argv) {
    if (!heap::counting()) {
        std::fprintf(stderr, "heap_game: this build does not count the heap (a sanitizer's)\n");
        return 1;
    }
    register_game_types();
    std::vector<std::string> skills;
    for (const Hands& h : Autoplay::skills()) skills.emplace_back(h.name);
    ek::set_autoplay(std::move(skills), [](const std::string& skill, std::uint64_t seed) {
        auto player = std::make_shared<Autoplay>(skill, seed);
        return [player](ek::World& w) {
            heap::set_apart_while(&ek::impl_of(w).making);
            const std::uint64_t now = heap::allocations();
            if (tally.calls++ == 0) {
                tally.first = now;
                tally.making_first = heap::set_apart();
            }
            tally.last = now;
            tally.player_last = tally.player;
            tally.making_last = heap::set_apart();
            const bool more = player->step(w);
            tally.player += heap::allocations() - now;
            return more;
        };
    });
    const int code = ek::run_main(argc, argv);
    if (tally.calls < 2) {
        std::fprintf(stderr, "heap_game: the code player did not play (pass --autoplay)\n");
        return 1;
    }
    // The frames run between the first call of the player and its last.
    const std::uint64_t frames = tally.calls - 1;
    const std::uint64_t frame = tally.last - tally.first - tally.player_last;
    std::printf("heap frames=%llu frame=%llu player=%llu making=%llu per_frame=%.3f\n",
                static_cast<unsigned long long>(frames), static_cast<unsigned long long>(frame),
                static_cast<unsigned long long>(tally.player_last),
                static_cast<unsigned long long>(tally.making_last - tally.making_first),
                static_cast<double>(frame + tally.player_last) / static_cast<double>(frames));
    return code;
}
