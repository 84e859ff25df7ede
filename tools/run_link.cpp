// Prints the link of a recording (--record's file) without playing it, as Share this run
// would send it (pointer moves left out), and how it packs:
//   ./build/dev/run_link game.jsonl [PAGE]
// writes PAGE#run=... (PAGE: the game's own address, as --share has it) on stdout, and on
// stderr the sizes of the recording, the packed run, the deflated run and the link.
#include <cstdio>
#include <string>

#include "engine/share/deflate.h"
#include "engine/share/run.h"
#include "engine/share/run_link.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: run_link RECORDING [PAGE]\n");
        return 2;
    }
    ek::RunRecord run;
    std::string error;
    if (!ek::read_recording(argv[1], run, error)) {
        std::fprintf(stderr, "run_link: %s\n", error.c_str());
        return 2;
    }
    ek::leave_out_moves(run);
    const std::string link = ek::run_link(run, argc > 2 ? argv[2] : ek::default_page(), error);
    if (link.empty()) {
        std::fprintf(stderr, "run_link: %s\n", error.c_str());
        return 1;
    }
    std::string deflated;
    const std::string packed = ek::pack_run(run);
    ek::deflate_bytes(packed, deflated, error);
    std::fprintf(stderr, "run_link: %zu frames with input or their own time; recording %zu, packed %zu, deflated %zu, link %zu bytes\n",
                 run.frames.size(), ek::recording_text(run).size(), packed.size(), deflated.size(), link.size());
    std::printf("%s\n", link.c_str());
    return 0;
}
