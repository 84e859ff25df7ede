#include "engine/store/local_storage.h"

#include <emscripten.h>

#include <cstdlib>

namespace ek {

namespace {

// Texts go to C++ as malloc'ed UTF-8 that the caller frees, with their length in bytes
// (a stored text may hold a NUL). Every call returns an error text (or null on success):
// localStorage throws when the user has switched it off or it is full. _malloc may grow
// the memory, which gives HEAP32 a new buffer: it is read after each call that may.
// Keys and texts from C++ never hold a NUL (the settings' text escapes one).
// clang-format off
EM_JS(char*, ek_ls_get, (const char* key, int key_len, char** value, int* value_len), {
    function out(s) { var n = lengthBytesUTF8(s) + 1; var p = _malloc(n); stringToUTF8(s, p, n); return p; }
    try {
        var v = window.localStorage.getItem(UTF8ToString(key, key_len));
        var p = v === null ? 0 : out(v);
        HEAP32[value >> 2] = p;
        HEAP32[value_len >> 2] = v === null ? 0 : lengthBytesUTF8(v);
        return 0;
    } catch (e) {
        return out(String(e && e.message || e));
    }
});
EM_JS(char*, ek_ls_put, (const char* key, int key_len, const char* text, int text_len), {
    function out(s) { var n = lengthBytesUTF8(s) + 1; var p = _malloc(n); stringToUTF8(s, p, n); return p; }
    try {
        window.localStorage.setItem(UTF8ToString(key, key_len), UTF8ToString(text, text_len));
        return 0;
    } catch (e) {
        return out(String(e && e.message || e));
    }
});
EM_JS(char*, ek_ls_erase, (const char* key, int key_len), {
    function out(s) { var n = lengthBytesUTF8(s) + 1; var p = _malloc(n); stringToUTF8(s, p, n); return p; }
    try {
        window.localStorage.removeItem(UTF8ToString(key, key_len));
        return 0;
    } catch (e) {
        return out(String(e && e.message || e));
    }
});
// The copy stays in JavaScript: the text is moved as the browser holds it, byte for byte.
EM_JS(char*, ek_ls_copy, (const char* from, int from_len, const char* to, int to_len), {
    function out(s) { var n = lengthBytesUTF8(s) + 1; var p = _malloc(n); stringToUTF8(s, p, n); return p; }
    try {
        var v = window.localStorage.getItem(UTF8ToString(from, from_len));
        if (v === null) return out('nothing is stored there');
        window.localStorage.setItem(UTF8ToString(to, to_len), v);
        return 0;
    } catch (e) {
        return out(String(e && e.message || e));
    }
});
// The keys that begin with the prefix, one a line (a key with a line end in it comes out
// in pieces, none of which is one of ours).
EM_JS(char*, ek_ls_keys, (const char* prefix, int prefix_len, char** list, int* list_len), {
    function out(s) { var n = lengthBytesUTF8(s) + 1; var p = _malloc(n); stringToUTF8(s, p, n); return p; }
    try {
        var want = UTF8ToString(prefix, prefix_len), found = [];
        for (var i = 0; i < window.localStorage.length; ++i) {
            var k = window.localStorage.key(i);
            if (k !== null && k.lastIndexOf(want, 0) === 0) found.push(k);
        }
        var text = found.join('\n');
        var p = out(text);
        HEAP32[list >> 2] = p;
        HEAP32[list_len >> 2] = lengthBytesUTF8(text);
        return 0;
    } catch (e) {
        return out(String(e && e.message || e));
    }
});
// clang-format on

int length(const std::string& s) { return static_cast<int>(s.size()); }

// Takes a malloc'ed error text: true (and nothing to say) for null.
bool ok(char* failure, std::string& error) {
    if (!failure) return true;
    error = failure;
    std::free(failure);
    return false;
}

// Takes a malloc'ed text of `n` bytes.
std::string take(char* text, int n) {
    std::string out(text, static_cast<std::size_t>(n));
    std::free(text);
    return out;
}

}  // namespace

bool LocalStorage::get(const std::string& key, std::optional<std::string>& text, std::string& error) {
    char* value = nullptr;
    int n = 0;
    text.reset();
    if (!ok(ek_ls_get(key.data(), length(key), &value, &n), error)) return false;
    if (value) text = take(value, n);
    return true;
}

bool LocalStorage::put(const std::string& key, const std::string& text, std::string& error) {
    return ok(ek_ls_put(key.data(), length(key), text.data(), length(text)), error);
}

bool LocalStorage::erase(const std::string& key, std::string& error) {
    return ok(ek_ls_erase(key.data(), length(key)), error);
}

bool LocalStorage::copy(const std::string& from, const std::string& to, std::string& error) {
    return ok(ek_ls_copy(from.data(), length(from), to.data(), length(to)), error);
}

bool LocalStorage::keys(const std::string& prefix, std::vector<std::string>& out, std::string& error) {
    char* list = nullptr;
    int n = 0;
    out.clear();
    if (!ok(ek_ls_keys(prefix.data(), length(prefix), &list, &n), error)) return false;
    const std::string text = take(list, n);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return true;
}

}  // namespace ek
