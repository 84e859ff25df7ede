#include "engine/store/local_storage.h"

#include <emscripten.h>

#include <cstdlib>

namespace ek {

namespace {

// Texts go to C++ as malloc'ed UTF-8 that the caller frees, with their length in bytes
// (a stored text may hold a NUL). A stored text is any JavaScript string: a surrogate
// without its other half has no UTF-8, so it goes over as the three bytes a loose
// encoder gives it, which the settings' reader refuses as it refuses any bytes that are not
// UTF-8 (the runtime's own encoder would take it and the character after it for a pair).
// Every call returns an error text (or null on success): localStorage throws when the user
// has switched it off or it is full. _malloc may grow the memory, which gives HEAP32 a
// new buffer: it is read after each call that may. Keys and texts from C++ never hold a
// NUL (the settings' text escapes one).
// clang-format off
EM_JS(int, ek_ls_utf8, (), {
    // Module.ekUtf8(s): [pointer, bytes] of a malloc'ed copy of s, NUL-ended.
    Module['ekUtf8'] = function (s) {
        var bytes = [];
        for (var i = 0; i < s.length; ++i) {
            var u = s.charCodeAt(i);
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.length) {
                var lo = s.charCodeAt(i + 1);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                    ++i;
                }
            }
            if (u < 0x80) bytes.push(u);
            else if (u < 0x800) bytes.push(0xC0 | (u >> 6), 0x80 | (u & 63));
            else if (u < 0x10000) bytes.push(0xE0 | (u >> 12), 0x80 | ((u >> 6) & 63), 0x80 | (u & 63));
            else bytes.push(0xF0 | (u >> 18), 0x80 | ((u >> 12) & 63), 0x80 | ((u >> 6) & 63), 0x80 | (u & 63));
        }
        var p = _malloc(bytes.length + 1);
        HEAPU8.set(bytes, p);
        HEAPU8[p + bytes.length] = 0;
        return [p, bytes.length];
    };
    return 0;
});
EM_JS(char*, ek_ls_get, (const char* key, int key_len, char** value, int* value_len), {
    try {
        var v = window.localStorage.getItem(UTF8ToString(key, key_len));
        var got = v === null ? [0, 0] : Module['ekUtf8'](v);
        HEAP32[value >> 2] = got[0];
        HEAP32[value_len >> 2] = got[1];
        return 0;
    } catch (e) {
        return Module['ekUtf8'](String(e && e.message || e))[0];
    }
});
EM_JS(char*, ek_ls_put, (const char* key, int key_len, const char* text, int text_len), {
    try {
        window.localStorage.setItem(UTF8ToString(key, key_len), UTF8ToString(text, text_len));
        return 0;
    } catch (e) {
        return Module['ekUtf8'](String(e && e.message || e))[0];
    }
});
EM_JS(char*, ek_ls_erase, (const char* key, int key_len), {
    try {
        window.localStorage.removeItem(UTF8ToString(key, key_len));
        return 0;
    } catch (e) {
        return Module['ekUtf8'](String(e && e.message || e))[0];
    }
});
// The copy stays in JavaScript: the text is moved as the browser holds it, byte for byte.
EM_JS(char*, ek_ls_copy, (const char* from, int from_len, const char* to, int to_len), {
    try {
        var v = window.localStorage.getItem(UTF8ToString(from, from_len));
        if (v === null) return Module['ekUtf8']('nothing is stored there')[0];
        window.localStorage.setItem(UTF8ToString(to, to_len), v);
        return 0;
    } catch (e) {
        return Module['ekUtf8'](String(e && e.message || e))[0];
    }
});
// The keys that begin with the prefix, one a line (a key with a line end in it comes out
// in pieces, none of which is one of ours).
EM_JS(char*, ek_ls_keys, (const char* prefix, int prefix_len, char** list, int* list_len), {
    try {
        var want = UTF8ToString(prefix, prefix_len), found = [];
        for (var i = 0; i < window.localStorage.length; ++i) {
            var k = window.localStorage.key(i);
            if (k !== null && k.lastIndexOf(want, 0) === 0) found.push(k);
        }
        var got = Module['ekUtf8'](found.join('\n'));
        HEAP32[list >> 2] = got[0];
        HEAP32[list_len >> 2] = got[1];
        return 0;
    } catch (e) {
        return Module['ekUtf8'](String(e && e.message || e))[0];
    }
});
// clang-format on

int length(const std::string& s) { return static_cast<int>(s.size()); }

// Puts the page's encoder in place, once, before the first call that uses it.
void ready() {
    static const bool done = ek_ls_utf8() == 0;
    (void)done;
}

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
    ready();
    char* value = nullptr;
    int n = 0;
    text.reset();
    if (!ok(ek_ls_get(key.data(), length(key), &value, &n), error)) return false;
    if (value) text = take(value, n);
    return true;
}

bool LocalStorage::put(const std::string& key, const std::string& text, std::string& error) {
    ready();
    return ok(ek_ls_put(key.data(), length(key), text.data(), length(text)), error);
}

bool LocalStorage::erase(const std::string& key, std::string& error) {
    ready();
    return ok(ek_ls_erase(key.data(), length(key)), error);
}

bool LocalStorage::copy(const std::string& from, const std::string& to, std::string& error) {
    ready();
    return ok(ek_ls_copy(from.data(), length(from), to.data(), length(to)), error);
}

bool LocalStorage::keys(const std::string& prefix, std::vector<std::string>& out, std::string& error) {
    ready();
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
