// Input recordings, line by line as a replay reads them. A line that reads must encode
// back to a line that reads to the same events.
#include "engine/input/input_system.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = ek::fuzz::text_of(data, size);
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string line(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        std::uint64_t frame = 0;
        std::vector<ek::InputEvent> events;
        std::string error;
        if (!ek::decode_input_line(line, frame, events, error)) {
            if (error.empty()) std::abort();
            continue;
        }
        std::uint64_t frame2 = 0;
        std::vector<ek::InputEvent> events2;
        if (!ek::decode_input_line(ek::encode_input_line(frame, events), frame2, events2, error)) std::abort();
        if (frame2 != frame || events2 != events) std::abort();
    }
    return 0;
}
