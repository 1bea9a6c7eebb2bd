/*
 * Fills logs in temporary folders and reads the files back from disk. Most lines carry a number,
 * which number_of() recovers only from a whole line and numbers_in() collects from the oldest file
 * to file(0), the newest; a lost, torn or misplaced line then shows as a failed check or a gap.
 * The last test goes through write_line() instead, after copy_lines_to() has attached a log for
 * the whole process, and detaches it again.
 */
#include "files/log_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files/write_line.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using plugin::files::LogLimits;
using plugin::files::RotatingLog;
using plugin::test::TempDir;

namespace {

// getline also returns a last piece that has no newline, so this alone cannot tell whether a file
// ends inside a line; numbers_in() checks that separately.
std::vector<std::string> lines_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A set, because directory iteration has no fixed order.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The number of a whole line "<UTC time> line <n> <padding>" ("2026-01-31T23:59:58.123Z line
// 12 xxx"); nothing for any other line.
std::optional<int> number_of(const std::string& line) {
    // 'd' matches any digit and every other character only itself. The shape is 30 characters
    // long, so the number starts at index 30.
    const std::string_view shape = "dddd-dd-ddTdd:dd:dd.dddZ line ";
    // A line of just this length has no number; the test also keeps line[i] within bounds below.
    if (line.size() <= shape.size()) return std::nullopt;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // The cast matters: isdigit is undefined for a negative char.
        const bool ok = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0
                                        : line[i] == shape[i];
        if (!ok) return std::nullopt;
    }
    std::size_t end = shape.size();
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
    if (end == shape.size() || end == line.size() || line[end] != ' ') return std::nullopt;
    // Padding may be empty: when the space is the last character the search starts at the end and
    // finds nothing.
    if (line.find_first_not_of('x', end + 1) != std::string::npos) return std::nullopt;
    return std::stoi(line.substr(shape.size(), end - shape.size()));
}

// Reads the numbers of every line of the log's files, oldest file first; fails on a line that is
// not whole, on a file that ends inside a line, and on a file over the limit.
std::vector<int> numbers_in(const RotatingLog& log, const LogLimits& limits) {
    std::vector<int> numbers;
    // A higher index is an older file: with 3 files the order is file(2), file(1), file(0).
    for (int n = limits.files - 1; n >= 0; --n) {
        const fs::path file = log.file(n);
        // Older files exist only once the log has rotated often enough.
        if (!fs::exists(file)) continue;
        EXPECT_LE(fs::file_size(file), limits.file_bytes) << file;
        std::ifstream in(file, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        EXPECT_TRUE(text.empty() || text.back() == '\n') << file;
        for (const auto& line : lines_of(file)) {
            const auto number = number_of(line);
            // Expectations rather than assertions, since a fatal assertion cannot be used in a
            // function that returns a value.
            EXPECT_TRUE(number) << line;
            if (number) numbers.push_back(*number);
        }
    }
    return numbers;
}

TEST(RotatingLog, KeepsTheNewestWholeLinesInABoundedSetOfFiles) {
    TempDir dir;
    const LogLimits limits{1000, 3};
    RotatingLog log(dir / "logs", limits);
    ASSERT_TRUE(log.ready());
    for (int i = 0; i < 400; ++i) {
        log.append("line " + std::to_string(i) + " " +
                   std::string(static_cast<size_t>(i % 50), 'x'));
    }
    EXPECT_EQ(names_in(dir / "logs"),
              (std::set<std::string>{"plugin.log", "plugin.1.log", "plugin.2.log"}));
    const std::vector<int> numbers = numbers_in(log, limits);
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back(), 399);
    EXPECT_GT(numbers.front(), 0);  // the oldest lines were dropped
    // Steps of exactly one, across file borders too, mean that rotation neither lost, repeated nor
    // swapped a line.
    for (std::size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1);
    // Rotation happens only when a line would not fit: the older files are nearly full.
    EXPECT_GT(fs::file_size(log.file(1)), limits.file_bytes - 100);
    // The longest line has 30 + 3 + 1 + 49 characters and a newline, 84 bytes, so a file left
    // because the next line did not fit holds more than 1000 - 84 = 916 bytes.
    EXPECT_GT(fs::file_size(log.file(2)), limits.file_bytes - 100);
}

TEST(RotatingLog, LinesFromManyThreadsStayWholeWhileItRotates) {
    TempDir dir;
    const LogLimits limits{4000, 3};
    RotatingLog log(dir.path(), limits);
    ASSERT_TRUE(log.ready());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 300; ++i) {
                // Each thread has its own range, thread 2 for example 2000 to 2299, so no number
                // is written twice.
                log.append("line " + std::to_string(t * 1000 + i) + " " +
                           std::string(static_cast<size_t>(i % 30), 'x'));
            }
        });
    }
    for (auto& t : threads) t.join();
    const std::vector<int> numbers = numbers_in(log, limits);
    // A set smaller than the list would mean a repeated line. Order is not checked, as the threads
    // may interleave freely.
    EXPECT_EQ(std::set<int>(numbers.begin(), numbers.end()).size(), numbers.size());
    EXPECT_FALSE(fs::exists(dir / "plugin.3.log"));
}

TEST(RotatingLog, ALineLongerThanAFileIsCutToFitOne) {
    TempDir dir;
    RotatingLog log(dir.path(), {200, 2});
    // Over 1000 bytes against a limit of 200. The cut line leaves no room for the next one, which
    // therefore moves it to file(1).
    log.append("line 1 " + std::string(1000, 'x'));
    log.append("line 2 x");
    EXPECT_LE(fs::file_size(log.file(1)), 200u);
    const auto older = lines_of(log.file(1));
    ASSERT_EQ(older.size(), 1u);
    // The cut comes out of the padding: time and number are still whole.
    EXPECT_TRUE(number_of(older[0])) << older[0];
    EXPECT_EQ(lines_of(log.file(0)).size(), 1u);
}

TEST(RotatingLog, AFolderThatCannotBeMadeIsNotReadyAndLosesLinesQuietly) {
    TempDir dir;
    std::ofstream(dir / "file") << "a file, not a folder";
    // The parent of "logs" is a plain file, so the folder cannot be created.
    RotatingLog log(dir / "file" / "logs");
    EXPECT_FALSE(log.ready());
    log.append("line 1");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"file"});
}

TEST(RotatingLog, WriteLineCopiesStandardOutputAndErrorLinesOnce) {
    TempDir dir;
    auto log = std::make_shared<RotatingLog>(dir.path());
    ASSERT_TRUE(log->ready());
    plugin::files::copy_lines_to(log);
    // Creates the file, since open() below is called without O_CREAT.
    std::ofstream(dir / "other");
    const int other = ::open((dir / "other").c_str(), O_WRONLY);
    ASSERT_GE(other, 0);
    plugin::files::write_line(other, "line 1 to another file");
    plugin::files::write_line(STDERR_FILENO, "line 2 on standard error");
    plugin::files::write_line(STDOUT_FILENO, "line 3 on standard output");
    ::close(other);
    // Detaches the log, which would otherwise go on receiving lines from later tests. The test's
    // own pointer keeps it alive for the reading below.
    plugin::files::copy_lines_to(nullptr);
    plugin::files::write_line(STDERR_FILENO, "line 4 after the log was let go");

    const auto lines = lines_of(log->file(0));
    // Two lines and no more: the one for another descriptor and the one after the detaching are
    // absent, and neither stream was copied twice.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Z line 2 on standard error"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("Z line 3 on standard output"), std::string::npos) << lines[1];
}

}  // namespace
