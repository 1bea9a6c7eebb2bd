// The app key through the built executable: the opener named by VORN_OPEN_COMMAND is a small
// script written here that records how it was started.
#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/plugin_fixture.hpp"
#include "support/fake_host.hpp"
#include "support/fake_web_app.hpp"
#include "support/plugin_process.hpp"
#include "support/temp_dir.hpp"

namespace plugin::test {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using namespace std::chrono_literals;

constexpr std::string_view app = "com.vorn.streamdeck.app";
constexpr const char* app_url = "https://app.vorn.test/";
constexpr const char* beta_url = "https://beta.vorn.test:8443/start?x=1&y=2";

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// How one opener was started, as the recorder wrote it down.
struct Record {
    std::vector<std::string> args;
    std::string ignored_signals;           // SigIgn of /proc/PID/status, hexadecimal
    std::vector<std::string> descriptors;  // "N target" for each open descriptor
};

Record parse_record(const std::string& text) {
    Record record;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("arg ", 0) == 0) record.args.push_back(line.substr(4));
        if (line.rfind("SigIgn:", 0) == 0) record.ignored_signals = line.substr(7);
        if (line.rfind("fd ", 0) == 0) record.descriptors.push_back(line.substr(3));
    }
    return record;
}

// The zombie children of `pid`, from /proc.
int zombie_children(int pid) {
    int zombies = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        if (!std::getline(stat, text)) continue;
        // "PID (name) STATE PPID ...": the name may hold spaces, so read after the last ')'.
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 1));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        if (parent == pid && state == 'Z') ++zombies;
    }
    return zombies;
}

// How the plugin under test names a program: the Windows build takes a Windows path.
std::string program_name(const fs::path& program) {
    return PluginProcess::windows_build() ? windows_path(program) : program.string();
}

class AppKey : public PluginTest {
protected:
    AppKey() {
        fs::create_directories(records_);
        if (PluginProcess::windows_build()) {
            // A Windows program that records its arguments into VORN_TEST_RECORDS.
            const char* recorder = std::getenv("VORN_TEST_WINDOWS_RECORDER");
            if (recorder) recorder_ = recorder;
            return;
        }
        std::ofstream script(recorder_);
        script << "#!/bin/sh\n"
               << "out='" << (records_ / "").string() << "'$$\n"
               << "{\n"
               << "  for a in \"$@\"; do echo \"arg $a\"; done\n"
               << "  grep '^SigIgn:' /proc/$$/status\n"
               << "  for f in /proc/$$/fd/*; do echo \"fd ${f##*/} $(readlink \"$f\")\"; done\n"
               << "} > \"$out.part\"\n"
               << "mv \"$out.part\" \"$out\"\n";
        script.close();
        fs::permissions(recorder_, fs::perms::owner_all);
    }

    // Starts the plugin with `opener`; the host answers its getGlobalSettings unless `answer`
    // is false.
    void start(const fs::path& opener, bool answer = true) {
        plugin_ = &launch(PluginProcess::host_args(host_.port()),
                          {{"VORN_OPEN_COMMAND", program_name(opener)},
                           {"VORN_APP_URL", app_url},
                           {"VORN_APP_BETA_URL", beta_url},
                           {"VORN_COMPANION_PORT", std::to_string(companion_port_)},
                           {"VORN_TEST_RECORDS", program_name(records_)}},
                          folder_.path());
        ASSERT_TRUE(host_.wait_connected());
        ASSERT_TRUE(host_.wait_for_event("getGlobalSettings"));
        if (answer) host_.send(host_event::did_receive_global_settings(json::object{}));
    }

    void key_down(std::string_view context, json::value settings = json::object{}) {
        host_.send(host_event::key_down(app, context, std::move(settings)));
    }
    void key_up(std::string_view context) { host_.send(host_event::key_up(app, context)); }

    // The records of finished openers, once there are `count` of them (nothing on timeout).
    std::optional<std::vector<Record>> wait_records(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            std::vector<fs::path> done;
            for (const auto& entry : fs::directory_iterator(records_)) {
                if (entry.path().extension() != ".part") done.push_back(entry.path());
            }
            if (done.size() >= count) {
                std::vector<Record> records;
                for (const auto& path : done) records.push_back(parse_record(read_text(path)));
                return records;
            }
            if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
            std::this_thread::sleep_for(10ms);
        }
    }
    // Takes the records written so far, so that the next wait counts new ones only.
    void clear_records() {
        for (const auto& entry : fs::directory_iterator(records_)) fs::remove(entry.path());
    }
    std::size_t record_count() {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(records_), {}));
    }

    TempDir folder_;  // the plugin's working directory
    const fs::path records_ = folder_ / "records";
    fs::path recorder_ = folder_ / "recorder.sh";
    FakeHost host_;
    const unsigned short companion_port_ = free_port();
    PluginProcess* plugin_ = nullptr;
};

// A host may hand a new plugin process every event it held while no plugin ran, presses among
// them, before it answers the process's getGlobalSettings. Those presses are ignored: no browser
// opens, no request reaches the web app, no mark shows; the keys appearing among them are drawn,
// and presses after the stored settings work.
TEST_F(AppKey, PressesHandedOnBeforeTheStoredSettingsAreIgnored) {
    start(recorder_, false);
    FakeWebApp web(companion_port_, {"/web", std::nullopt, std::nullopt});
    ASSERT_TRUE(web.connect());

    const json::value pull_settings = {{"item", "6917529"}, {"icon", "/icon.png"}};
    const std::vector<json::value> replayed = {
        host_event::key_down(app, "A1"),
        host_event::key_up(app, "A1"),
        host_event::will_appear("com.vorn.streamdeck.pull-item", "P0"),
        host_event::key_down("com.vorn.streamdeck.refresh", "R1"),
        host_event::key_up("com.vorn.streamdeck.refresh", "R1"),
        host_event::key_down("com.vorn.streamdeck.pull-item", "P1", pull_settings),
        host_event::key_up("com.vorn.streamdeck.pull-item", "P1", pull_settings),
        host_event::key_up("com.vorn.streamdeck.farming-mode", "F1"),
        // Held while the settings arrive: its release below is no press either.
        host_event::key_down("com.vorn.streamdeck.farming-mode", "F2"),
        host_event::key_event("dialRotate", "com.vorn.streamdeck.pull-item", "P0"),
        host_event::key_event("dialPress", "com.vorn.streamdeck.pull-item", "P0"),
        host_event::key_event("touchTap", "com.vorn.streamdeck.pull-item", "P0"),
    };
    for (const auto& event : replayed) host_.send(event);
    // The key that appeared among them is drawn (a pull-item key with nothing picked: no image).
    auto drawn = host_.wait_for_event("setImage", "P0");
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->at("payload").at("image"), nullptr);
    host_.send(host_event::did_receive_global_settings(json::object{}));

    // Now a press works: the web app, registered once the stored settings are in, gets the
    // refresh of a press after them and nothing before it.
    std::optional<std::string> first;
    for (int n = 0; !first && n < 200; ++n) {
        host_.send(host_event::key_down("com.vorn.streamdeck.refresh", "R2"));
        first = web.next_frame(100ms);
    }
    EXPECT_EQ(first, R"({"action": "refresh"})");
    // With the web app listening, the release of the key held since before the settings.
    host_.send(host_event::key_up("com.vorn.streamdeck.farming-mode", "F2"));
    key_down("A2");
    key_up("A2");
    EXPECT_TRUE(host_.wait_for_event("showOk", "A2"));
    auto records = wait_records(1);
    ASSERT_TRUE(records);
    EXPECT_EQ(records->size(), 1u);
    EXPECT_EQ(records->front().args, std::vector<std::string>{app_url});

    for (const auto& frame : host_.frames()) {
        for (const char* context : {"\"A1\"", "\"R1\"", "\"P1\"", "\"F1\"", "\"F2\""}) {
            EXPECT_EQ(frame.find(context), std::string::npos) << frame;
        }
    }
    for (auto frame = web.next_frame(100ms); frame; frame = web.next_frame(100ms)) {
        EXPECT_EQ(*frame, R"({"action": "refresh"})");
    }
    EXPECT_NE(plugin_->err().find("ignored 11 key, dial or touch events that came before the "
                                  "stored global settings\n"),
              std::string::npos)
        << plugin_->err();
    EXPECT_TRUE(plugin_->running());
}

TEST_F(AppKey, OpensTheBetaAddressOnlyWhenBetaIsTrue) {
    start(recorder_);
    struct Case {
        json::value settings;
        const char* address;
    };
    const std::vector<Case> cases = {
        {json::object{}, app_url},
        {json::object{{"beta", true}}, beta_url},
        {json::object{{"beta", false}}, app_url},
        {json::object{{"beta", nullptr}}, app_url},
        {json::object{{"beta", "yes"}}, app_url},
        {json::object{{"beta", "true"}}, app_url},
        {json::object{{"beta", 1}}, app_url},
        {json::object{{"other", true}}, app_url},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(json::serialize(c.settings));
        const std::string context = "A" + std::to_string(n++);
        key_down(context, c.settings);
        key_up(context);
        EXPECT_TRUE(host_.wait_for_event("showOk", context));
        auto records = wait_records(1);
        ASSERT_TRUE(records);
        ASSERT_EQ(records->size(), 1u);
        const Record& record = records->front();
        // The address as the only argument, whole: no shell split it or read its '&'.
        EXPECT_EQ(record.args, std::vector<std::string>{c.address});
        clear_records();
        // The Windows build starts its opener inheriting no handle; Windows has no signals.
        if (PluginProcess::windows_build()) continue;
        // SIGPIPE (signal 13) has its default action again, though the plugin ignores it.
        ASSERT_FALSE(record.ignored_signals.empty());
        EXPECT_EQ(std::stoull(record.ignored_signals, nullptr, 16) & (1ull << 12), 0u);
        // None of the plugin's sockets (host connection, companion server) lives on.
        for (const auto& fd : record.descriptors) {
            EXPECT_EQ(fd.find("socket:"), std::string::npos) << fd;
        }
    }
    EXPECT_TRUE(plugin_->running());
}

TEST_F(AppKey, EachPressStartsOneOpenerAndHoldingStartsNoOther) {
    start(recorder_);
    key_down("K");
    ASSERT_TRUE(wait_records(1));
    // Held: no second opener, and the mark waits for the release.
    EXPECT_FALSE(host_.wait_for_event("showOk", "K", 1500ms));
    EXPECT_EQ(record_count(), 1u);
    key_up("K");
    EXPECT_TRUE(host_.wait_for_event("showOk", "K"));

    for (int i = 0; i < 3; ++i) {
        key_down("K");
        key_up("K");
    }
    auto records = wait_records(4);
    ASSERT_TRUE(records);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(host_.wait_for_event("showOk", "K"));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(record_count(), 4u);
    EXPECT_FALSE(host_.wait_for_event("showAlert", std::nullopt, 0ms));

    // Every opener has ended, and none is left a zombie (Windows has none: nothing is reaped).
    if (PluginProcess::windows_build()) return;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (zombie_children(plugin_->pid()) > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(zombie_children(plugin_->pid()), 0);
}

TEST_F(AppKey, AnOpenerThatCannotStartShowsTheAlertAndIsLogged) {
    const fs::path missing = folder_ / "no-such-opener";
    start(missing);
    key_down("K");
    key_up("K");
    auto alert = host_.wait_for_event("showAlert", "K");
    EXPECT_TRUE(alert);
    key_down("K");
    key_up("K");
    EXPECT_TRUE(host_.wait_for_event("showAlert", "K"));
    for (const auto& frame : host_.frames()) EXPECT_EQ(frame.find("showOk"), std::string::npos);

    const std::string line = "cannot open the web app: " + program_name(missing) + ": ";
    EXPECT_NE(plugin_->err().find(line), std::string::npos) << plugin_->err();
    // The same line in the plugin's log, in its folder.
    EXPECT_NE(read_text(folder_ / "logs" / "plugin.log").find(line), std::string::npos);
    EXPECT_TRUE(plugin_->running());
}

// A player's folders may be named outside the system's code page ("C:\Users\Zoë\…"), as may
// the host's device names: the plugin folder, the command line and the environment reach the
// plugin whole, as UTF-8. (Under a code page such as 1252 an ANSI command line would turn "ë"
// into a byte that is no UTF-8, and the -info would not parse; "世界" would become "??".)
TEST_F(AppKey, NamesOutsideTheCodePageReachThePluginWhole) {
    const fs::path home = folder_ / "Zoë 世界";
    const fs::path working_dir = home / "com.vorn.streamdeck.sdPlugin";
    link_plugin_folder(working_dir);
    const fs::path opener = home / (PluginProcess::windows_build() ? "opener.exe" : "opener.sh");
    fs::copy_file(recorder_, opener);
    fs::permissions(opener, fs::perms::owner_all);
    const std::string address = "https://app.vorn.test/Zoë/世界?q=ë";

    auto args = PluginProcess::host_args(host_.port());
    args.back() =
        R"({"application":{"platform":"windows","version":"6.5"},"plugin":{"uuid":"com.vorn.streamdeck","version":"0.1.0"},"devices":[{"id":"DEVICE1","name":"Zoë's 世界 deck","type":0,"size":{"columns":5,"rows":3}}]})";
    plugin_ = &launch(args,
                      {{"VORN_OPEN_COMMAND", program_name(opener)},
                       {"VORN_APP_URL", address},
                       {"VORN_TEST_RECORDS", program_name(records_)}},
                      working_dir);
    ASSERT_TRUE(host_.wait_connected());
    ASSERT_TRUE(host_.wait_for_event("getGlobalSettings"));
    host_.send(host_event::did_receive_global_settings(json::object{}));

    key_down("K");
    key_up("K");
    EXPECT_TRUE(host_.wait_for_event("showOk", "K"));
    auto records = wait_records(1);
    ASSERT_TRUE(records);
    EXPECT_EQ(records->front().args, std::vector<std::string>{address});
    // The log lives in the plugin folder, wherever that is.
    EXPECT_TRUE(fs::is_regular_file(working_dir / "logs" / "plugin.log"));
    EXPECT_TRUE(plugin_->running());
}

}  // namespace
}  // namespace plugin::test
