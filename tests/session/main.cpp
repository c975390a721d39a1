// Entry of the end-to-end session test: plain GoogleTest; the test starts its own X server and the
// real program as child processes.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
