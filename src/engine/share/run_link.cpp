/*
 * Turns a run into a link and back through the same layers in opposite order. Writing goes
 * pack_run, deflate_bytes, base64url, then the page and a #run= or #race= prefix. Reading goes
 * split_link, from_base64url, inflate_bytes, unpack_run, and stops at the first layer that fails.
 * No state is kept between calls: failures come back as an empty string or false with the reason
 * in `error`.
 */
#include "engine/share/run_link.h"

#include <cstdlib>

#include "engine/data/json_read.h"
#include "engine/share/deflate.h"

namespace ek {

namespace {
// A character's position is its 6-bit value, so this order and the ranges in base64_digit must
// change together.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int base64_digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}
}  // namespace

// `acc` gathers bytes and `bits` counts those not yet written out. The byte 0x4D gives 010011 (19,
// 'T') and leaves 01, which is padded to 010000 (16, 'Q'): "TQ".
std::string base64url(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::uint32_t acc = 0;
    int bits = 0;
    for (char ch : bytes) {
        // The cast keeps a byte of 0x80 or more from sign-extending over the bits already held.
        // Old bits simply shift off the top, since at most 12 are in use at once.
        acc = (acc << 8) | static_cast<unsigned char>(ch);
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kBase64Alphabet[(acc >> bits) & 63];
        }
    }
    if (bits > 0) out += kBase64Alphabet[(acc << (6 - bits)) & 63];
    return out;
}

// On failure `bytes` may already hold what was decoded before the fault.
bool from_base64url(std::string_view text, std::string& bytes, std::string& error) {
    bytes.clear();
    bytes.reserve(text.size() * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int d = base64_digit(text[i]);
        if (d < 0) {
            error = "character " + std::to_string(i + 1) + " ('" + printable(text.substr(i, 1)) + "') is not base64url";
            return false;
        }
        acc = (acc << 6) | static_cast<std::uint32_t>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((acc >> bits) & 0xff);
        }
    }
    // One character over a multiple of four carries 6 bits, too few for a byte, so no input
    // encodes to such a length.
    if (text.size() % 4 == 1) {
        error = "its length (" + std::to_string(text.size()) + ") is not one base64url makes";
        return false;
    }
    // What is left over must be the zero padding of the last byte, as base64url writes it.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) {
        // "TQ" passes, but "TR" ends in 0001 and is refused; otherwise several texts would decode
        // to the same bytes.
        error = "its last character has bits past the end";
        return false;
    }
    return true;
}

std::string run_link(const RunRecord& run, std::string_view page, std::string& error, LinkMode mode) {
    std::string packed;
    if (!deflate_bytes(pack_run(run), packed, error)) return {};
    std::string text = base64url(packed);
    // The limit covers the encoded text alone, not the page or prefix, and is the one split_link
    // applies when reading.
    if (text.size() > LinkLimits::text) {
        error = "the run is too long to share: its link would be " + std::to_string(text.size()) +
                " characters, more than " + std::to_string(LinkLimits::text);
        return {};
    }
    // `page` must have no '#' of its own, because split_link cuts at the first one.
    return std::string(page) + (mode == LinkMode::race ? "#race=" : "#run=") + text;
}

// `text` is a view into the caller's `link` and lives only as long as that does. `mode` and `text`
// are already set when the length or emptiness check fails.
bool split_link(std::string_view link, LinkMode& mode, std::string_view& text, std::string& error) {
    if (const auto hash = link.find('#'); hash != std::string_view::npos) link.remove_prefix(hash + 1);
    for (auto [prefix, m] : {std::pair{std::string_view("run="), LinkMode::watch}, {std::string_view("race="), LinkMode::race}})
        if (link.substr(0, prefix.size()) == prefix) {
            mode = m;
            text = link.substr(prefix.size());
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
            // Measured after the trailing blanks are gone and before any decoding, so an overlong
            // link costs no more than this check.
            if (text.size() > LinkLimits::text) {
                error = "the link is " + std::to_string(text.size()) + " characters long, more than " +
                        std::to_string(LinkLimits::text);
                return false;
            }
            if (text.empty()) {
                error = "the link holds no run after '" + std::string(prefix) + "'";
                return false;
            }
            return true;
        }
    error = "not a link to a run: it has no #run= or #race=";
    return false;
}

bool read_link(std::string_view link, RunRecord& run, LinkMode& mode, std::string& error) {
    std::string_view text;
    if (!split_link(link, mode, text, error)) return false;
    std::string packed, bytes, why;
    if (!from_base64url(text, packed, why)) {
        error = "the link's text: " + why;
        return false;
    }
    // The cap is on the inflated size, since a short deflated text can expand to far more than its
    // own length.
    if (!inflate_bytes(packed, RunLimits::packed_bytes, bytes, why)) {
        error = "the link's data: " + why;
        return false;
    }
    if (!unpack_run(bytes, run, why)) {
        error = "the run: " + why;
        return false;
    }
    return true;
}

std::string default_page() {
    // A variable that is set but empty counts as unset.
    if (const char* page = std::getenv("EMBERKEEP_PAGE"); page && *page) return page;
    return "http://127.0.0.1:8080/";
}

}  // namespace ek
