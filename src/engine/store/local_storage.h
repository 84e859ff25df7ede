#pragma once
// The browser's localStorage as a TextStore (the browser build only).
#include "engine/store/storage_settings.h"

namespace ek {

class LocalStorage final : public TextStore {
public:
    bool get(const std::string& key, std::optional<std::string>& text, std::string& error) override;
    bool put(const std::string& key, const std::string& text, std::string& error) override;
    bool erase(const std::string& key, std::string& error) override;
    bool copy(const std::string& from, const std::string& to, std::string& error) override;
    bool keys(const std::string& prefix, std::vector<std::string>& out, std::string& error) override;
};

}  // namespace ek
