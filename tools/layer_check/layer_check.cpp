// layer_check RULES: reads what Ninja recorded the compiler opening for every unit of the
// layers named in RULES (written by CMakeLists.txt) and fails, naming each file and what
// it reached, when a layer reaches a room it may not. Status 1 on a fault, 2 when it
// cannot check.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "layers.h"

// Runs Ninja as a child process, captures its dependency listing through a pipe and hands it,
// parsed, to layers::check. The rules must be read first, since they say which Ninja to run and in
// which build folder. Faults and the summary go to standard output; reasons for not being able to
// check go to standard error. The variable declared here passes this process's environment on to
// the child.
extern char** environ;

namespace {

// `ninja -C BUILD -t deps`, run without a shell; its standard output in `out`.
bool ninja_deps(const layers::Rules& rules, std::string& out, std::string& error) {
    const std::string ninja = rules.ninja.string(), build = rules.build_dir.string();
    // Used in messages only; the child gets the separate arguments below, so spaces in a path need
    // no quoting.
    const std::string command = ninja + " -C " + build + " -t deps";
    std::vector<std::string> args = {ninja, "-C", build, "-t", "deps"};
    std::vector<char*> argv;
    // argv points into the strings of `args`, which must stay unchanged until the spawn. The list
    // has to end with a null pointer.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child performs these in order: the pipe's write end becomes its standard output first,
    // then both original descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the rules must give Ninja's path. It returns the error
    // number itself, which is why strerror takes `spawned` and not errno.
    const int spawned = posix_spawn(&pid, ninja.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        error = "cannot run " + command + ": " + std::strerror(spawned);
        return false;
    }
    char buffer[65536];
    // read returns 0 only when every write end is closed, so the parent had to close its own copy
    // first. The pipe is emptied before waitpid because a child blocked on a full pipe would never
    // exit.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal counts as a failure too, not just a non-zero exit status.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = command + " failed";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: layer_check RULES (the file CMakeLists.txt writes into the build folder)\n");
        return 2;
    }
    std::ifstream file(argv[1]);
    if (!file) {
        std::fprintf(stderr, "layer check: cannot read %s\n", argv[1]);
        return 2;
    }
    layers::Rules rules;
    std::string error;
    // The path is passed along as the name that error messages show.
    if (!layers::read_rules(file, argv[1], rules, error)) {
        std::fprintf(stderr, "layer check: %s\n", error.c_str());
        return 2;
    }
    std::string text;
    if (!ninja_deps(rules, text, error)) {
        std::fprintf(stderr, "layer check: %s\n", error.c_str());
        return 2;
    }
    std::istringstream in(text);
    const layers::Report report = layers::check(rules, layers::parse_deps(in));
    for (const std::string& f : report.faults) std::printf("layer check: %s\n", f.c_str());
    if (report.ok()) {
        std::printf("layer check: the %zu objects of %zu layers reach only what their layers may\n",
                    rules.objects.size(), rules.layers.size());
        return 0;
    }
    std::printf("layer check: %zu fault%s in what the compiler opened (%s -C %s -t deps)\n", report.faults.size(),
                report.faults.size() == 1 ? "" : "s", rules.ninja.c_str(), rules.build_dir.c_str());
    // The notes explain the faults, so they follow the list and the count.
    for (const std::string& n : report.notes) std::printf("  %s\n", n.c_str());
    return 1;
}
