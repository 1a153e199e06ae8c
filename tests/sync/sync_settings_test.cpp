#include "sync/sync_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/files/data_home.h"
#include "tests/support/temp_folder.h"

namespace calendar_sync {
namespace {

TEST(SyncedCalendars, AppointmentsToTheFirstWritableCalendarTasksToAListOfTheirOwn) {
    using caldav::FoundCalendar;
    // By address, as found: a feed to read, a calendar for both, one for appointments, a list.
    const std::vector<FoundCalendar> found = {
        {"http://h/a/feed/", "学校", true, false, "", true},
        {"http://h/a/home/", "家", true, true, "", false},
        {"http://h/a/work/", "仕事", true, false, "", false},
        {"http://h/a/todo/", "やること", false, true, "", false},
    };
    SyncedCalendars chosen = ChooseSyncedCalendars(found);
    ASSERT_NE(chosen.events, nullptr);
    EXPECT_EQ(chosen.events->name, "家");
    ASSERT_NE(chosen.tasks, nullptr);
    EXPECT_EQ(chosen.tasks->name, "やること");

    // Without a list of their own, the tasks go with the appointments where that calendar takes
    // them, and nowhere of their own where it does not.
    const std::vector<FoundCalendar> noList = {found[0], found[1], found[2]};
    chosen = ChooseSyncedCalendars(noList);
    EXPECT_EQ(chosen.events, &noList[1]);
    EXPECT_EQ(chosen.tasks, &noList[1]);
    const std::vector<FoundCalendar> eventsOnly = {found[2]};
    chosen = ChooseSyncedCalendars(eventsOnly);
    EXPECT_EQ(chosen.events, &eventsOnly[0]);
    EXPECT_EQ(chosen.tasks, nullptr);

    // A read-only list is no place for tasks; nothing writable for appointments is no choice.
    FoundCalendar readOnlyList = found[3];
    readOnlyList.readOnly = true;
    const std::vector<FoundCalendar> nothingWritable = {found[0], readOnlyList};
    chosen = ChooseSyncedCalendars(nothingWritable);
    EXPECT_EQ(chosen.events, nullptr);
    EXPECT_EQ(chosen.tasks, nullptr);
}

TEST(SyncSettingsText, APasswordOrUserNameInAUrlIsNeverShownBack) {
    EXPECT_EQ(WithoutCredentials("https://alice:s3cret@cal.example.com/alice/calendar/"),
              "https://***@cal.example.com/alice/calendar/");
    EXPECT_EQ(WithoutCredentials("https://a:b@c:d@host:8443/p@th?q=x@y#f"),
              "https://***@host:8443/p@th?q=x@y#f");
    EXPECT_EQ(WithoutCredentials("alice:s3cret@host/calendar/"), "***@host/calendar/");
    EXPECT_EQ(WithoutCredentials("https://host/alice@example.com/"),
              "https://host/alice@example.com/");
    EXPECT_EQ(WithoutCredentials("https://host"), "https://host");

    for (const std::string url :
         {"https://alice:s3cret@cal.example.com/c/", "ftp://alice:s3cret@cal.example.com/c/",
          "https://alice:s3cret@cal example.com/c/", "alice:s3cret@"}) {
        const auto refused = CheckCollectionUrl(url);
        ASSERT_TRUE(refused.has_value()) << url;
        EXPECT_EQ(refused->find("s3cret"), std::string::npos) << *refused;
        EXPECT_EQ(refused->find("alice"), std::string::npos) << *refused;
    }
    EXPECT_EQ(CheckCollectionUrl("https://cal.example.com/alice/c/"), std::nullopt);
}

TEST(SyncSettingsText, AUserNameBasicAuthenticationCannotCarryIsRefused) {
    EXPECT_EQ(CheckUserName("alice"), std::nullopt);
    EXPECT_EQ(CheckUserName("alice@example.com"), std::nullopt);
    EXPECT_EQ(CheckUserName("山田"), std::nullopt);
    for (const std::string& user : std::vector<std::string>{
             "a:b", "alice\r\nX-Injected: yes", "alice\n", "al\tice", std::string("a\0b", 3), ""}) {
        EXPECT_TRUE(CheckUserName(user).has_value()) << user;
    }
}

// A settings file edited by hand is held to what setup would take.
TEST(SyncSettingsText, ASettingsFileHoldingWhatSetupRefusesIsRefused) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    const platform::DataHome home(folder.Path());
    const std::pair<const char*, const char*> files[] = {
        {R"({"events": "https://h/c/", "user": "a:b", "timeout": 30})", "':'"},
        {R"({"events": "https://h/c/", "user": "a\r\nb", "timeout": 30})", "control"},
        {R"({"events": "https://h/c/", "tasks": "https://u:s3cret@h/t/", "user": "a"})", "***@h"},
    };
    for (const auto& [text, said] : files) {
        testing_support::WriteBytes(SyncSettingsPath(home), text);
        const auto loaded = LoadSyncSettings(home);
        ASSERT_FALSE(loaded.ok()) << text;
        EXPECT_NE(loaded.error().message.find(said), std::string::npos) << loaded.error().message;
        EXPECT_EQ(loaded.error().message.find("s3cret"), std::string::npos);
    }
    testing_support::WriteBytes(SyncSettingsPath(home),
                                R"({"events": "https://h/c/", "user": "alice", "timeout": 30})");
    ASSERT_TRUE(LoadSyncSettings(home).ok());
}

}  // namespace
}  // namespace calendar_sync
