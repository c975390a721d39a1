// What a file's destination may hold when a writer comes to it, as one table for the safe writer
// and for each batch mode: a link to a victim file, a pipe, a folder, a good file, a full disk and a
// read-only one. The disks are small tmpfs mounts of the test's own (root only; skipped otherwise).
#pragma once

#include "support/scratch_disk.h"
#include "support/test_fonts.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kelvaron::testing {

struct Destination {
    std::string name;
    // Prepares the destination `file` inside the empty folder `folder`; what it returns lives until
    // the checks are done. Returns null when the case cannot be set up here (then it is skipped).
    std::function<std::shared_ptr<void>(const std::filesystem::path& folder,
                                        const std::filesystem::path& file)>
        plant;
    // Whether the file ends up holding the new contents; otherwise the writer names this reason.
    bool written = true;
    std::string reason;
    // What must hold afterwards besides, in any case.
    std::function<void(const std::filesystem::path& folder, const std::filesystem::path& file)> check;
};

inline const std::string kOldContents = "the good old file";

inline std::vector<Destination> destinationCases() {
    auto keep = [] { return std::make_shared<int>(0); };
    auto victimOf = [](const std::filesystem::path& folder) {
        return folder.parent_path() / (folder.filename().string() + "-victim");
    };
    return {
        {"nothing there", [=](const auto&, const auto&) { return keep(); }, true, "",
         [](const auto&, const auto&) {}},
        {"a link to a victim file",
         [=](const auto& folder, const auto& file) {
             writeFile(victimOf(folder), "victim");
             std::filesystem::create_symlink(victimOf(folder), file);
             return keep();
         },
         true, "",
         [=](const auto& folder, const auto& file) {
             EXPECT_EQ(readFile(victimOf(folder)), "victim");
             EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
         }},
        {"a pipe",
         [=](const auto&, const auto& file) {
             EXPECT_EQ(::mkfifo(file.c_str(), 0644), 0);
             return keep();
         },
         false, "am Ziel liegt eine Gerätedatei oder Pipe, keine gewöhnliche Datei",
         [](const auto&, const auto& file) {
             EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(file)));
         }},
        {"a folder",
         [=](const auto&, const auto& file) {
             writeFile(file / "inside", "kept");
             return keep();
         },
         false, "am Ziel liegt ein Ordner",
         [](const auto&, const auto& file) { EXPECT_EQ(readFile(file / "inside"), "kept"); }},
        {"a good file",
         [=](const auto&, const auto& file) {
             writeFile(file, kOldContents);
             return keep();
         },
         true, "", [](const auto&, const auto&) {}},
        {"a good file on a full disk",
         [=](const auto& folder, const auto& file) -> std::shared_ptr<void> {
             auto disk = std::make_shared<TmpfsMount>(folder, "size=256k");
             if (!disk->mounted()) return nullptr;
             writeFile(file, kOldContents);
             fillUp(folder);
             return disk;
         },
         false, "kein Speicherplatz frei",
         [](const auto&, const auto& file) { EXPECT_EQ(readFile(file), kOldContents); }},
        {"a read-only disk",
         [=](const auto& folder, const auto&) -> std::shared_ptr<void> {
             auto disk = std::make_shared<TmpfsMount>(folder, "size=256k,ro");
             if (!disk->mounted()) return nullptr;
             return disk;
         },
         false, "schreibgeschützter Datenträger",
         [](const auto&, const auto& file) { EXPECT_FALSE(std::filesystem::exists(file)); }},
    };
}

} // namespace kelvaron::testing
