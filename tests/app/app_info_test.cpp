// The information file: text values only, anything else reads as missing.
#include "app/app_info.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

using namespace kelvaron;

namespace {
std::filesystem::path writeInfo(const std::string& name, const std::string& text) {
    auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path) << text;
    return path;
}
} // namespace

TEST(AppInfo, ReadsTextValuesOnly) {
    auto file = writeInfo("kelvaron_info_test.json",
                          R"({"CFBundleName": "Kelvaron", "CFBundleVersion": 7, "List": ["a"]})");
    EXPECT_EQ(AppInfo::info("CFBundleName", file), "Kelvaron");
    EXPECT_EQ(AppInfo::info("CFBundleVersion", file), std::nullopt); // a number is not a text
    EXPECT_EQ(AppInfo::info("List", file), std::nullopt);
    EXPECT_EQ(AppInfo::info("KVVersionLabel", file), std::nullopt);
    std::filesystem::remove(file);
}

TEST(AppInfo, MissingOrBrokenFileGivesNone) {
    EXPECT_EQ(AppInfo::info("CFBundleName", "/nonexistent/Info.json"), std::nullopt);
    auto broken = writeInfo("kelvaron_info_broken.json", "{ not json");
    EXPECT_EQ(AppInfo::info("CFBundleName", broken), std::nullopt);
    std::filesystem::remove(broken);
}

TEST(AppInfo, TheBuildWritesTheFileBesideThePrograms) {
    // Test programs live in bin/ beside the program, so they see the same resource folder.
    EXPECT_EQ(AppInfo::info("CFBundleName"), "Kelvaron");
    EXPECT_TRUE(AppInfo::info("KVVersionLabel").has_value());
}
