#pragma once
// For tests that run the game's program itself: its exit status, its files.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace ek::test {

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A fresh folder under the test temp dir ("" if it cannot be made).
inline std::string temp_dir(const std::string& stem = "ek_run") {
    std::string t = ::testing::TempDir() + stem + "_XXXXXX";
    return mkdtemp(t.data()) ? t : std::string();
}

// Runs the program with `args` on SDL's dummy drivers; its exit status, or -1 when it
// did not exit on its own. `env` ("NAME=VALUE ...") comes after the drivers, so it may
// name others. What it printed on stderr is kept out of the test's output unless it
// ended otherwise than with 0, when the test's output shows it.
inline int run_program(const std::string& args, const std::string& env = "") {
    char err_path[] = "/tmp/ek_stderr_XXXXXX";
    const int fd = mkstemp(err_path);
    if (fd >= 0) close(fd);
    const std::string to = fd >= 0 ? std::string(err_path) : std::string("/dev/null");
    std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + env + " " + EK_BINARY + " " + args + " 2>" + to;
    int status = std::system(cmd.c_str());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (fd >= 0) {
        if (code != 0) {
            std::fprintf(stderr, "[ program  ] %s %s\n[ status   ] %d (raw %d)\n%s", env.c_str(), args.c_str(), code, status,
                         slurp(to).c_str());
        }
        std::remove(to.c_str());
    }
    return code;
}

// As run_program, keeping what the program said on stderr in `said`.
inline int run_program_said(const std::string& args, std::string& said, const std::string& env = "") {
    char err_path[] = "/tmp/ek_said_XXXXXX";
    const int fd = mkstemp(err_path);
    if (fd < 0) return -1;
    close(fd);
    const std::string cmd =
        "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + env + " " + EK_BINARY + " " + args + " 2>" + err_path;
    const int status = std::system(cmd.c_str());
    said = slurp(err_path);
    std::remove(err_path);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The largest peak resident memory, in MiB, of the programs this test has run so far
// (and waited for). Run a small case first to have the base to compare with.
inline double children_peak_mib() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The program started in the background as run_program would run it, in a process group
// of its own; wait() gives its exit status, or -1 (after killing it) when it has not
// ended within `patience` (a hang, not slowness: give minutes).
class Background {
public:
    explicit Background(const std::string& args, const std::string& env = "") {
        const std::string cmd = "exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + env + " " + EK_BINARY + " " +
                                args + " 2>/dev/null";
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        const char* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
        if (posix_spawn(&pid_, "/bin/sh", nullptr, &attr, const_cast<char* const*>(argv), environ) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attr);
    }
    ~Background() {
        if (pid_ > 0) wait(std::chrono::seconds(0));
    }
    int wait(std::chrono::seconds patience) {
        if (pid_ <= 0) return -1;
        const auto until = std::chrono::steady_clock::now() + patience;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= until) {
                kill(-pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                pid_ = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void signal(int sig) {
        if (pid_ > 0) ::kill(pid_, sig);
    }

private:
    pid_t pid_ = -1;
};

}  // namespace ek::test
