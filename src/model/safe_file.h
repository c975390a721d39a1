// SafeFile: the one way the program writes a file. The bytes go to a new temporary file beside the
// destination, which takes the destination's name only once it is complete and on disk: a link
// planted at the name is replaced, never followed; a pipe or device there is refused without being
// opened; a good file there stays until its replacement is complete; no incomplete file is ever
// left under the name, and the temporary files that killed runs left are removed by the next write
// into the same folder.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace kelvaron {

// A file that could not be written; what() is the German reason ("kein Speicherplatz frei", "am Ziel
// liegt ein Ordner", …) for the caller to put into its own message.
class FileWriteError : public std::runtime_error {
public:
    explicit FileWriteError(const std::string& reason, std::error_code code = {})
        : std::runtime_error(reason), code_(code) {}
    // The system's error behind the reason; empty for a refusal of the writer's own.
    std::error_code code() const { return code_; }

private:
    std::error_code code_;
};

// One file being written. Not thread-safe; different files may be written on different threads.
class SafeFile {
public:
    // Checks the destination without opening it (a folder, pipe, device or socket there is refused),
    // removes temporary files that earlier, ended runs left in its folder and creates the new temporary
    // file. Throws FileWriteError; nothing is left behind then.
    explicit SafeFile(std::filesystem::path destination);
    // Removes the temporary file unless it was committed: the destination stays as it was.
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    const std::filesystem::path& destination() const { return destination_; }
    // The temporary file, open for writing and seeking; -1 once committed or discarded.
    int descriptor() const { return file_; }

    // Appends bytes at the file's current position. Throws FileWriteError (and discards the file).
    void write(std::string_view bytes);
    // Flushes the file to disk and renames it over the destination. Throws FileWriteError (and
    // discards the file, leaving the destination as it was).
    void commit();
    // Closes and removes the temporary file; the destination stays as it was. Errors are ignored.
    void discard() noexcept;

private:
    [[noreturn]] void fail(const std::string& reason, int error);

    std::filesystem::path destination_;
    std::string name_;          // the destination's name inside its folder
    std::string temporaryName_; // the temporary file's name inside the same folder
    int folder_ = -1;           // the destination's folder, opened once so every step acts on it
    int file_ = -1;
    bool committed_ = false;
};

// Writes `bytes` to `destination` through a SafeFile. Throws FileWriteError.
void writeFileSafely(const std::filesystem::path& destination, std::string_view bytes);

} // namespace kelvaron
