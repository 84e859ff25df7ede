// The desktop's folder watch, on inotify: one descriptor, read without waiting.
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "engine/host/folder_watch.h"

namespace ek::host {

namespace {
// Written and closed, moved in (an editor's save through a temporary file), removed.
constexpr std::uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE;
// IN_CREATE is there for new folders, which need a watch of their own; changed() drops it for
// files, which are reported once written and closed. IN_ONLYDIR makes the add fail if the path is
// no longer a folder.
constexpr std::uint32_t kFolderEvents = kFileEvents | IN_CREATE | IN_ONLYDIR;

// A bare ".json" has five characters and does not count; "a.json" has six and does.
bool is_json(const std::string& name) { return name.size() > 5 && name.ends_with(".json"); }
}  // namespace

struct FolderWatch::State {
    int fd = -1;
    // An event carries only the descriptor and a bare name, so this map is what turns it back into
    // a path. Adding a folder already watched returns the same descriptor and overwrites its path.
    std::map<int, std::string> folders;  // watch descriptor -> folder relative to the root ("" the root)
    std::string root;

    ~State() {
        if (fd >= 0) close(fd);
    }
    void add(const std::string& rel) {
        const std::string path = rel.empty() ? root : root + "/" + rel;
        int wd = inotify_add_watch(fd, path.c_str(), kFolderEvents);
        if (wd >= 0) folders[wd] = rel;
    }
};

FolderWatch::FolderWatch() = default;
FolderWatch::~FolderWatch() = default;

bool FolderWatch::watching() const { return s_ && s_->fd >= 0; }

bool FolderWatch::start(const std::string& dir, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = "no folder " + dir;
        return false;
    }
    // Built aside and moved into s_ at the end: a start that fails leaves an earlier watch
    // running, and one that succeeds closes it.
    auto s = std::make_unique<State>();
    s->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (s->fd < 0) {
        error = std::string("inotify: ") + std::strerror(errno);
        return false;
    }
    s->root = dir;
    // The walk below does not yield the root itself, so it is added here.
    s->add("");
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_directory(ec)) s->add(fs::relative(it->path(), dir, ec).generic_string());
    s_ = std::move(s);
    return true;
}

std::vector<std::string> FolderWatch::changed() {
    std::vector<std::string> out;
    if (!watching()) return out;
    // read() fills this with whole events of varying length, cast in place, hence the alignment.
    alignas(inotify_event) char buf[16384];
    for (;;) {
        const ssize_t n = read(s_->fd, buf, sizeof buf);
        if (n <= 0) break;  // EAGAIN: nothing more for now
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            // Step on before any continue, or the loop would stay on one event. len counts the
            // name with its padding: a 16-byte header and a len of 16 move on by 32.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            auto folder = s_->folders.find(e->wd);
            // Events about a watched folder itself have no name (len 0), and there is no file to
            // report.
            if (folder == s_->folders.end() || e->len == 0) continue;
            std::string rel = folder->second.empty() ? e->name : folder->second + "/" + e->name;
            if (e->mask & IN_ISDIR) {
                if (e->mask & (IN_CREATE | IN_MOVED_TO)) s_->add(rel);
                continue;
            }
            if (!(e->mask & kFileEvents) || !is_json(e->name)) continue;
            // Several saves of one file between two calls give one entry, at the place of the
            // first.
            if (std::find(out.begin(), out.end(), rel) == out.end()) out.push_back(std::move(rel));
        }
    }
    return out;
}

}  // namespace ek::host
