#include "engine/store/file_settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "engine/data/json_read.h"
#include "platform/float_chars.h"

namespace ek {

namespace {

using nlohmann::json;

constexpr int kVersion = 1;
// mkstemp fills the six X with letters and digits; stale ones of that shape are ours.
constexpr std::string_view kTempSuffix = ".tmp-XXXXXX";

// strerror_r, since writes may run on the writer's thread: the GNU one gives its text
// back, the POSIX one a status and the text in `buf`.
template <typename Result>
const char* error_text(Result result, const char* buf) {
    if constexpr (std::is_same_v<Result, int>)
        return buf;
    else
        return result;
}

std::string errno_text() {
    char buf[128] = "";
    return error_text(::strerror_r(errno, buf, sizeof buf), buf);
}

// Reads all of fd into `out`, or just past a settings text's limit (which the parse then
// refuses); an empty result means success, else the reason.
std::string read_all(int fd, std::string& out) {
    char buf[4096];
    while (out.size() <= kSettingsMaxBytes) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) return {};
        if (n < 0) {
            if (errno == EINTR) continue;
            return "cannot be read: " + errno_text();
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    return {};
}

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Checks one {"int": N} or {"float": X}; an empty result means success, else the reason.
std::string parse_value(const std::string& key, const json& entry, SettingsTable& table) {
    const std::string where = "value " + json(key).dump(-1, ' ', false, json::error_handler_t::replace);
    if (!entry.is_object() || entry.size() != 1) return where + " is not {\"int\": N} or {\"float\": X}";
    const std::string& kind = entry.begin().key();
    const json& number = entry.begin().value();
    if (kind == "int") {
        if (!number.is_number_integer()) return where + " is tagged int but holds " + json_excerpt(number);
        const bool fits = number.is_number_unsigned()
                              ? number.get<std::uint64_t>() <= std::uint64_t{std::numeric_limits<int>::max()}
                              : number.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                    number.get<std::int64_t>() <= std::numeric_limits<int>::max();
        if (!fits) return where + " is out of range for an int";
        table.set(key, number.get<int>());
        return {};
    }
    if (kind == "float") {
        if (!number.is_number()) return where + " is tagged float but holds " + json_excerpt(number);
        const double d = number.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > double{std::numeric_limits<float>::max()})
            return where + " is out of range for a float";
        table.set(key, static_cast<float>(d));
        return {};
    }
    return where + " has unknown kind " + json(kind).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::string parse_settings(std::string_view text, SettingsTable& table) {
    if (text.size() > kSettingsMaxBytes) return "is larger than the " + std::to_string(kSettingsMaxBytes) + " bytes settings may take";
    JsonRead read = parse_json(text, "settings");
    if (!read.ok()) {  // "is larger than...", "cannot be read...", "is not valid JSON..."
        const std::string& why = read.reason;
        return why.rfind("is ", 0) == 0 || why.rfind("cannot ", 0) == 0 ? why : "is " + why;
    }
    const json& doc = read.doc;
    if (!doc.is_object()) return "is not a JSON object";
    const auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer() || version->get<std::int64_t>() != kVersion)
        return "has no \"version\": 1";
    const auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) return "has no \"values\" object";
    if (doc.size() != 2) return "has members other than \"version\" and \"values\"";
    if (values->size() > kMaxSettingKeys) return "holds more than the " + std::to_string(kMaxSettingKeys) + " keys settings may hold";
    for (const auto& [key, entry] : values->items()) {
        if (key.size() > kMaxSettingKey)
            return "holds a key longer than " + std::to_string(kMaxSettingKey) + " bytes";
        std::string problem = parse_value(key, entry, table);
        if (!problem.empty()) return problem;
    }
    return {};
}

namespace {

// The shortest text that parse_value reads back to the same float (as a double, then
// a float), with a point or an exponent so that it reads as one: "0.1", "100.0", "1e38".
std::string float_json(float f) {
    std::string text = float_text(f);
    if (auto plus = text.find("e+"); plus != std::string::npos) text.erase(plus + 1, 1);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    const double read = std::strtod(text.c_str(), nullptr);  // as parse_value takes it
    if (std::fabs(read) <= double{std::numeric_limits<float>::max()}) {
        const float back = static_cast<float>(read);
        if (std::memcmp(&back, &f, sizeof f) == 0) return text;
    }
    // Rounded twice on the way back: the double prints in full, and float -> double is exact.
    return json(static_cast<double>(f)).dump();
}

}  // namespace

// Compact, with nothing the reader does not need: a file read in is written back no
// larger, but for a float whose text was shorter than its own ("1e2" comes back "100.0").
std::string serialize_settings(const SettingsTable& table) {
    std::string out = R"({"version":)" + std::to_string(kVersion) + R"(,"values":{)";
    bool first = true;
    for (const auto& [key, value] : table.values()) {
        if (!first) out += ',';
        first = false;
        out += json(key).dump(-1, ' ', false, json::error_handler_t::replace);
        if (const int* i = std::get_if<int>(&value))
            out += R"(:{"int":)" + std::to_string(*i) + "}";
        else
            out += R"(:{"float":)" + float_json(std::get<float>(value)) + "}";
    }
    return out + "}}";
}

MergedSettings merge_settings(const std::optional<std::string>& current, const std::optional<std::string>& mine,
                              const Handover& h) {
    MergedSettings m;
    m.others_wrote = current != mine;
    bool read = false;
    if (current) {
        m.unreadable = parse_settings(*current, m.table);
        read = m.unreadable.empty();
    }
    if (!read) {
        m.table = SettingsTable{};
        if (mine) parse_settings(*mine, m.table);
        m.others_wrote = false;  // nothing of theirs to keep
    }
    apply_changes(m.table, h.changes);
    m.text = serialize_settings(m.table);
    return m;
}

namespace {

// Anything lstat cannot see counts as free; the rename then reports the real trouble.
bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string directory_of(const std::string& path) {
    std::string dir = std::filesystem::path(path).parent_path().string();
    return dir.empty() ? "." : dir;
}

bool temp_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// True for "<base>.tmp-" and six letters or digits: what replace_file() makes and a crash leaves.
bool is_our_temp(std::string_view name, std::string_view base) {
    const std::string_view prefix = kTempSuffix.substr(0, kTempSuffix.size() - 6);
    if (name.size() != base.size() + kTempSuffix.size() || name.substr(0, base.size()) != base ||
        name.substr(base.size(), prefix.size()) != prefix)
        return false;
    for (char c : name.substr(base.size() + prefix.size()))
        if (!temp_char(c)) return false;
    return true;
}

// A settings text, whole or broken (cut short, a value out of range), or nothing at all:
// what a crash, a full disk or a hand edit leaves of ours. A scene, a picture or a build
// order holds neither key.
bool looks_like_settings(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos || text.find("\"values\"") != std::string_view::npos ||
           text.find("\"version\"") != std::string_view::npos;
}

// Why a disk refused a write, in a player's words.
std::string for_player(int error) {
    switch (error) {
        case ENOSPC: return "the disk is full";
#ifdef EDQUOT
        case EDQUOT: return "the quota is full";
#endif
        case EROFS: return "the disk is locked";
        case EACCES:
        case EPERM: return "access is denied";
        default: return "the disk said no";
    }
}

WriteResult failed_write(std::string problem, int error) {
    WriteResult r;
    r.problem = std::move(problem);
    r.for_player = for_player(error);
    return r;
}

// Replaces the file at `path` with `text`: a temporary file beside it, synced and renamed
// over it, then the folder synced. It touches nothing but the disk, so the writer's
// thread can run it.
WriteResult replace_file(const std::string& path, const std::string& text) {
    const std::string prefix = "settings: cannot write " + path;
    const std::string dir = directory_of(path);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return failed_write(prefix + ": cannot create " + dir + ": " + ec.message(), ec.value());
    std::string tmp = path + std::string(kTempSuffix);
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return failed_write(prefix + ": cannot create a temporary file: " + errno_text(), errno);
    std::string failed;  // "step: reason" of the first step that failed
    int error = 0;
    if (!write_all(fd, text))
        failed = "write: " + errno_text(), error = errno;
    else if (::fsync(fd) != 0)
        failed = "fsync: " + errno_text(), error = errno;
    if (::close(fd) != 0 && failed.empty()) failed = "close: " + errno_text(), error = errno;
    if (failed.empty() && ::rename(tmp.c_str(), path.c_str()) != 0) failed = "rename: " + errno_text(), error = errno;
    if (!failed.empty()) {
        ::unlink(tmp.c_str());
        return failed_write(prefix + ": " + failed, error);
    }
    // The new file is in place; syncing the directory makes the rename itself
    // durable. A failure here is logged but not retried, since retrying would
    // rewrite the file every frame on filesystems that refuse directory syncs.
    WriteResult done;
    done.written = true;
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0 || ::fsync(dfd) != 0) done.problem = "settings: cannot sync directory " + dir + ": " + errno_text();
    if (dfd >= 0) ::close(dfd);
    return done;
}

// Held while a write reads, merges and replaces the file: another game's write waits its
// turn. An flock is let go of when its process ends, however it ends, so a killed game
// never leaves it held. Where the lock file cannot be made, the write goes on without.
class WriteLock {
public:
    explicit WriteLock(const std::string& path) : fd_(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~WriteLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    int fd_;
};

// The file's text now: nullopt when there is none, false (and why) when it cannot be read.
bool read_current(const std::string& path, std::optional<std::string>& text, std::string& problem) {
    text.reset();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        problem = "cannot be read: " + errno_text();
        return false;
    }
    text.emplace();
    problem = read_all(fd, *text);
    ::close(fd);
    return problem.empty();
}

}  // namespace

FileSettings::FileSettings(std::string path, Log& log, bool ours)
    : StoredSettings(log), path_(std::move(path)), ours_(ours) {
    remove_stale_temps();
    load();
    write_aside();
}

// On the writer's thread: whatever goes wrong is an outcome to report, never a throw.
WriteResult FileSettings::write_changes(const Handover& h) {
    try {
        std::error_code ec;
        std::filesystem::create_directories(directory_of(path_), ec);  // for the lock; the write says what fails
        WriteLock lock(path_);
        held();
        std::optional<std::string> current;
        std::string problem;
        if (!read_current(path_, current, problem)) return failed_write(failure_prefix() + ": it " + problem, errno);
        MergedSettings m = merge_settings(current, mine_, h);
        std::string aside;
        if (!m.unreadable.empty()) {
            // Not a text a game wrote: kept aside before this game's goes over it.
            if (!set_aside(m.unreadable + ", written meanwhile by something else", aside)) {
                WriteResult r = failed_write(aside, EACCES);
                r.retry = false;
                return r;
            }
        }
        if (m.text.size() > kSettingsMaxBytes) {
            WriteResult r;
            r.problem = failure_prefix() + ": the settings would take more than the " + std::to_string(kSettingsMaxBytes) +
                        " bytes settings may take; what is stored is left as it was";
            r.retry = false;
            return r;
        }
        WriteResult r = replace_file(path_, m.text);
        if (!aside.empty()) r.problem = aside + (r.problem.empty() ? "" : "; " + r.problem);
        if (!r.written) return r;
        mine_ = std::move(m.text);
        r.now = m.table.values();
        r.others_wrote = m.others_wrote;
        return r;
    } catch (const std::exception& e) {
        try {
            return failed_write(failure_prefix() + ": " + e.what(), 0);
        } catch (...) {
        }
    }
    return {};
}

void FileSettings::remove_stale_temps() {
    namespace fs = std::filesystem;
    const fs::path target(path_);
    const std::string base = target.filename().string();
    if (base.empty()) return;
    std::error_code ec;
    fs::directory_iterator it(directory_of(path_), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!is_our_temp(name, base) || !it->is_regular_file(ec) || ec) continue;
        if (::unlink(it->path().c_str()) == 0)
            log_.info("settings: removed " + it->path().string() + ", left by a write that did not finish");
    }
}

void FileSettings::load() {
    // Only a regular file is ours to read, replace or set aside: a directory (or a device,
    // or a pipe that would block the read) is refused and left where it is.
    struct stat st;
    if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        keep_in_memory_only("the path is wrong");
        log_.error("settings: " + path_ + " is " + (S_ISDIR(st.st_mode) ? "a directory" : "not a regular file") +
                   "; settings are kept in memory only and not saved");
        return;
    }
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return;
    std::string problem, text;
    if (fd < 0) {
        problem = "cannot be read: " + errno_text();
    } else {
        problem = read_all(fd, text);
        ::close(fd);
        if (problem.empty()) problem = parse_settings(text, table_);
    }
    if (problem.empty()) {
        if (fd >= 0) mine_ = std::move(text);
        return;
    }
    table_ = SettingsTable{};
    if (!ours_ && !looks_like_settings(text)) {
        refusal_ = path_ + " is not a settings file (it " + problem + ") and not ours to move aside; it is left as it is";
        keep_in_memory_only("");
        return;
    }
    std::string line;
    if (set_aside(problem, line)) line += " and starting empty";
    else keep_in_memory_only("the file is damaged");  // writing would put an empty table over the only copy
    log_.error(std::move(line));
}

bool FileSettings::set_aside(const std::string& problem, std::string& line) const {
    std::string aside = path_ + ".corrupt";
    for (int n = 1; exists(aside); ++n) aside = path_ + ".corrupt." + std::to_string(n);
    line = "settings: " + path_ + " " + problem + "; ";
    if (::rename(path_.c_str(), aside.c_str()) == 0) {
        line += "moved it to " + aside;
        return true;
    }
    const std::string why = errno_text();
    if (!exists(path_)) {
        // Nothing there to keep (a path through a file): writes may work later.
        line += "could not move it to " + aside + " (" + why + ")";
        return true;
    }
    line += "could not move it to " + aside + " (" + why +
            "): it is left as it is, and the settings are kept in memory only and not saved";
    return false;
}

std::string FileSettings::default_path() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/emberkeep/settings.json";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.local/share/emberkeep/settings.json";
    return "./emberkeep-settings.json";
}

}  // namespace ek
