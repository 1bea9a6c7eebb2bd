/*
 * Checks read_file() against bytes written to disk, its exit and message when a file cannot be
 * read, and the accessors that hand out the shipped images. The image paths are relative, so the
 * tests must run from the folder that holds "images".
 */
#include "files/plugin_files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "files/read_file.hpp"

namespace {

using namespace plugin::files;
using ::testing::ExitedWithCode;

class ReadFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("vorn_read_file_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(ReadFile, ReturnsEveryByteOfABinaryFile) {
    std::string bytes;
    // 7 and 256 share no factor, so all 256 byte values occur, newlines and zeros included; 70000
    // bytes is also more than 64 KiB.
    for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>(i * 7 % 256));
    bytes[10] = '\0';
    const auto path = dir_ / "binary";
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_EQ(read_file(path.string()), bytes);

    std::ofstream(dir_ / "empty", std::ios::binary).flush();
    EXPECT_EQ(read_file((dir_ / "empty").string()), "");
}

TEST_F(ReadFile, StopsTheProcessOnABrokenInstallation) {
    // EXPECT_EXIT runs the call in a child process, so its exit does not end the tests, and
    // matches the pattern against the child's standard error.
    EXPECT_EXIT(read_file((dir_ / "missing.png").string()), ExitedWithCode(1),
                "^no file found: No such file or directory");
    // A directory opens but cannot be read.
    EXPECT_EXIT(read_file(dir_.string()), ExitedWithCode(1), "^buffer overflow: Is a directory");
}

TEST(PluginFiles, HoldTheShippedFilesReadOnceForEveryCaller) {
    // Addresses are kept, not copies, so that the check at the end can prove every caller gets the
    // same string.
    const std::string* first[4] = {&EXOTIC_FRAME_PNG(), &LEGENDARY_FRAME_PNG(),
                                   &EQUIPPED_MARK_PNG(), &SHADOW_PNG()};
    EXPECT_EQ(*first[0], read_file("./images/item/exotic.png"));
    EXPECT_EQ(*first[1], read_file("./images/item/legendary.png"));
    EXPECT_EQ(*first[2], read_file("./images/item/equipped-mark.png"));
    EXPECT_EQ(*first[3], read_file("./images/shadow.png"));

    std::vector<std::thread> threads;
    // Sized beforehand, so each thread writes its own element and no lock is needed.
    std::vector<const std::string*> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &EXOTIC_FRAME_PNG(); });
    for (auto& t : threads) t.join();
    for (const auto* s : seen) EXPECT_EQ(s, first[0]);
}

}  // namespace
