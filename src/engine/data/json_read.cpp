#include "engine/data/json_read.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_set>
#include <vector>

namespace ek {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are not one.
std::size_t utf8_length(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xbf;  // allowed range of the second byte
    if (c >= 0xc2 && c <= 0xdf) n = 2;
    else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        if (c == 0xe0) lo = 0xa0;  // no overlong forms
        if (c == 0xed) hi = 0x9f;  // no surrogates
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        if (c == 0xf0) lo = 0x90;
        if (c == 0xf4) hi = 0x8f;  // nothing past U+10FFFF
    } else
        return 0;
    if (i + n > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xbf) return 0;
    return n;
}

// Where nesting first goes past the limit, or npos. Brackets inside strings do not count.
std::size_t too_deep_at(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') return i;  // reported by the caller; JSON has no place for one
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kJsonMaxDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;  // unbalanced text is the parser's to report
        }
    }
    return std::string_view::npos;
}

std::string line_and_column(std::string_view text, std::size_t at) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < at && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Where the token that ends at `end` begins: a string's opening quote, a number's or a
// literal's first character, else the punctuation itself.
std::size_t token_start(std::string_view text, std::size_t end) {
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+'; };
    std::size_t start = end;
    if (text[end] == '"') {
        for (std::size_t k = end; k-- > 0;) {
            std::size_t slashes = 0;
            while (k >= slashes + 1 && text[k - slashes - 1] == '\\') ++slashes;
            if (text[k] == '"' && slashes % 2 == 0) return k;
        }
    } else if (word(text[end])) {
        while (start > 0 && word(text[start - 1])) --start;
    }
    return start;
}

// The parser's words for a syntax error, placed where the mistake likely is. It stops at
// the token it did not expect, but a missing ',' (or one too many) is a mistake at the end
// of the value before, which may be lines above: when only blanks stand between them the
// error names the place just after that value, and where the parser stopped.
std::string syntax_error(std::string_view text, const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    // "[json.exception.parse_error.101] parse error at line 2, column 4: syntax error ..."
    const auto colon = what.find(": ", what.find("column"));
    if (colon == std::string::npos || e.byte == 0 || e.byte > text.size()) return printable(what);
    const std::string detail = what.substr(colon + 2);
    const std::size_t end = e.byte - 1;  // the last character of the token it stopped at
    const std::size_t start = token_start(text, end);
    std::size_t before = start;
    while (before > 0 && std::isspace(static_cast<unsigned char>(text[before - 1]))) --before;
    const std::string stopped = line_and_column(text, start);
    if (before == 0 || text.substr(before, start - before).find('\n') == std::string_view::npos)
        return stopped + ": " + printable(detail);
    // The value before, as written.
    std::string value(text.substr(token_start(text, before - 1), before - token_start(text, before - 1)));
    if (value.size() > 24) value = value.substr(0, 20) + "...";
    return line_and_column(text, before) + ", after " + printable(value) + ": " +
           printable(detail) + " (the parser stopped at " + stopped + ")";
}

// A key written twice in one object: the parser would keep one of the two silently.
struct DuplicateKey {
    std::string reason;
};

// Builds the document as nlohmann's own reader does, and refuses a key that an object
// already has on the way. (The parser's callback would do it too, but it walks an object's
// members again each time one of them ends: hours for a large settings file.)
class CheckedDom {
public:
    using json = nlohmann::json;
    explicit CheckedDom(json& out) : dom_(out, true) {}

    bool null() { return element(), dom_.null(); }
    bool boolean(bool v) { return element(), dom_.boolean(v); }
    bool number_integer(json::number_integer_t v) { return element(), dom_.number_integer(v); }
    bool number_unsigned(json::number_unsigned_t v) { return element(), dom_.number_unsigned(v); }
    bool number_float(json::number_float_t v, const json::string_t& text) { return element(), dom_.number_float(v, text); }
    bool string(json::string_t& v) { return element(), dom_.string(v); }
    bool binary(json::binary_t& v) { return element(), dom_.binary(v); }
    bool start_object(std::size_t n) {
        element();
        enter(true);
        return dom_.start_object(n);
    }
    bool key(json::string_t& key) {
        Level& top = levels_[depth_ - 1];
        if (!top.add(key))
            throw DuplicateKey{"the key " + json_excerpt(json(key)) + " is written twice in the object at " + path()};
        return dom_.key(key);
    }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) {
        element();
        enter(false);
        return dom_.start_array(n);
    }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t at, const std::string& token, const Exception& e) {
        return dom_.parse_error(at, token, e);  // throws it
    }

private:
    // An object or an array being read. The levels are kept from one object to the next
    // with their room: a document of many small objects takes nothing new for their keys.
    struct Level {
        static constexpr std::size_t kFew = 16;  // keys looked through one by one
        bool object = false;
        std::vector<std::string> keys;  // an object's keys so far, the member being read last
        std::unordered_set<std::string> many;  // all of them, once there are more than a few
        std::size_t items = 0;          // an array's items so far
        // False for a key the object has already.
        bool add(const std::string& key) {
            if (keys.size() < kFew) {
                for (const std::string& k : keys)
                    if (k == key) return false;
            } else {
                if (many.empty()) many.insert(keys.begin(), keys.end());
                if (!many.insert(key).second) return false;
            }
            keys.push_back(key);
            return true;
        }
    };
    void enter(bool object) {
        if (depth_ == levels_.size()) levels_.emplace_back();
        Level& l = levels_[depth_++];
        l.object = object;
        l.keys.clear();
        l.many.clear();
        l.items = 0;
    }
    void element() {
        if (depth_ > 0 && !levels_[depth_ - 1].object) ++levels_[depth_ - 1].items;
    }
    // "/values" for the object being read: keys and item numbers down to it.
    std::string path() const {
        std::string out;
        for (std::size_t i = 0; i + 1 < depth_; ++i)
            out += "/" + (levels_[i].object ? printable(levels_[i].keys.back()) : std::to_string(levels_[i].items - 1));
        return out.empty() ? "/" : out;
    }
    nlohmann::detail::json_sax_dom_parser<json> dom_;
    std::vector<Level> levels_;
    std::size_t depth_ = 0;  // levels in use
};

JsonRead failed(std::string_view source, std::string reason) {
    JsonRead r;
    r.reason = std::move(reason);
    r.error = printable(source) + ": " + r.reason;
    return r;
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = utf8_length(text, i);
        if (n == 0 || c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string json_excerpt(const nlohmann::json& value, std::size_t max) {
    std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() <= max) return text;
    std::size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;  // not inside a character
    return text.substr(0, cut) + "...";
}

JsonRead parse_json(std::string_view text, std::string_view source) {
    if (text.size() > kJsonMaxBytes)
        return failed(source, "is larger than " + std::to_string(kJsonMaxBytes) + " bytes");
    if (std::size_t at = too_deep_at(text); at != std::string_view::npos)
        return failed(source, text[at] == '\0' ? "not valid JSON: a NUL byte at " + line_and_column(text, at)
                                               : "nested deeper than " + std::to_string(kJsonMaxDepth) + " levels at " +
                                                     line_and_column(text, at));
    JsonRead r;
    try {
        CheckedDom dom(r.doc);
        nlohmann::json::sax_parse(text.begin(), text.end(), &dom);
    } catch (const DuplicateKey& e) {
        return failed(source, "not valid JSON: " + e.reason);
    } catch (const nlohmann::json::parse_error& e) {
        return failed(source, "not valid JSON: " + syntax_error(text, e));
    } catch (const nlohmann::json::out_of_range& e) {  // a number too large for a double
        return failed(source, "not valid JSON: " + printable(e.what()));
    } catch (const std::exception& e) {
        return failed(source, "cannot be read: " + printable(e.what()));
    }
    return r;
}

JsonRead read_json_file(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return failed(path, "cannot open");
    if (!S_ISREG(st.st_mode)) return failed(path, "is not a regular file");
    if (static_cast<unsigned long long>(st.st_size) > kJsonMaxBytes)
        return failed(path, "is larger than " + std::to_string(kJsonMaxBytes) + " bytes");
    std::ifstream in(path, std::ios::binary);
    if (!in) return failed(path, "cannot open");
    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kJsonMaxBytes) return failed(path, "is larger than " + std::to_string(kJsonMaxBytes) + " bytes");
    }
    if (in.bad()) return failed(path, "cannot be read");
    return parse_json(text, path);
}

}  // namespace ek
