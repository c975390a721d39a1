// Whether the program finds a display before it makes its window.
#include "ui/display_check.h"

#include <gtest/gtest.h>

namespace kelvaron {
namespace {

TEST(DisplayCheck, AnyOfTheThreeVariablesWithAValueIsADisplay) {
    struct Case {
        DisplayCheck::Environment environment;
        bool expected;
    };
    const Case cases[] = {
        {{nullptr, nullptr, nullptr}, false},    {{"", "", ""}, false}, // set but empty names nothing
        {{":0", nullptr, nullptr}, true},        {{nullptr, "wayland-0", nullptr}, true},
        {{nullptr, nullptr, "offscreen"}, true}, {{"", nullptr, "xcb"}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(DisplayCheck::hasDisplay(c.environment), c.expected);
}

TEST(DisplayCheck, TheMessageNamesTheBatchModesOnOneLine) {
    const std::string_view m = DisplayCheck::kNoDisplayMessage;
    for (std::string_view flag : {"--selftest", "--icon", "--dmg-background"})
        EXPECT_NE(m.find(flag), std::string_view::npos) << flag;
    EXPECT_EQ(m.find('\n'), m.size() - 1);
}

} // namespace
} // namespace kelvaron
