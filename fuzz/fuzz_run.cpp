// A shared run as a link brings it: the packed bytes, and the link's text around them
// (base64url, then deflate). Whatever unpacks must pack back to a run that unpacks the
// same; whatever does not must say why.
#include "engine/share/run.h"
#include "engine/share/run_link.h"
#include "fuzz_support.h"

namespace {

void round_trip(const ek::RunRecord& run) {
    ek::RunRecord again;
    std::string error;
    if (!ek::unpack_run(ek::pack_run(run), again, error) || !(again == run)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = ek::fuzz::text_of(data, size);
    ek::RunRecord run;
    std::string error;
    if (ek::unpack_run(bytes, run, error)) round_trip(run);
    else if (error.empty()) std::abort();
    // The same bytes as a link's text: most fail at base64url or at inflate, and the seeds
    // (links the game made) go all the way through.
    ek::LinkMode mode;
    error.clear();
    if (ek::read_link(bytes, run, mode, error)) round_trip(run);
    else if (error.empty()) std::abort();
    return 0;
}
