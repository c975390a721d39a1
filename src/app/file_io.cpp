// Writing files aside and renaming them into place, and bounded reading of style files.
#include "app/file_io.h"

#include "model/german_reason.h"
#include "model/style_file.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvaron {

namespace {

std::string reason(int error) {
    return germanReasonForErrno(error);
}

// Builds the exception without throwing it, so each caller writes the throw itself. The text names
// only the last path component, not the folder.
std::runtime_error writeError(const std::filesystem::path& to, int error) {
    return std::runtime_error("„" + to.filename().string() +
                              "“ konnte nicht geschrieben werden: " + reason(error) + ".");
}

// Owns one descriptor and closes it on every way out, exceptions included. Copying is deleted
// because two owners would close the same number twice. A negative value from a failed open may be
// held; the destructor skips it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, reporting the error a delayed write may only report here.
    int close() {
        const int result = ::close(fd_);
        // Cleared even when close failed, so the destructor does not close a number that may by
        // then belong to another file.
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

} // namespace

void writeFileAtomically(const std::filesystem::path& to, std::string_view data) {
    struct stat st {};
    // A failing stat is no error here, since the target need not exist yet.
    if (::stat(to.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw writeError(to, EISDIR);

    // The temporary file shares the target's folder because rename cannot cross file systems. For
    // "dir/a.txt" the template is "dir/.a.txt.XXXXXX"; mkostemp overwrites the X's in place, so
    // `aside` then holds the real name.
    std::string aside = (to.parent_path() / ("." + to.filename().string() + ".XXXXXX")).string();
    FileDescriptor fd(::mkostemp(aside.data(), O_CLOEXEC));
    if (fd.get() < 0) throw writeError(to, errno);
    // Takes the error by value, so errno is read before unlink can change it.
    auto fail = [&](int error) {
        ::unlink(aside.c_str());
        return writeError(to, error);
    };
    // mkostemp makes the file readable by the owner only; a style file is an ordinary document.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd.get(), 0666 & ~mask);
    size_t written = 0;
    // A write may accept only part: if 4 of 10 bytes go through, the next round starts at offset
    // 4. Empty data skips the loop and leaves an empty file.
    while (written < data.size()) {
        const ssize_t n = ::write(fd.get(), data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw fail(errno);
        }
        written += size_t(n);
    }
    // Flushed before the rename, so that the final name does not point to contents still missing
    // from the disk after a crash.
    if (::fsync(fd.get()) != 0) throw fail(errno);
    if (fd.close() != 0) throw fail(errno);
    if (::rename(aside.c_str(), to.c_str()) != 0) throw fail(errno);
}

std::string readStyleFile(const std::filesystem::path& from) {
    const std::string fileName = from.filename().string();
    auto readError = [&](int error) {
        return std::runtime_error("„" + fileName + "“ konnte nicht gelesen werden: " + reason(error) + ".");
    };
    auto tooLarge = [&] {
        return std::runtime_error("„" + fileName + "“ ist mit über 1 MB zu groß für eine Kelvaron-Vorlage.");
    };
    // O_NONBLOCK: opening a named pipe must not wait for a writer.
    FileDescriptor fd(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) throw readError(errno);
    struct stat st {};
    // Asks the open descriptor rather than the path, so the checks apply to the very file read
    // below.
    if (::fstat(fd.get(), &st) != 0) throw readError(errno);
    if (S_ISDIR(st.st_mode)) throw readError(EISDIR);
    if (!S_ISREG(st.st_mode)) throw StyleFileError::notAStyle(fileName);
    // Exactly 1048576 bytes still pass; one more is refused before anything is read.
    if (std::size_t(st.st_size) > maxStyleFileBytes) throw tooLarge();

    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw readError(errno);
        }
        if (n == 0) break;
        data.append(buffer, size_t(n));
        // The file may have grown since fstat.
        if (data.size() > maxStyleFileBytes) throw tooLarge();
    }
    return data;
}

} // namespace kelvaron
