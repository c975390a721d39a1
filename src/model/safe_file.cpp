// Writing through a temporary file in the destination's folder, created exclusively and without
// following links, flushed, and renamed over the destination when complete.
#include "model/safe_file.h"

#include "model/german_reason.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvaron {

namespace {

// Temporary names are ".<name>.kelvaron-<pid>-<n>.tmp": hidden, unique per process and write, and
// tied to the destination, so a later write of it finds what an ended run left.
constexpr std::string_view kTag = ".kelvaron-";
constexpr std::string_view kSuffix = ".tmp";
// Room for the tag, two numbers and the suffix within a file name's 255 bytes.
constexpr size_t kLongestNamePart = 255 - 1 - 48;

std::atomic<unsigned> temporaryCounter{0};

std::string temporaryPrefix(const std::string& name) {
    return "." + name.substr(0, std::min(name.size(), kLongestNamePart)) + std::string(kTag);
}

std::string reasonForExisting(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return germanReason(std::make_error_code(std::errc::is_a_directory));
    return "am Ziel liegt eine Gerätedatei oder Pipe, keine gewöhnliche Datei";
}

bool isPlainOrLink(const struct stat& st) {
    return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
}

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process id inside a temporary name of any destination (".<name>.kelvaron-<pid>-<n>.tmp"), or 0
// when the name is not one.
pid_t temporaryOwner(std::string_view entry) {
    if (entry.size() < 2 || entry[0] != '.' || !entry.ends_with(kSuffix)) return 0;
    const size_t tag = entry.rfind(kTag);
    // At least one character of the destination's name between the leading dot and the tag.
    if (tag == std::string_view::npos || tag < 2) return 0;
    const size_t from = tag + kTag.size();
    if (from + kSuffix.size() > entry.size()) return 0;
    const std::string_view rest = entry.substr(from, entry.size() - from - kSuffix.size());
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return 0;
    const std::string_view pid = rest.substr(0, dash);
    if (!allDigits(pid) || !allDigits(rest.substr(dash + 1)) || pid.size() > 9) return 0;
    pid_t owner = 0;
    for (char c : pid) owner = owner * 10 + (c - '0');
    return owner;
}

// Temporary files in a folder whose process has ended are what a killed or crashed write left, for
// this destination or any other; files of running processes are theirs to finish.
void removeStaleTemporariesIn(int folder) {
    const int listing = ::dup(folder);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = temporaryOwner(entry->d_name);
        if (owner <= 0) continue;
        if (owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH)
            ::unlinkat(folder, entry->d_name, 0); // removes a link itself, never its target
    }
    ::closedir(dir);
}

} // namespace

SafeFile::SafeFile(std::filesystem::path destination) : destination_(std::move(destination)) {
    name_ = destination_.filename().native();
    if (name_.empty() || name_ == "." || name_ == "..")
        fail(germanReason(std::make_error_code(std::errc::is_a_directory)), 0);
    std::filesystem::path folder = destination_.parent_path();
    if (folder.empty()) folder = ".";
    folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) fail(germanReasonForErrno(errno), errno);

    // Looked at, never opened: opening a pipe for writing would wait for a reader for ever.
    struct stat st {};
    if (::fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!isPlainOrLink(st)) fail(reasonForExisting(st), 0);
    } else if (errno != ENOENT) {
        fail(germanReasonForErrno(errno), errno);
    }

    removeStaleTemporariesIn(folder_);
    const std::string prefix = temporaryPrefix(name_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryName_ = prefix + std::to_string(::getpid()) + "-" + std::to_string(temporaryCounter++) +
                         std::string(kSuffix);
        file_ = ::openat(folder_, temporaryName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         0666);
        if (file_ >= 0) return;
        if (errno != EEXIST) break;
    }
    const int error = errno;
    temporaryName_.clear();
    fail(germanReasonForErrno(error), error);
}

SafeFile::~SafeFile() {
    if (!committed_) discard();
    if (folder_ >= 0) ::close(folder_);
}

void SafeFile::fail(const std::string& reason, int error) {
    discard();
    if (folder_ >= 0) ::close(folder_);
    folder_ = -1;
    throw FileWriteError(reason, error ? std::error_code(error, std::generic_category()) : std::error_code());
}

void SafeFile::write(std::string_view bytes) {
    if (file_ < 0) fail(germanReasonForErrno(EBADF), EBADF);
    while (!bytes.empty()) {
        const ssize_t n = ::write(file_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(germanReasonForErrno(errno), errno);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void SafeFile::commit() {
    if (file_ < 0) fail(germanReasonForErrno(EBADF), EBADF);
    // On disk before it takes the name: after a crash the name holds the old file or the new one.
    if (::fsync(file_) != 0) fail(germanReasonForErrno(errno), errno);
    const int file = file_;
    file_ = -1;
    if (::close(file) != 0) fail(germanReasonForErrno(errno), errno);
    // A rename replaces a link or a file at the name and never opens what is there; a folder that
    // appeared in the meantime makes it fail.
    if (::renameat(folder_, temporaryName_.c_str(), folder_, name_.c_str()) != 0)
        fail(germanReasonForErrno(errno), errno);
    committed_ = true;
    ::close(folder_);
    folder_ = -1;
}

void SafeFile::discard() noexcept {
    if (file_ >= 0) ::close(file_);
    file_ = -1;
    if (folder_ >= 0 && !temporaryName_.empty() && !committed_)
        ::unlinkat(folder_, temporaryName_.c_str(), 0);
    temporaryName_.clear();
}

void writeFileSafely(const std::filesystem::path& destination, std::string_view bytes) {
    SafeFile file(destination);
    file.write(bytes);
    file.commit();
}

} // namespace kelvaron
