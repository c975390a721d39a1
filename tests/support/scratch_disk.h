// Scratch file systems for the tests of what writers leave behind: a small tmpfs of the test's own
// (root only), filling it up, a folder that cannot be written, the temporary files a writer left in a
// folder, and what lies at a path.
#pragma once

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kelvaron::testing {

// A tmpfs mounted at a folder for as long as it lives.
class TmpfsMount {
public:
    TmpfsMount(const std::filesystem::path& folder, const std::string& options) : folder_(folder) {
        std::filesystem::create_directories(folder);
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TmpfsMount() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

// Fills the file system of `folder` until no byte more fits.
inline void fillUp(const std::filesystem::path& folder) {
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // The last partial page: byte by byte.
    while (::write(fd, "f", 1) > 0) {
    }
    ::close(fd);
}

// A folder that cannot be written, holding `file` (a name in it) with `contents`, for as long as what
// it returns lives: its permissions for an ordinary user, a tmpfs remounted read-only for root, whom
// permissions do not stop. Null when it cannot be set up.
inline std::shared_ptr<void> readOnlyFolderWith(const std::filesystem::path& file,
                                                const std::string& contents) {
    const std::filesystem::path folder = file.parent_path();
    std::filesystem::remove_all(folder);
    auto write = [&] {
        std::filesystem::create_directories(folder);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << contents;
    };
    if (::geteuid() != 0) {
        write();
        std::filesystem::permissions(folder, std::filesystem::perms(0555));
        return std::shared_ptr<void>(
            nullptr, [folder](void*) { std::filesystem::permissions(folder, std::filesystem::perms(0755)); });
    }
    auto disk = std::make_shared<TmpfsMount>(folder, "size=256k");
    if (!disk->mounted()) return nullptr;
    write();
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return nullptr;
    return disk;
}

// What lies at a path, to tell whether a run left it as it was: its kind, a link's target, the bytes
// of a regular file.
inline std::string describePath(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "absent";
    if (S_ISLNK(st.st_mode)) return "link to " + std::filesystem::read_symlink(path).string();
    if (S_ISDIR(st.st_mode)) return "folder";
    if (S_ISFIFO(st.st_mode)) return "pipe";
    if (!S_ISREG(st.st_mode)) return "other";
    std::ifstream in(path, std::ios::binary);
    return "file " + std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder that a writer left as temporary files.
inline std::vector<std::string> temporaryFiles(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".kelvaron-") != std::string::npos) names.push_back(name);
    }
    return names;
}

} // namespace kelvaron::testing
