// The browser's settings store, over an in-memory stand-in for localStorage: the same
// text and rules as the settings file.
#include "engine/store/storage_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/store/file_settings.h"
#include "platform/log.h"

namespace ek {
namespace {

// localStorage as the settings see it; it can be made to refuse, as a full or switched-off one does.
struct FakeStorage {
    std::map<std::string, std::string> items;
    int puts = 0;
    bool refuse_puts = false;
    bool refuse_gets = false;
};

class FakeStore final : public TextStore {
public:
    explicit FakeStore(FakeStorage& s) : s_(s) {}
    bool get(const std::string& key, std::optional<std::string>& text, std::string& error) override {
        if (s_.refuse_gets) return (error = "SecurityError: storage is disabled", false);
        auto it = s_.items.find(key);
        text = it == s_.items.end() ? std::nullopt : std::optional<std::string>(it->second);
        return true;
    }
    bool put(const std::string& key, const std::string& text, std::string& error) override {
        if (s_.refuse_puts) return (error = "QuotaExceededError", false);
        ++s_.puts;
        s_.items[key] = text;
        return true;
    }
    bool erase(const std::string& key, std::string&) override {
        s_.items.erase(key);
        return true;
    }

private:
    FakeStorage& s_;
};

constexpr const char* kKey = "emberkeep/settings.json";

class StorageSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { log_.set_echo(false); }
    std::unique_ptr<StorageSettings> open() {
        return std::make_unique<StorageSettings>(std::make_unique<FakeStore>(storage_), kKey, log_);
    }
    std::size_t errors() const {
        std::size_t n = 0;
        for (const auto& l : log_.recent()) n += l.level == LogLevel::error;
        return n;
    }
    FakeStorage storage_;
    Log log_;
};

TEST_F(StorageSettingsTest, ValuesComeBackAfterAReloadInTheFilesFormat) {
    {
        auto s = open();
        s->set_float("PlayerHealth", 42.5f);
        s->set_int("HighScore", 7);
        s->flush();
    }
    SettingsTable table;
    ASSERT_EQ(parse_settings(storage_.items.at(kKey), table), "");
    auto back = open();
    EXPECT_EQ(back->get_float("PlayerHealth", 0), 42.5f);
    EXPECT_EQ(back->get_int("HighScore", 0), 7);
    EXPECT_EQ(back->get_int("PlayerHealth", -1), -1);  // a float read as an int is the default
    EXPECT_EQ(errors(), 0u);
}

TEST_F(StorageSettingsTest, WritesOnlyWhenAValueChanged) {
    auto s = open();
    s->set_float("PlayerHealth", 100.0f);
    s->flush();
    ASSERT_EQ(storage_.puts, 1);
    struct Step {
        const char* what;
        void (*change)(Settings&);
        int puts_after;
    };
    const Step steps[] = {
        {"nothing", [](Settings&) {}, 1},
        {"the same value", [](Settings& t) { t.set_float("PlayerHealth", 100.0f); }, 1},
        {"a removed key that is not there", [](Settings& t) { t.remove("Nope"); }, 1},
        {"a non-finite value (refused)", [](Settings& t) { t.set_float("PlayerHealth", NAN); }, 1},
        {"a new value", [](Settings& t) { t.set_float("PlayerHealth", 90.0f); }, 2},
        {"the same number as an int", [](Settings& t) { t.set_int("PlayerHealth", 90); }, 3},
        {"a removal", [](Settings& t) { t.remove("PlayerHealth"); }, 4},
    };
    for (const Step& step : steps) {
        step.change(*s);
        s->flush();
        s->flush();  // the game flushes every frame
        EXPECT_EQ(storage_.puts, step.puts_after) << step.what;
    }
}

TEST_F(StorageSettingsTest, ACorruptStoredTextIsSetAsideAndTheStoreStartsEmpty) {
    const char* const corrupt[] = {
        "{\"version\": 1, \"values\": {",                                    // cut short
        "[]",                                                                // not an object
        "{\"version\": 2, \"values\": {}}",                                  // a version we do not know
        "{\"version\": 1, \"values\": {\"PlayerHealth\": {\"int\": 1.5}}}",  // a mistagged value
    };
    for (const char* text : corrupt) {
        storage_ = {};
        log_.clear();
        storage_.items[kKey] = text;
        storage_.items[std::string(kKey) + ".corrupt"] = "an older one";
        {
            auto s = open();
            EXPECT_FALSE(s->has("PlayerHealth")) << text;
            EXPECT_EQ(errors(), 1u) << text;
            EXPECT_TRUE(log_.contains(std::string(kKey) + ".corrupt.1")) << text;
            EXPECT_EQ(storage_.items.count(kKey), 0u) << text;  // not set aside again at the next start
        }
        EXPECT_EQ(storage_.items.at(std::string(kKey) + ".corrupt.1"), text);
        EXPECT_EQ(storage_.items.at(std::string(kKey) + ".corrupt"), "an older one");
    }
}

TEST_F(StorageSettingsTest, ARefusedWriteIsLoggedOnceAndRetried) {
    auto s = open();
    storage_.refuse_puts = true;
    s->set_int("HighScore", 3);
    for (int i = 0; i < 5; ++i) s->flush();
    EXPECT_EQ(errors(), 1u);
    EXPECT_TRUE(log_.contains("QuotaExceededError"));
    storage_.refuse_puts = false;
    s->flush();
    EXPECT_EQ(s->writes(), 1u);
    SettingsTable table;
    ASSERT_EQ(parse_settings(storage_.items.at(kKey), table), "");
    EXPECT_EQ(table.get_int("HighScore", 0), 3);
}

TEST_F(StorageSettingsTest, AnUnreadableStorageKeepsSettingsInMemoryAndNeverWrites) {
    storage_.refuse_gets = true;
    {
        auto s = open();
        s->set_int("HighScore", 3);
        s->flush();
        EXPECT_EQ(s->get_int("HighScore", 0), 3);
    }
    EXPECT_EQ(storage_.puts, 0);
    EXPECT_EQ(errors(), 1u);
    EXPECT_TRUE(log_.contains("kept in memory only"));
}

TEST_F(StorageSettingsTest, WhatIsPendingIsWrittenWhenTheStoreCloses) {
    open()->set_int("HighScore", 9);
    SettingsTable table;
    ASSERT_EQ(parse_settings(storage_.items.at(kKey), table), "");
    EXPECT_EQ(table.get_int("HighScore", 0), 9);
}

}  // namespace
}  // namespace ek
