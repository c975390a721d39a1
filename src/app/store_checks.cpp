// Checks of a settings store's file names by stat alone (and a non-blocking open of a regular file).
#include "app/store_checks.h"

#include "model/german_reason.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kelvaron::StoreChecks {

namespace {

// What lies at a name where a plain file belongs.
std::string kindReason(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "dort liegt ein Ordner statt einer Datei";
    if (S_ISFIFO(st.st_mode)) return "dort liegt eine Pipe statt einer Datei";
    if (S_ISSOCK(st.st_mode)) return "dort liegt ein Socket statt einer Datei";
    if (S_ISLNK(st.st_mode)) return "dort liegt ein symbolischer Link statt einer Datei";
    return "dort liegt eine Gerätedatei statt einer Datei";
}

} // namespace

std::string Refusal::text() const {
    return path.string() + " (" + reason + ")";
}

std::filesystem::path lockPath(const std::filesystem::path& store) {
    return store.string() + ".lock";
}

std::optional<Refusal> unreadable(const std::filesystem::path& store) {
    struct stat st {};
    if (::stat(store.c_str(), &st) != 0) {
        // Nothing there (or a link to nothing): an absent store, as on a first start.
        if (errno == ENOENT) return std::nullopt;
        return Refusal{store, germanReasonForErrno(errno)};
    }
    if (!S_ISREG(st.st_mode)) return Refusal{store, kindReason(st)};
    // O_NONBLOCK: should a pipe take the file's place in the meantime, the open still returns.
    const int fd = ::open(store.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Refusal{store, germanReasonForErrno(errno)};
    struct stat opened {};
    const bool regular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    ::close(fd);
    if (!regular) return Refusal{store, kindReason(opened)};
    return std::nullopt;
}

std::optional<Refusal> unwritable(const std::filesystem::path& store) {
    if (auto refusal = unreadable(store)) return refusal;
    const std::filesystem::path lock = lockPath(store);
    struct stat st {};
    if (::lstat(lock.c_str(), &st) == 0) {
        // QLockFile reads an existing lock to learn its owner: a pipe there (or behind a link) would
        // hang it, and a folder can never be taken over.
        if (!S_ISREG(st.st_mode)) return Refusal{lock, kindReason(st)};
    } else if (errno != ENOENT) {
        return Refusal{lock, germanReasonForErrno(errno)};
    }
    return std::nullopt;
}

// QSettings guards each write with a lock file beside the store, which it creates empty and then
// fills with the writer's process id. A writer killed between the two leaves an empty lock that
// QLockFile cannot attribute to any process, so it waits for its 30 s stale time. A live writer fills
// its lock within microseconds: a lock still empty and unchanged a moment later belongs to a dead one.
void removeDeadEmptyLock(const std::filesystem::path& store) {
    const std::filesystem::path lock = lockPath(store);
    struct stat first {};
    if (::lstat(lock.c_str(), &first) != 0 || !S_ISREG(first.st_mode) || first.st_size != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    struct stat second {};
    if (::lstat(lock.c_str(), &second) != 0 || !S_ISREG(second.st_mode)) return;
    if (second.st_size == 0 && second.st_ino == first.st_ino &&
        second.st_mtim.tv_sec == first.st_mtim.tv_sec && second.st_mtim.tv_nsec == first.st_mtim.tv_nsec)
        ::unlink(lock.c_str());
}

} // namespace kelvaron::StoreChecks
