/*
 * Exercises an on-disk cache that keeps one file per key, named by a hash of the key. Most tests
 * work in a temporary directory of their own and compare what store and lookup report with the
 * files really present. Entries are damaged, swapped, blocked or deleted behind the cache's back,
 * and a lookup must then miss rather than return wrong bytes. The later tests share a directory
 * between threads and check which leftover temporary files a new instance removes.
 */
#include "net/image_cache.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

using namespace plugin::net;
using plugin::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Shared by most tests and const, so the threads of the concurrent tests can read it without
// locking.
const std::string key = "https://icons.example/common/a.png";

// Since 37 is odd, i * 37 modulo 256 runs through all 256 byte values before repeating, so the
// 1000 bytes include zeros, line ends and values above 127. For example, i = 7 gives 259, stored
// as 3. Text-mode or zero-terminated handling would alter such data.
std::string binary_bytes() {
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>(i * 37));
    return bytes;
}

// Works on its own copy. Flipping the lowest bit changes the byte whatever its value, and an
// offset past the end leaves the string as it was.
std::string flip_byte(std::string bytes, std::size_t at) {
    if (at < bytes.size()) bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
}

// Binary mode keeps line ends untranslated. A file that cannot be opened reads as an empty string.
std::string read_file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream closes on return, so the bytes are in the file before the caller's next lookup. The
// parent directory must already exist.
void write_file_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Lists one level, subdirectories included, in no fixed order, so callers compare either the count
// or a list of one. It throws if the directory does not exist.
std::vector<fs::path> files_in(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    return files;
}

TEST(ImageCache, MissesBeforeAStoreAndReturnsTheStoredBytesAfter) {
    TempDir dir;
    ImageCache cache(dir / "cache");
    EXPECT_EQ(cache.lookup(key), std::nullopt);
    EXPECT_FALSE(fs::exists(dir / "cache")) << "a lookup creates nothing";

    ASSERT_TRUE(cache.store(key, binary_bytes()));
    EXPECT_EQ(cache.lookup(key), binary_bytes());
    EXPECT_EQ(cache.lookup(key + "?v=2"), std::nullopt);
    EXPECT_EQ(cache.lookup(""), std::nullopt);
}

TEST(ImageCache, NamesEntriesByTheHexSha256OfTheKey) {
    TempDir dir;
    ImageCache cache(dir / "cache");
    // SHA-256 of "abc".
    EXPECT_EQ(cache.entry_path("abc"),
              dir / "cache" / "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    ASSERT_TRUE(cache.store("abc", "x"));
    // Comparing the whole list checks both the name and that the store left no second file.
    EXPECT_EQ(files_in(dir / "cache"), std::vector<fs::path>{cache.entry_path("abc")});
}

TEST(ImageCache, StoresAndReturnsAnEmptyByteString) {
    TempDir dir;
    ImageCache cache(dir / "cache");
    ASSERT_TRUE(cache.store(key, ""));
    // An optional holding an empty string differs from nullopt, so this tells a stored empty value
    // from a miss.
    EXPECT_EQ(cache.lookup(key), std::string());
}

TEST(ImageCache, AStoreReplacesTheWholeEntry) {
    TempDir dir;
    ImageCache cache(dir / "cache");
    // The first value is far longer than the second, so overwriting in place without shortening
    // the file would leave 4995 old bytes behind.
    ASSERT_TRUE(cache.store(key, std::string(5000, 'a')));
    ASSERT_TRUE(cache.store(key, "short"));
    EXPECT_EQ(cache.lookup(key), "short");
    EXPECT_EQ(files_in(dir / "cache").size(), 1u);
}

TEST(ImageCache, SurvivesANewInstanceOnTheSameDirectory) {
    TempDir dir;
    // This instance is gone at the end of the statement, so the later one can find the entry only
    // through the directory.
    ASSERT_TRUE(ImageCache(dir / "cache").store(key, binary_bytes()));
    const ImageCache later(dir / "cache");
    EXPECT_EQ(later.lookup(key), binary_bytes());
}

TEST(ImageCache, ADamagedTruncatedOrForeignEntryIsAMiss) {
    struct Case {
        const char* name;
        // Receives the bytes of the whole entry file, header included, and returns what is written
        // back in its place.
        std::function<std::string(std::string)> damage;
    };
    // Offsets count from the start of the file. The key is 34 bytes long, so 48 + 3 = 51 falls
    // inside it, while 30 falls in the header's digest. Cutting to 12 bytes leaves less than a
    // header, and the raw image has no header at all. The huge length sets bytes 8 to 15 to 0xff,
    // a value that must not be used as a size before it is checked.
    const Case cases[] = {
        {"a body byte flipped", [](std::string e) { return flip_byte(e, e.size() - 10); }},
        // The header is 48 bytes (magic, two lengths, digest); the key follows it.
        {"a key byte flipped", [](std::string e) { return flip_byte(e, 48 + 3); }},
        {"a digest byte flipped", [](std::string e) { return flip_byte(e, 30); }},
        {"the magic changed", [](std::string e) { return flip_byte(e, 0); }},
        {"truncated by one byte", [](std::string e) { return e.substr(0, e.size() - 1); }},
        {"truncated to half", [](std::string e) { return e.substr(0, e.size() / 2); }},
        {"truncated inside the header", [](std::string e) { return e.substr(0, 12); }},
        {"emptied", [](std::string) { return std::string(); }},
        {"one byte appended", [](std::string e) { return e + "x"; }},
        {"the raw image only", [](std::string) { return binary_bytes(); }},
        {"a huge key length", [](std::string e) { return e.replace(8, 8, 8, '\xff'); }},
    };
    for (const auto& c : cases) {
        // A fresh directory for each case keeps one kind of damage from reaching the next.
        TempDir dir;
        ImageCache cache(dir / "cache");
        ASSERT_TRUE(cache.store(key, binary_bytes()));
        const auto path = cache.entry_path(key);
        // The argument is evaluated first, so the entry is read in full before write_file_bytes
        // truncates the same file.
        write_file_bytes(path, c.damage(read_file_bytes(path)));
        EXPECT_EQ(cache.lookup(key), std::nullopt) << c.name;
        // A store repairs it.
        ASSERT_TRUE(cache.store(key, binary_bytes()));
        EXPECT_EQ(cache.lookup(key), binary_bytes()) << c.name;
    }
}

TEST(ImageCache, TheEntryOfAnotherKeyUnderThisKeysNameIsAMiss) {
    TempDir dir;
    ImageCache cache(dir / "cache");
    const std::string other = "https://icons.example/other.png";
    ASSERT_TRUE(cache.store(other, "other bytes"));
    // The copy is a complete, undamaged entry, so only the key stored inside shows that it belongs
    // elsewhere. The store above has already made the directory that copy_file needs.
    fs::copy_file(cache.entry_path(other), cache.entry_path(key));
    EXPECT_EQ(cache.lookup(key), std::nullopt);
    EXPECT_EQ(cache.lookup(other), "other bytes");
}

TEST(ImageCache, ADirectoryWhereAnEntryShouldBeIsAMissAndAFailedStore) {
    TempDir dir;
    ImageCache cache(dir / "cache");
    // Puts a directory at the entry's own path. The child keeps it from being empty, so a plain
    // remove could not clear the way for a store either.
    fs::create_directories(cache.entry_path(key) / "inside");
    EXPECT_EQ(cache.lookup(key), std::nullopt);
    EXPECT_FALSE(cache.store(key, "bytes"));
    EXPECT_EQ(cache.lookup(key), std::nullopt);
    // The one item counted is the blocking directory itself.
    EXPECT_EQ(files_in(dir / "cache").size(), 1u) << "no temporary file is left behind";
}

TEST(ImageCache, DeletingTheDirectoryLosesTheEntriesAndTheNextStoreRecreatesIt) {
    TempDir dir;
    ImageCache cache(dir / "cache");
    ASSERT_TRUE(cache.store(key, "first"));
    // The same instance stays in use, so it must not rely on the directory it made earlier still
    // being there.
    fs::remove_all(dir / "cache");
    EXPECT_EQ(cache.lookup(key), std::nullopt);
    ASSERT_TRUE(cache.store(key, "second"));
    EXPECT_EQ(cache.lookup(key), "second");
}

TEST(ImageCache, AStoreFailsWhenTheDirectoryCannotBeMade) {
    TempDir dir;
    // A regular file occupies the path, so no directory can be created under that name.
    write_file_bytes(dir / "cache", "a file, not a directory");
    ImageCache cache(dir / "cache");
    EXPECT_FALSE(cache.store(key, "bytes"));
    EXPECT_EQ(cache.lookup(key), std::nullopt);
}

// Four writers replace the same entry 50 times each while two readers look it up. Each value is a
// run of a single letter with its own length, from 40000 times 'a' to 43000 times 'd', so a
// cut-off or blended result matches none of the allowed values.
TEST(ImageCache, ConcurrentStoresOfOneKeyLeaveOneWholeEntryAndLookupsSeeNoMixture) {
    TempDir dir;
    constexpr int writers = 4;
    constexpr int rounds = 50;
    std::vector<std::string> values;
    for (int w = 0; w < writers; ++w) {
        // Different sizes and contents, large enough that a torn write would show.
        values.push_back(
            std::string(static_cast<std::size_t>(40000 + 1000 * w), static_cast<char>('a' + w)));
    }
    const std::set<std::string> allowed(values.begin(), values.end());

    std::atomic<int> writers_left{writers};
    std::atomic<int> failed_stores{0};
    std::atomic<int> mixtures{0};
    std::atomic<int> hits{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        // The writer's number is captured by value because the loop goes on changing w while the
        // thread runs. The rest is shared by reference and outlives the threads, which are joined
        // below.
        threads.emplace_back([&, w] {
            // Each thread its own instance, as separate processes would have.
            const ImageCache cache(dir / "cache");
            for (int r = 0; r < rounds; ++r) {
                if (!cache.store(key, values[static_cast<std::size_t>(w)])) ++failed_stores;
            }
            // Counted down only after the last round, so the readers keep looking for as long as
            // any writer is storing.
            --writers_left;
        });
    }
    for (int reader = 0; reader < 2; ++reader) {
        threads.emplace_back([&] {
            const ImageCache cache(dir / "cache");
            // Bounded by the writers' fixed number of rounds.
            while (writers_left.load() > 0) {
                // A miss is not an error here, because a reader may look before the first store
                // has landed.
                if (auto got = cache.lookup(key)) {
                    ++hits;
                    if (!allowed.contains(*got)) ++mixtures;
                }
            }
        });
    }
    // Joining comes before the checks, so the counters and the directory listing are final.
    for (auto& t : threads) t.join();

    EXPECT_EQ(failed_stores.load(), 0);
    EXPECT_EQ(mixtures.load(), 0);
    const ImageCache cache(dir / "cache");
    const auto final_value = cache.lookup(key);
    ASSERT_TRUE(final_value);
    EXPECT_TRUE(allowed.contains(*final_value));
    EXPECT_EQ(files_in(dir / "cache"), std::vector<fs::path>{cache.entry_path(key)})
        << "one entry and no temporary files";
}

TEST(ImageCache, ConcurrentStoresOfManyKeysAllLand) {
    TempDir dir;
    constexpr int threads_count = 4;
    constexpr int keys_each = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < threads_count; ++t) {
        threads.emplace_back([&, t] {
            const ImageCache cache(dir / "cache");
            for (int k = 0; k < keys_each; ++k) {
                // The two numbers make 4 * 25 = 100 distinct keys. Each key is also its own value,
                // so bytes returned for the wrong key would show.
                const auto name =
                    "https://icons.example/" + std::to_string(t) + "/" + std::to_string(k) + ".png";
                EXPECT_TRUE(cache.store(name, name));
            }
        });
    }
    for (auto& t : threads) t.join();
    const ImageCache cache(dir / "cache");
    for (int t = 0; t < threads_count; ++t) {
        for (int k = 0; k < keys_each; ++k) {
            const auto name =
                "https://icons.example/" + std::to_string(t) + "/" + std::to_string(k) + ".png";
            EXPECT_EQ(cache.lookup(name), name);
        }
    }
    EXPECT_EQ(files_in(dir / "cache").size(), static_cast<std::size_t>(threads_count * keys_each));
}

TEST(ImageCache, TheFirstUseRemovesTemporaryFilesLeftBehindOverAMinuteAgo) {
    // A crash between writing an entry aside and renaming it into place leaves the temporary
    // file for good; one that another process is writing right now is recent and stays.
    using namespace std::chrono_literals;
    // Taken once so that all ages count from the same moment. The nearest ages, 30 seconds and 2
    // minutes, lie well to either side of the one-minute limit, which leaves room for a slow run.
    const auto now = fs::file_time_type::clock::now();
    auto file_aged = [now](const fs::path& path, fs::file_time_type::duration age) {
        write_file_bytes(path, "partly written");
        // Set after the write, since writing would make the file recent again.
        fs::last_write_time(path, now - age);
        return path;
    };
    for (const bool first_use_is_a_store : {false, true}) {
        SCOPED_TRACE(first_use_is_a_store ? "store" : "lookup");
        TempDir dir;
        // Creates the directory and a real entry before the aged files are added. Both instances
        // on these lines are temporary, so the one made further down still has its first use ahead
        // of it.
        ASSERT_TRUE(ImageCache(dir / "cache").store(key, "bytes"));
        const fs::path entry = ImageCache(dir / "cache").entry_path(key);
        // The += appends to the file name of a copy of the path, without a separator, so entry
        // itself stays unchanged.
        const fs::path stale[] = {
            file_aged(fs::path(entry) += ".tmp-4242-17-0", 10min),
            file_aged(dir / "cache" / "0123abcd.tmp-1-2-3", 2min),
        };
        // Each of these fails one condition for removal: the first two are too recent, and the
        // last two do not have a temporary file's name, however old notes.txt is.
        const fs::path kept[] = {
            file_aged(fs::path(entry) += ".tmp-4243-18-0", 0s),  // being written
            file_aged(dir / "cache" / "0123abcd.tmp-1-2-4", 30s),
            file_aged(dir / "cache" / "notes.txt", 10min),
            entry,
        };
        // Old and named like a temporary file, but a directory, which the cleanup must leave
        // alone.
        fs::create_directory(dir / "cache" / "folder.tmp-1-2-5");
        fs::last_write_time(dir / "cache" / "folder.tmp-1-2-5", now - 10min);

        ImageCache cache(dir / "cache");
        if (first_use_is_a_store) {
            // A different key is stored, so the first entry must still hold its own bytes at the
            // end.
            ASSERT_TRUE(cache.store(key + "?v=2", "other bytes"));
        } else {
            EXPECT_EQ(cache.lookup(key), "bytes");
        }
        for (const auto& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
        for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
        EXPECT_TRUE(fs::is_directory(dir / "cache" / "folder.tmp-1-2-5"));
        EXPECT_EQ(cache.lookup(key), "bytes");
    }
}

TEST(ImageCache, ByDefaultItIsCacheInTheWorkingDirectory) {
    EXPECT_EQ(ImageCache().directory(), fs::path("cache"));
}

}  // namespace
