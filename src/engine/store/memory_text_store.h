#pragma once
// The browser's localStorage as the settings see it, in memory: the one stand-in that the
// tests and the fuzz targets put in its place. It has a quota, as a browser's has
// (counted here in bytes of keys and texts), and it can be made to refuse, as a full or
// switched-off storage does.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/store/storage_settings.h"

namespace ek {

struct MemoryStorage {
    std::map<std::string, std::string> items;
    std::size_t quota = static_cast<std::size_t>(-1);
    bool refuse_puts = false;  // every put fails, as a full storage's does
    bool refuse_gets = false;  // every read fails, as a switched-off storage's does
    int puts = 0;              // texts stored
    int attempts = 0;          // puts asked for, stored or not

    std::size_t used() const {
        std::size_t n = 0;
        for (const auto& [k, v] : items) n += k.size() + v.size();
        return n;
    }
    // Whether `text` under `key` fits, counting what it would replace as freed.
    bool fits(const std::string& key, const std::string& text) const {
        auto it = items.find(key);
        const std::size_t freed = it == items.end() ? 0 : key.size() + it->second.size();
        return used() - freed + key.size() + text.size() <= quota;
    }
};

class MemoryTextStore final : public TextStore {
public:
    explicit MemoryTextStore(MemoryStorage& s) : s_(s) {}
    bool get(const std::string& key, std::optional<std::string>& text, std::string& error) override {
        if (s_.refuse_gets) return (error = "SecurityError: the storage is switched off", false);
        auto it = s_.items.find(key);
        text = it == s_.items.end() ? std::nullopt : std::optional<std::string>(it->second);
        return true;
    }
    bool put(const std::string& key, const std::string& text, std::string& error) override {
        ++s_.attempts;
        if (s_.refuse_puts || !s_.fits(key, text)) return (error = "QuotaExceededError", false);
        ++s_.puts;
        s_.items[key] = text;
        return true;
    }
    bool erase(const std::string& key, std::string&) override {
        s_.items.erase(key);
        return true;
    }
    bool copy(const std::string& from, const std::string& to, std::string& error) override {
        auto it = s_.items.find(from);
        if (it == s_.items.end()) return (error = "nothing is stored there", false);
        const std::string text = it->second;
        return put(to, text, error);
    }
    bool keys(const std::string& prefix, std::vector<std::string>& out, std::string&) override {
        out.clear();
        for (const auto& [k, v] : s_.items)
            if (k.rfind(prefix, 0) == 0) out.push_back(k);
        return true;
    }

private:
    MemoryStorage& s_;
};

}  // namespace ek
