#include "engine/store/local_storage.h"

#include <emscripten.h>

#include <cstdlib>

namespace ek {

namespace {

// Each returns a malloc'ed UTF-8 text that the caller frees: for get, the value (or
// null when there is none); for all, an error text (or null on success). localStorage
// throws when the user has switched it off or it is full.
// clang-format off
EM_JS(char*, ek_ls_get, (const char* key, char** error), {
    function out(s) { var n = lengthBytesUTF8(s) + 1; var p = _malloc(n); stringToUTF8(s, p, n); return p; }
    try {
        var v = window.localStorage.getItem(UTF8ToString(key));
        return v === null ? 0 : out(v);
    } catch (e) {
        HEAP32[error >> 2] = out(String(e && e.message || e));
        return 0;
    }
});
EM_JS(char*, ek_ls_put, (const char* key, const char* text), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
        return 0;
    } catch (e) {
        var s = String(e && e.message || e); var n = lengthBytesUTF8(s) + 1; var p = _malloc(n);
        stringToUTF8(s, p, n);
        return p;
    }
});
EM_JS(char*, ek_ls_erase, (const char* key), {
    try {
        window.localStorage.removeItem(UTF8ToString(key));
        return 0;
    } catch (e) {
        var s = String(e && e.message || e); var n = lengthBytesUTF8(s) + 1; var p = _malloc(n);
        stringToUTF8(s, p, n);
        return p;
    }
});
// clang-format on

// Takes a malloc'ed text: true (and nothing to say) for null.
bool ok(char* failure, std::string& error) {
    if (!failure) return true;
    error = failure;
    std::free(failure);
    return false;
}

}  // namespace

bool LocalStorage::get(const std::string& key, std::optional<std::string>& text, std::string& error) {
    char* failure = nullptr;
    char* value = ek_ls_get(key.c_str(), &failure);
    text.reset();
    if (value) {
        text = std::string(value);
        std::free(value);
    }
    return ok(failure, error);
}

bool LocalStorage::put(const std::string& key, const std::string& text, std::string& error) {
    return ok(ek_ls_put(key.c_str(), text.c_str()), error);
}

bool LocalStorage::erase(const std::string& key, std::string& error) { return ok(ek_ls_erase(key.c_str()), error); }

}  // namespace ek
