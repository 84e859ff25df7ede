// The event dump: one JSON line per event, whatever bytes the names and texts hold.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/events.h"
#include "support/event_dump.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

class EventLogTest : public WorldTest {};

TEST_F(EventLogTest, BytesThatAreNotUtf8AreReplacedNotThrown) {
    EventDump dump(world, false);
    EventLog& events = dump.log();
    // The literal is split because a hex escape takes every hex digit after it, and the letter b
    // is one. Byte 0xff never occurs in UTF-8, and 0xc3 opens a two-byte character whose second
    // byte never comes.
    const std::string bad = "a\xff" "b\xc3";
    Object& o = world.create_object(bad);
    EXPECT_NO_THROW({
        events.instantiated(o);
        events.activation(o, false);
        events.destroyed(o);
        events.scene_loaded(bad, -1);
        events.log_line(true, "no scene '" + bad + "'");
        events.button(bad, "click");
    });
    bool written = false;
    std::istringstream lines(dump.text(&written));
    EXPECT_TRUE(written);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        ++n;
        // With exceptions turned off, a line that fails to parse comes back as a discarded value,
        // so the assertion below can print it.
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        for (const char* key : {"name", "text"}) {
            if (j.contains(key)) {
                // EF BF BD is U+FFFD, the replacement character: it must stand in for 0xff while
                // the letters on both sides survive.
                EXPECT_NE(j[key].get<std::string>().find("a\xef\xbf\xbd" "b"), std::string::npos) << line;
            }
        }
    }
    EXPECT_EQ(n, 6);
}

TEST_F(EventLogTest, AFullDiskIsReportedAtTheEnd) {
    // Linux lets this device be opened but fails writes to it for lack of space. Buffering can
    // delay that failure until a flush.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full here";
    EventLog events(impl_of(world), full);
    for (int i = 0; i < 1000; ++i) events.log_line(false, "line " + std::to_string(i));
    EXPECT_FALSE(events.finish());
    std::fclose(full);
}

}  // namespace
}  // namespace ek::test
