#pragma once
// A recording packed as a shared run and read back: the same run, event for event, and the
// same recording again. Every test that makes a recording puts it through this.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/share/run.h"
#include "engine/share/run_link.h"

namespace ek::test {

inline void expect_run_round_trip(const std::string& recording) {
    SCOPED_TRACE(recording);
    RunRecord run;
    std::string error;
    ASSERT_TRUE(read_recording(recording, run, error)) << error;
    std::string link = run_link(run, "http://game/", error);
    ASSERT_FALSE(link.empty()) << error;
    RunRecord back;
    LinkMode mode = LinkMode::race;
    ASSERT_TRUE(read_link(link, back, mode, error)) << error;
    EXPECT_EQ(mode, LinkMode::watch);
    EXPECT_TRUE(back == run) << "the run changed on its way through the link";
    // Written out as a recording it reads as the same run.
    const std::string again = recording + ".again";
    std::ofstream(again, std::ios::binary) << recording_text(back);
    RunRecord reread;
    ASSERT_TRUE(read_recording(again, reread, error)) << error;
    std::remove(again.c_str());
    EXPECT_TRUE(reread == run);
}

}  // namespace ek::test
