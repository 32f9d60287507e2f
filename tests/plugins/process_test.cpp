#include "platform/plugins/process/process.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "lib/program_setup.hpp"
#include "platform/config.hpp"
#include "support.hpp"

namespace zt::platform::process {
namespace {

using testing::RecordingHost;

TEST(ProcessRestart, ShutsTheRouterDownThenStartsTheSameArguments) {
    Result<AppConfig> built = parse_config(program_config_json());
    ASSERT_TRUE(built);
    RecordingHost host;
    Router router(built->acl, host, 1);
    std::vector<std::string> steps;
    std::vector<std::string> started;
    router.add_plugin(make_process_plugin({[&] {
                                               steps.push_back("shutdown");
                                               router.shutdown();
                                           },
                                           [&](const std::vector<std::string>& argv) {
                                               steps.push_back("exec");
                                               started = argv;
                                               return std::string("no such program");
                                           }}));
    router.add_plugin(Plugin{"sql", {}, [&] { steps.push_back("pools closed"); }});

    std::optional<Answer> answer;
    router.invoke(Request{"plugin:process|restart", Json::object(), false},
                  [&](Answer a) { answer = std::move(a); });
    // Restart runs on the main thread: it has answered before invoke returned.
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->text, "Could not restart the program: no such program");
    EXPECT_EQ(steps, (std::vector<std::string>{"shutdown", "pools closed", "exec"}));
    EXPECT_EQ(started, own_arguments());
    ASSERT_FALSE(started.empty());
    EXPECT_TRUE(started[0].ends_with("test_plugins")) << started[0];
}

bool holds_file(pid_t pid, const std::string& name) {
    std::error_code ec;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        if (std::filesystem::read_symlink(fd.path(), ec).filename() == name) return true;
    }
    return false;
}

// The real thing: zentally-headless starts again in the same process and reads on.
TEST(ProcessRestart, HeadlessHostStartsAgainWithItsDatabaseClosed) {
    testing::TempDir dir;
    testing::HeadlessChild headless(dir.path(), {});
    const Json db = {{"db", "sqlite:sku_costs.db"}};
    EXPECT_EQ(headless.call(1, "plugin:sql|load", db)["value"], "sqlite:sku_costs.db");
    ASSERT_TRUE(holds_file(headless.pid(), "sku_costs.db"));

    headless.send({{"id", 2}, {"cmd", "plugin:process|restart"}, {"args", Json::object()}});
    // The request has been read once the pools are closed; only then is the next line written,
    // so that it can only reach the started program.
    // A budget that a machine under heavy load meets; the loop ends as soon as the file is closed.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (holds_file(headless.pid(), "sku_costs.db")) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the database stayed open";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Json after = headless.call(3, "plugin:sql|select",
                               {{"db", "sqlite:sku_costs.db"}, {"query", "SELECT 1"}});
    EXPECT_EQ(
        after,
        (Json{{"id", 3}, {"ok", false}, {"error", "database sqlite:sku_costs.db not loaded"}}));
}

}  // namespace
}  // namespace zt::platform::process
