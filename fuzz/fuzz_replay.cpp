// Recordings as the replay streams them: the first byte picks how the stream is cut (how
// many bytes each read gives, whether a window's reads find nothing in between), the rest
// is the recording. However it is cut, it must read to the same events and the same error.
#include <algorithm>
#include <memory>

#include "engine/input/replay_reader.h"
#include "fuzz_support.h"

namespace {

ek::ReplayReader::Source cut(std::string_view text, std::size_t chunk, bool gaps) {
    auto at = std::make_shared<std::size_t>(0);
    auto turn = std::make_shared<int>(0);
    return [text = std::string(text), chunk, gaps, at, turn](char* buf, std::size_t n, bool wait) {
        using Kind = ek::ReplayReader::Chunk::Kind;
        if (gaps && !wait && (*turn)++ % 3 == 0) return ek::ReplayReader::Chunk{Kind::nothing, 0, {}};
        if (*at >= text.size()) return ek::ReplayReader::Chunk{Kind::end, 0, {}};
        const std::size_t k = std::min({chunk, n, text.size() - *at});
        std::copy_n(text.data() + *at, k, buf);
        *at += k;
        return ek::ReplayReader::Chunk{Kind::bytes, k, {}};
    };
}

struct Played {
    std::vector<std::pair<std::uint64_t, ek::InputEvent>> events;  // by the frame that took them
    std::string error;
};

constexpr std::uint64_t kFar = std::uint64_t{1} << 30;

// A few frames, then a far one that takes whatever comes before it.
Played play(ek::ReplayReader& r, bool wait) {
    Played p;
    for (std::uint64_t f : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3}, std::uint64_t{5}, std::uint64_t{8},
                            std::uint64_t{64}, kFar}) {
        const ek::ReplayReader::Status s = r.advance(f, wait);
        for (ek::InputEvent& e : r.take_due()) p.events.emplace_back(f, std::move(e));
        if (s == ek::ReplayReader::Status::failed) {
            if (r.error().empty()) std::abort();
            p.error = r.error();
            return p;
        }
    }
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t chunk = 1 + data[0] % 64;
    const bool gaps = data[0] & 0x80;
    const std::string_view text = ek::fuzz::text_of(data + 1, size - 1);

    ek::ReplayReader whole("rec", cut(text, std::size_t{1} << 20, false));
    const Played want = play(whole, true);
    ek::ReplayReader streamed("rec", cut(text, chunk, false));
    const Played got = play(streamed, true);
    if (got.error != want.error || got.events != want.events) std::abort();
    if (whole.last_frame() != streamed.last_frame() || whole.seed() != streamed.seed()) std::abort();
    for (const auto& [frame, e] : want.events)
        if (frame == 0) std::abort();

    // A window's reads may find nothing yet: lines come late, never lost or out of order.
    if (gaps && want.error.empty()) {
        ek::ReplayReader late("rec", cut(text, chunk, true));
        Played p = play(late, false);
        // The rest, as later frames would take it: until the far frame's turn is over.
        for (int idle = 0; p.error.empty() && !late.ended() && idle < 3;) {
            const std::uint64_t before = late.bytes_read();
            if (late.advance(kFar, false) != ek::ReplayReader::Status::ok) std::abort();
            for (ek::InputEvent& e : late.take_due()) p.events.emplace_back(kFar, std::move(e));
            idle = late.bytes_read() == before ? idle + 1 : 0;
        }
        if (p.events.size() != want.events.size()) std::abort();
        for (std::size_t i = 0; i < p.events.size(); ++i)
            if (p.events[i].second != want.events[i].second) std::abort();
    }
    return 0;
}
