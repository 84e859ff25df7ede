// The command line, as a page's address gives it (words split at NUL bytes): whatever a
// link writes, the filter lets through nothing that stores a value and a page opened with
// it keeps its settings in memory; the parser refuses a bad line with one reason.
#include <vector>

#include "engine/app/runner.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words;
    std::string_view text = ek::fuzz::text_of(data, size);
    while (!text.empty() && words.size() < 64) {
        const std::size_t cut = std::min(text.find('\0'), text.size());
        words.emplace_back(text.substr(0, cut));
        text.remove_prefix(std::min(cut + 1, text.size()));
    }
    std::string left_out;
    const std::vector<std::string> kept = ek::address_arguments(words, left_out);
    if (ek::address_keeps_settings_in_memory(words) == words.empty()) std::abort();
    const std::vector<std::string>* lines[] = {&words, &kept};
    for (const std::vector<std::string>* line : lines) {
        std::vector<const char*> argv{"emberkeep"};
        for (const std::string& w : *line) argv.push_back(w.c_str());
        ek::RunConfig cfg;
        std::string error;
        const bool parsed = ek::parse_args(static_cast<int>(argv.size()), argv.data(), cfg, error);
        if (!parsed && error.empty()) std::abort();
        // What a link may give stores nothing.
        if (line == &kept && parsed && (!cfg.assignments.empty() || !cfg.settings_path.empty())) std::abort();
    }
    return 0;
}
