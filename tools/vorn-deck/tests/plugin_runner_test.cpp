/*
 * Checks the wait between plugin starts by itself, then the runner with real shell scripts as
 * plugins. The fixture writes a script, runs the runner on its own io_context and records each
 * event; after most events a callback from the test looks at the record and may stop or restart
 * the runner. The assertions read the record after the runner has ended. Short waits of 20 to 80
 * ms keep the restarts quick.
 */
#include "plugin_runner.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "temp_folder.hpp"

namespace vorn_deck {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using test::TempFolder;

TEST(Backoff, DoublesAfterQuickEndsUpToTheLongestAndStartsOverAfterASteadyRun) {
    // In order: the first wait, the longest wait, and the run time from which a run counts as
    // steady.
    const Backoff backoff{500ms, 4000ms, 10'000ms};
    struct Case {
        milliseconds previous, ran_for, next;
    };
    // A previous wait of 0 means there was none yet. Doubling 4000 would give 8000 and is held at
    // 4000. A run of 9999 ms still doubles the wait, while exactly 10,000 ms starts over, so the
    // limit itself counts as steady.
    const Case cases[] = {
        {0ms, 0ms, 500ms},       // the first end
        {500ms, 100ms, 1000ms},  // a crash loop doubles
        {1000ms, 9999ms, 2000ms},  {2000ms, 0ms, 4000ms},
        {4000ms, 0ms, 4000ms},      // and stays at the longest
        {4000ms, 10'000ms, 500ms},  // a process that ran well starts over
        {500ms, 60'000ms, 500ms},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(backoff.next(c.previous, c.ran_for), c.next)
            << c.previous.count() << " after " << c.ran_for.count();
    }
}

// The runner driven on a single-threaded context, recording what it reports.
struct RunnerRecord {
    std::vector<std::string> uuids;
    std::vector<int> pids;
    // The flag is true for a line from standard error.
    std::vector<std::pair<bool, std::string>> lines;
    // Exit status and the wait before the next start; -1 ms means that no start follows.
    std::vector<std::pair<int, milliseconds>> exits;
    // Filled together with exits, so the same index is the same end.
    std::vector<EndCause> causes;
    std::vector<milliseconds> failures;
};

class PluginRunnerTest : public ::testing::Test {
protected:
    void write_plugin(const std::string& script) {
        const auto file = folder_ / "plugin.sh";
        test::write_file(file, "#!/bin/sh\n" + script);
        // The script is executed directly, so its owner needs the execute permission.
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }

    // Runs the runner until it has stopped, `on_event` deciding when to stop it.
    void run(const std::filesystem::path& program,
             std::function<void(PluginRunner&, const RunnerRecord&)> on_event) {
        // The events are built before the runner they act on. The pointer is set after
        // construction and first used when the context runs, so check() does not meet a null.
        PluginRunner* self = nullptr;
        const auto check = [&] { on_event(*self, record_); };
        RunnerEvents events;
        events.starting = [&](const std::string& uuid) { record_.uuids.push_back(uuid); };
        events.started = [&](int pid) {
            record_.pids.push_back(pid);
            check();
        };
        events.output = [&](bool from_error, std::string line) {
            record_.lines.emplace_back(from_error, std::move(line));
            check();
        };
        events.exited = [&](const PluginEnd& end) {
            record_.exits.emplace_back(end.status, end.restart_in);
            record_.causes.push_back(end.cause);
            check();
        };
        events.failed = [&](const std::string&, milliseconds wait) {
            record_.failures.push_back(wait);
            check();
        };
        ChildCommand command;
        command.program = program;
        command.working_dir = folder_.path();
        command.env = {{"VORN_SIGN", "from the host"}};
        PluginRunner runner(
            io_.get_executor(), command,
            [](const std::string& uuid) {
                return std::vector<std::string>{"-port", "1", "-pluginUUID", uuid};
            },
            Backoff{20ms, 80ms, 10'000ms}, std::move(events));
        self = &runner;
        // Tells a runner that ended from a context that only reached its time limit.
        bool finished = false;
        asio::co_spawn(io_, runner.run(), [&](std::exception_ptr e) {
            finished = true;
            if (e) std::rethrow_exception(e);
        });
        io_.run_for(60s);
        EXPECT_TRUE(finished) << "the runner did not end";
    }

    // Matches a whole line on the given stream, not a part of it.
    static bool has_line(const RunnerRecord& r, bool from_error, const std::string& text) {
        return std::find(r.lines.begin(), r.lines.end(), std::pair{from_error, text}) !=
               r.lines.end();
    }

    TempFolder folder_;
    asio::io_context io_;
    RunnerRecord record_;
};

TEST_F(PluginRunnerTest, AnEndedPluginIsStartedAgainWithANewUuidAfterAGrowingWait) {
    write_plugin(
        "echo \"cwd $(pwd)\"\n"
        "echo \"args $*\"\n"
        "echo \"env $VORN_SIGN\"\n"
        "echo oops >&2\n"
        "printf 'no newline at the end'\n"
        "exit 3\n");
    run(folder_ / "plugin.sh", [](PluginRunner& runner, const RunnerRecord& r) {
        // Stopping inside the third exit event prevents a fourth start, which is why there are
        // three UUIDs below. That event still reports the 80 ms it would have waited.
        if (r.exits.size() == 3) runner.stop();
    });

    ASSERT_EQ(record_.exits.size(), 3u);
    EXPECT_EQ(record_.uuids.size(), 3u);
    EXPECT_NE(record_.uuids[0], record_.uuids[1]);
    EXPECT_NE(record_.uuids[1], record_.uuids[2]);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(record_.exits[i].first, 3);
        EXPECT_TRUE(has_line(record_, false, "args -port 1 -pluginUUID " + record_.uuids[i]));
    }
    // Waits before the next start: 20 ms, then doubled.
    EXPECT_EQ(record_.exits[0].second, 20ms);
    EXPECT_EQ(record_.exits[1].second, 40ms);
    EXPECT_EQ(record_.exits[2].second, 80ms);
    EXPECT_EQ(record_.causes, std::vector<EndCause>(3, EndCause::ended));
    // The path is resolved first, since the temporary folder may be reached through a symbolic
    // link while pwd prints the real path.
    EXPECT_TRUE(
        has_line(record_, false, "cwd " + std::filesystem::canonical(folder_.path()).string()));
    EXPECT_TRUE(has_line(record_, false, "env from the host"));
    EXPECT_TRUE(has_line(record_, true, "oops"));
    // Output left without a newline when the stream ends is still reported as a line.
    EXPECT_TRUE(has_line(record_, false, "no newline at the end"));
}

TEST_F(PluginRunnerTest, ARestartAskedForEndsThePluginAndStartsItAtOnce) {
    // With exec, sleep takes the place of the shell, so the signal that ends the plugin reaches
    // the sleeping process itself.
    write_plugin("echo up\nexec sleep 60\n");
    int ups = 0;
    run(folder_ / "plugin.sh", [&](PluginRunner& runner, const RunnerRecord& r) {
        if (r.lines.empty() || r.lines.back() != std::pair{false, std::string("up")}) return;
        // The callback also runs for starts and exits, when the last line may still be an old
        // "up". After the restart the exit event finds one line and ups at 1 and returns; only the
        // second "up" makes it 2 and stops the runner.
        if (static_cast<int>(r.lines.size()) == ups) return;
        ups = static_cast<int>(r.lines.size());
        if (ups == 1) runner.restart_now();
        if (ups == 2) runner.stop();
    });
    ASSERT_EQ(record_.pids.size(), 2u);
    ASSERT_EQ(record_.exits.size(), 2u);
    // An end by signal is reported as 128 plus its number, 143 for SIGTERM. The wait of 0 ms is
    // the restart at once.
    EXPECT_EQ(record_.exits[0], std::pair(128 + SIGTERM, 0ms));
    EXPECT_EQ(record_.exits[1], std::pair(128 + SIGTERM, -1ms));
    // The owner tells the restart and the stop it asked for from a process that ended itself.
    EXPECT_EQ(record_.causes, (std::vector{EndCause::restart, EndCause::stop}));
}

TEST_F(PluginRunnerTest, AnEndIsSeenAlthoughAChildOfThePluginKeepsItsOutputOpen) {
    // The helper inherits the script's standard output, so that stream stays open after the script
    // exits. Waiting for its end would hold back the exit event for up to 60 seconds.
    write_plugin("sleep 60 &\necho started a helper\nexit 0\n");
    run(folder_ / "plugin.sh", [](PluginRunner& runner, const RunnerRecord& r) {
        if (!r.exits.empty()) runner.stop();
    });
    // A negative number signals the whole process group. This comes before the assertions because
    // a failed ASSERT leaves the test and would leave the helpers running.
    for (int pid : record_.pids) ::kill(-pid, SIGKILL);  // the helpers, in the plugin's group
    ASSERT_EQ(record_.exits.size(), 1u);
    EXPECT_EQ(record_.exits[0].first, 0);
    EXPECT_TRUE(has_line(record_, false, "started a helper"));
}

TEST_F(PluginRunnerTest, AnExecutableThatCannotStartIsTriedAgainWithTheSameWaits) {
    // No file of this name is written, so each start fails and the failed event takes the place of
    // started and exited.
    run(folder_ / "missing", [](PluginRunner& runner, const RunnerRecord& r) {
        if (r.failures.size() == 3) runner.stop();
    });
    EXPECT_TRUE(record_.pids.empty());
    ASSERT_EQ(record_.failures.size(), 3u);
    EXPECT_EQ(record_.failures[0], 20ms);
    EXPECT_EQ(record_.failures[1], 40ms);
    EXPECT_EQ(record_.failures[2], 80ms);
}

}  // namespace
}  // namespace vorn_deck
