#pragma once
// The data files as they are saved: the desktop asks the kernel (inotify) to tell of the
// files of a folder tree that are written, moved in or removed, so that nothing reads
// every file each frame. The browser has no folder to watch: start() is false there.
#include <memory>
#include <string>
#include <vector>

namespace ek::host {

class FolderWatch {
public:
    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches `dir` and the folders in it (and those made in it later). False with the
    // reason when it cannot.
    bool start(const std::string& dir, std::string& error);
    bool watching() const;
    // The .json files saved, moved in or removed since the last call, relative to the
    // folder ("art/knight.json"), each once, in the order first seen. Never waits.
    std::vector<std::string> changed();

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace ek::host
