// Every scene the game ships loads and runs a while without a single error line.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/game_fixture.h"

namespace ek::test {
namespace {

class ShippedData : public GameTest {};

TEST_F(ShippedData, EveryScenePlaysWithoutErrors) {
    std::vector<std::string> scenes;
    for (const auto& e : std::filesystem::directory_iterator(source_dir() + "/data/scenes"))
        if (e.path().extension() == ".json") scenes.push_back(e.path().stem().string());
    std::sort(scenes.begin(), scenes.end());
    ASSERT_FALSE(scenes.empty());
    for (const std::string& name : scenes) {
        SCOPED_TRACE(name);
        world.log().clear();
        ASSERT_TRUE(load(name));
        frames(120);
        for (const LogLine& l : world.log().recent()) EXPECT_NE(l.level, LogLevel::error) << l.text;
    }
}

TEST_F(ShippedData, TheBuildOrderNamesSceneFiles) {
    for (const std::string& name : world.build_order())
        EXPECT_TRUE(std::filesystem::exists(source_dir() + "/data/scenes/" + name + ".json")) << name;
    EXPECT_FALSE(world.build_order().empty());
}

}  // namespace
}  // namespace ek::test
