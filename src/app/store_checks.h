// StoreChecks: looks at the names of a settings store without opening anything that is not a plain
// file, so that a folder, pipe, device or socket there can neither hang the program (opening a pipe
// waits for a writer, a folder at the lock makes every lock attempt fail for ever) nor be replaced.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kelvaron::StoreChecks {

// A store that cannot be used, with the name at fault and the German reason, as the messages show it:
// "<path> (<reason>)".
struct Refusal {
    std::filesystem::path path;
    std::string reason;

    std::string text() const;
};

// Why the store file cannot be read, or none when it can or does not exist. A link is followed; its
// target must be a regular file this user may read. A regular file is opened (never blocking) and
// closed again to find out; anything else is only looked at.
std::optional<Refusal> unreadable(const std::filesystem::path& store);

// Why the store cannot be written now, or none. Besides a store that cannot be read (writing it would
// replace what could not be read), its lock name must be free or hold a regular file (not a link).
// The lock's owner and the folder's permissions are left to the writer, which finds them out itself.
std::optional<Refusal> unwritable(const std::filesystem::path& store);

// The lock file QSettings puts beside a store.
std::filesystem::path lockPath(const std::filesystem::path& store);

// An empty regular lock file that stays empty and unchanged for a moment belongs to a writer killed
// between creating and filling it; it is removed. Waits about 50 ms when there is such a file.
void removeDeadEmptyLock(const std::filesystem::path& store);

} // namespace kelvaron::StoreChecks
