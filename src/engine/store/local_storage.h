#pragma once
// The browser's localStorage as a TextStore (the browser build only).
#include "engine/store/storage_settings.h"

namespace ek {

class LocalStorage final : public TextStore {
public:
    bool get(const std::string& key, std::optional<std::string>& text, std::string& error) override;
    bool put(const std::string& key, const std::string& text, std::string& error) override;
    bool erase(const std::string& key, std::string& error) override;
};

}  // namespace ek
