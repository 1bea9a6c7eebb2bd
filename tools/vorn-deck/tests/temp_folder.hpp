/*
 * Gives tests a scratch folder tied to an object's lifetime, and helpers that write and read whole
 * files byte for byte.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "random_id.hpp"

namespace vorn_deck::test {

// A fresh folder under the system's temporary directory, removed with everything in it.
class TempFolder {
public:
    // The random suffix keeps tests running at the same time apart.
    TempFolder()
        : path_(std::filesystem::temp_directory_path() / ("vorn-deck-test-" + random_hex(8))) {
        std::filesystem::create_directories(path_);
    }
    // The error_code overload does not throw on a failed removal; an exception leaving a
    // destructor would end the program.
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The temporary stream closes at the end of the statement, so the content is written out before a
// caller runs or reads the file.
inline void write_file(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// A file that cannot be opened reads as an empty string.
inline std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace vorn_deck::test
