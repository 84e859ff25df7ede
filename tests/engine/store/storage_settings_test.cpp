// The browser's settings store, over an in-memory stand-in for localStorage: the same
// text and rules as the settings file.
#include "engine/store/storage_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/store/file_settings.h"
#include "engine/store/memory_text_store.h"
#include "engine/store/settings_json.h"
#include "platform/log.h"

namespace ek {
namespace {

constexpr const char* kKey = "emberkeep/settings.json";

class StorageSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { log_.set_echo(false); }
    std::unique_ptr<StorageSettings> open() {
        return std::make_unique<StorageSettings>(std::make_unique<MemoryTextStore>(storage_), kKey, log_);
    }
    std::size_t errors() const {
        std::size_t n = 0;
        for (const auto& l : log_.recent()) n += l.level == LogLevel::error;
        return n;
    }
    MemoryStorage storage_;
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

// Texts the file's reader refuses in the browser too: a NUL (a C string would stop there)
// or bytes after the document. Each is kept aside as it was, byte for byte.
TEST_F(StorageSettingsTest, ATextWithANulOrTrailingBytesIsCorrupt) {
    const std::string good = R"({"version": 1, "values": {"HighScore": {"int": 4}}})";
    for (const std::string& text : {good + std::string("\0junk", 5), good + " {}", std::string("\0", 1) + good}) {
        storage_ = {};
        log_.clear();
        storage_.items[kKey] = text;
        auto s = open();
        EXPECT_FALSE(s->has("HighScore"));
        EXPECT_EQ(errors(), 1u);
        EXPECT_EQ(storage_.items.at(std::string(kKey) + ".corrupt"), text);
    }
}

// A corrupt text the store has no room to copy is the only copy: it stays, and the game
// runs on settings in memory until it is closed.
TEST_F(StorageSettingsTest, ACorruptTextThatCannotBeCopiedIsKeptAndNothingIsWritten) {
    const std::string corrupt = "{\"version\": 1, \"values\": {" + std::string(3000, 'x');
    storage_.items[kKey] = corrupt;
    storage_.quota = storage_.used() + 1000;  // room for a small table, not for a copy
    {
        auto s = open();
        s->set_int("HighScore", 3);
        s->flush();
        EXPECT_EQ(s->get_int("HighScore", 0), 3);
        EXPECT_EQ(s->writes(), 0u);
    }
    EXPECT_EQ(storage_.items.at(kKey), corrupt);
    EXPECT_EQ(storage_.items.size(), 1u);
    EXPECT_EQ(errors(), 1u);
    EXPECT_TRUE(log_.contains("could not keep a copy as emberkeep/settings.json.corrupt (QuotaExceededError): it is left "
                              "as it is, and the settings are kept in memory only until the game is closed"));
}

// Only the newest copies are kept, so that old ones cannot fill the store; other entries
// are not touched.
TEST_F(StorageSettingsTest, OnlyTheLastFewCorruptCopiesAreKept) {
    const std::string k = kKey;
    for (const std::string& old : {k + ".corrupt", k + ".corrupt.1", k + ".corrupt.2", k + ".corrupt.7"}) storage_.items[old] = old;
    storage_.items[k + ".corrupt.x"] = "not one of the copies";
    storage_.items["other/page"] = "someone else's";
    storage_.items[k] = "{";
    open();
    std::vector<std::string> left;
    for (const auto& [key, text] : storage_.items) left.push_back(key);
    EXPECT_EQ(left, (std::vector<std::string>{k + ".corrupt.2", k + ".corrupt.7", k + ".corrupt.8", k + ".corrupt.x",
                                               "other/page"}));
    EXPECT_EQ(storage_.items.at(k + ".corrupt.8"), "{");
    EXPECT_TRUE(log_.contains("kept it as " + k + ".corrupt.8 and starting empty"));
}

// Two tabs of the game: each one's changes survive the other's writes, key by key; where
// both changed one key, the later write has it.
TEST_F(StorageSettingsTest, TwoTabsMergeTheirChangesKeyByKey) {
    storage_.items[kKey] = R"({"version": 1, "values": {"HighScore": {"int": 1}, "Gone": {"int": 1}}})";
    Log other_log;
    other_log.set_echo(false);
    auto a = open();
    auto b = std::make_unique<StorageSettings>(std::make_unique<MemoryTextStore>(storage_), kKey, other_log);
    a->set_int("HighScore", 5);
    a->remove("Gone");
    a->flush();
    b->set_float("SoundVolume", 0.5f);
    b->set_int("HighScore", 7);
    b->flush();
    a->set_int("Coins", 2);
    a->flush();
    SettingsTable stored;
    ASSERT_EQ(parse_settings(storage_.items.at(kKey), stored), "");
    EXPECT_EQ(settings_json(stored.values()),
              nlohmann::json::parse(R"({"Coins": 2, "HighScore": 7, "SoundVolume": 0.5})"));
    EXPECT_EQ(a->get_int("HighScore", 0), 7) << "a tab takes the other's values when it writes";
    EXPECT_EQ(other_log.count_containing("emberkeep/settings.json was changed by another game meanwhile"), 1u);
    EXPECT_EQ(errors(), 0u);

    // Something that is not the game wrote there meanwhile: kept aside, then overwritten.
    storage_.items[kKey] = "not settings";
    b->set_int("HighScore", 8);
    b->flush();
    EXPECT_EQ(storage_.items.at(std::string(kKey) + ".corrupt"), "not settings");
    ASSERT_EQ(parse_settings(storage_.items.at(kKey), stored), "");
    EXPECT_EQ(stored.get_int("HighScore", 0), 8);
}

TEST(StorageEntries, OnlyTheGamesOwnEntriesHoldSettings) {
    for (const char* own : {"emberkeep/settings.json", "emberkeep/same-game.json", "emberkeep/A_1.json"})
        EXPECT_TRUE(own_storage_entry(own)) << own;
    for (const char* other : {"other/entry", "emberkeep/settings.json.corrupt", "emberkeep/.json", "emberkeep/a/b.json",
                              "emberkeep/settings.json.corrupt.1", "Emberkeep/settings.json", "emberkeep/a b.json", ""})
        EXPECT_FALSE(own_storage_entry(other)) << other;
}

// A full storage: one line, the player told, and the write tried again after a second,
// then after two, four... (not in every frame); the change is kept, and written once
// there is room.
TEST_F(StorageSettingsTest, ARefusedWriteIsToldOnceAndTriedLessAndLessOften) {
    auto s = open();
    double now = 0;
    s->set_clock([&] { return now; });
    storage_.refuse_puts = true;
    s->set_int("HighScore", 3);
    std::vector<int> attempts;  // after each of 16 seconds of frames
    for (int second = 0; second < 16; ++second) {
        for (int frame = 0; frame < 60; ++frame, now += 1.0 / 60) s->flush();
        attempts.push_back(storage_.attempts);
    }
    EXPECT_EQ(attempts, (std::vector<int>{1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5}));
    EXPECT_EQ(errors(), 1u);
    EXPECT_TRUE(log_.contains("QuotaExceededError"));
    EXPECT_EQ(s->unsaved(), "storage is full");
    EXPECT_EQ(s->unsaved_count(), 1u);
    EXPECT_EQ(s->get_int("HighScore", 0), 3) << "the game goes on with the change";
    storage_.refuse_puts = false;
    s->flush_and_wait();  // a scene load or the end does not wait out the pause
    EXPECT_EQ(s->writes(), 1u);
    EXPECT_EQ(s->unsaved(), "");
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
