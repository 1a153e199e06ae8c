#include "cli/sync_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/files/file_operations.h"
#include "sync/sync_settings.h"
#include "tests/support/temp_folder.h"

namespace cli {
namespace {

// What setup refuses, it refuses before anything is kept, and without printing a password back.
TEST(SyncSetupTest, CredentialsInTheUrlAndUnusableUserNamesAreRefused) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    const platform::DataHome home(folder.Path());
    const std::vector<std::vector<std::string>> refused = {
        {"setup", "--events", "https://alice:s3cret@cal.example.com/c/", "--user", "alice",
         "--password-stdin"},
        {"setup", "--tasks", "https://alice:s3cret@cal.example.com/t/", "--events",
         "https://cal.example.com/c/", "--user", "alice", "--password-stdin"},
        {"setup", "https://alice:s3cret@cal.example.com/c/", "--user", "alice"},
        {"setup", "--events", "https://cal.example.com/c/", "--user", "alice:admin",
         "--password-stdin"},
        {"setup", "--events", "https://cal.example.com/c/", "--user", "alice\r\nX-Injected: yes",
         "--password-stdin"},
    };
    for (const std::vector<std::string>& args : refused) {
        std::istringstream in("secret\n");
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(SyncCommand(home, args, in, out, err), 2) << args[2];
        EXPECT_EQ(err.str().find("s3cret"), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("tessarinth-cli: "), std::string::npos);
        EXPECT_FALSE(platform::FileExists(calendar_sync::SyncSettingsPath(home))) << args[2];
        EXPECT_FALSE(platform::FileExists(home.RegistryPath().parent_path() / "sync-password"));
    }
}

}  // namespace
}  // namespace cli
