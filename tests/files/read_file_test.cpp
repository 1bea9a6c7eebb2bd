/*
 * Writes scratch files and checks that read_file returns their exact bytes, and that it ends the
 * process with status 1 when reading fails.
 */
#include "files/read_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace plugin::files;
using ::testing::ExitedWithCode;

class ReadFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("vorn_read_file_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(ReadFile, ReturnsEveryByteOfABinaryFile) {
    std::string bytes;
    // 7 is odd, so the pattern passes through all 256 byte values, zero and line ends included,
    // before it repeats.
    for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>(i * 7 % 256));
    bytes[10] = '\0';
    const auto path = dir_ / "binary";
    // The temporary stream closes at the end of this statement, before read_file opens the path.
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_EQ(read_file(path.string()), bytes);

    std::ofstream(dir_ / "empty", std::ios::binary).flush();
    EXPECT_EQ(read_file((dir_ / "empty").string()), "");
}

TEST_F(ReadFile, StopsTheProcessOnABrokenInstallation) {
    // EXPECT_EXIT runs the call in a child process, so the test program outlives the exit.
    EXPECT_EXIT(read_file((dir_ / "missing.png").string()), ExitedWithCode(1),
                "^no file found: No such file or directory");
    // A directory opens but cannot be read.
    EXPECT_EXIT(read_file(dir_.string()), ExitedWithCode(1), "^buffer overflow: Is a directory");
}

}  // namespace
