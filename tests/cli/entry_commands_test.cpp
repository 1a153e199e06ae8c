#include "cli/entry_commands.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sstream>
#include <string>
#include <tuple>

#include "cli/calendars_command.h"
#include "platform/files/file_operations.h"
#include "store/schedule_store.h"
#include "tests/cli/imported_home.h"

namespace cli {
namespace {

class EntryCommandsTest : public ImportedHome {
protected:
    template <typename Command>
    int Entry(Command command, std::initializer_list<std::string> args) {
        out_.str("");
        err_.str("");
        return command(home_, std::vector<std::string>(args), out_, err_);
    }

    // The object id the last add printed.
    int32_t PrintedOid() const { return std::stoi(out_.str()); }

    std::filesystem::path InkFile(const std::string& name) const {
        return home_.DeviceRoot() / "My Documents" / name;
    }

    std::string InkArgument(size_t records) {
        std::vector<schedule::InkEntry> ink{{-3, 2}, {-2, 1}};
        while (ink.size() + 1 < records) {
            ink.push_back({static_cast<int32_t>(ink.size()), 4});
        }
        ink.push_back({-1, -1});
        const auto file = folder_.Path() / "drawing.ink";
        testing_support::WriteBytes(file, schedule::EncodeInkEntries(ink));
        return file.string();
    }

    size_t AppointmentCount() {
        store::Application store;
        EXPECT_TRUE(store.LogOn(home_.StorePath()).ok());
        return store.AllAppointments()->size();
    }
};

TEST_F(EntryCommandsTest, AddsAnAppointmentWithItsTextsAndRemembersThem) {
    ASSERT_EQ(Run(AddCommand, {"appointment", "--start", "2026-12-14T09:05", "--end",
                               "2026-12-14T10:30", "--subject", "打ち合わせ", "--location",
                               "会議室", "--reminder", "--holiday", "--memo", "一行目\n二行目"}),
              0)
        << err_.str();
    store::Application store;
    ASSERT_TRUE(store.LogOn(home_.StorePath()).ok());
    const auto appointment = store.GetAppointmentFromOid(PrintedOid());
    ASSERT_TRUE(appointment.ok());
    EXPECT_EQ(appointment->Subject(), u"打ち合わせ");
    EXPECT_EQ(appointment->Location(), u"会議室");
    EXPECT_EQ(appointment->Body(), u"一行目\n二行目");
    EXPECT_EQ(appointment->Categories(), u"祝日");
    EXPECT_EQ(appointment->ReminderSet(), store::kTrue);
    EXPECT_EQ(appointment->Start(), *platform::MakeDate(2026, 12, 14, 9, 5));
    EXPECT_EQ(appointment->End(), *platform::MakeDate(2026, 12, 14, 10, 30));

    ASSERT_EQ(Run(AddCommand, {"appointment", "--start", "2026-12-15T09:00", "--end",
                               "2026-12-15T10:00", "--subject", "昼食", "--location", "会議室"}),
              0);
    ASSERT_EQ(Entry(HistoryCommand, {"subject"}), 0);
    EXPECT_EQ(out_.str(), "昼食\n打ち合わせ\n");
    ASSERT_EQ(Entry(HistoryCommand, {"location"}), 0);
    EXPECT_EQ(out_.str(), "会議室\n");
}

TEST_F(EntryCommandsTest, AllDayAppointmentsKeepTheirDaysAtMidnight) {
    ASSERT_EQ(Run(AddCommand, {"appointment", "--all-day", "--start", "2026-12-24", "--end",
                               "2026-12-26T18:00", "--subject", "冬休み"}),
              0)
        << err_.str();
    store::Application store;
    ASSERT_TRUE(store.LogOn(home_.StorePath()).ok());
    const auto appointment = store.GetAppointmentFromOid(PrintedOid());
    ASSERT_TRUE(appointment.ok());
    EXPECT_EQ(appointment->AllDayEvent(), store::kTrue);
    EXPECT_EQ(appointment->Start(), *platform::MakeDate(2026, 12, 24));
    EXPECT_EQ(appointment->End(), *platform::MakeDate(2026, 12, 26));
}

TEST_F(EntryCommandsTest, HandwritingGoesToTheLowestFreeInkFileAndLeavesWithTheItem) {
    // 7.dat is taken by the imported series; 1 is free.
    ASSERT_EQ(Run(AddCommand, {"appointment", "--start", "2026-12-14T13:00", "--end",
                               "2026-12-14T14:00", "--subject", "", "--ink", InkArgument(40)}),
              0)
        << err_.str();
    const int32_t oid = PrintedOid();
    const auto bytes = platform::ReadWholeFile(InkFile("1.dat"), schedule::kMaxInkBytes);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(bytes->size(), 40u * schedule::kInkEntryBytes);
    {
        store::Application store;
        ASSERT_TRUE(store.LogOn(home_.StorePath()).ok());
        EXPECT_EQ(store.GetAppointmentFromOid(oid)->Body(), u"1.dat");
    }

    ASSERT_EQ(Run(DeleteCommand, {std::to_string(oid)}), 0) << err_.str();
    EXPECT_FALSE(platform::FileExists(InkFile("1.dat")));
    EXPECT_TRUE(platform::FileExists(InkFile("7.dat")));
    EXPECT_EQ(Run(DeleteCommand, {std::to_string(oid)}), 1);
    EXPECT_NE(err_.str().find("no item has object id"), std::string::npos);
}

// An ink file deleted by hand does not make its number free while the memo still names it: the
// next drawing takes another number, and the first memo never shows the second's drawing.
TEST_F(EntryCommandsTest, AnInkFileDeletedByHandKeepsItsNumberTaken) {
    ASSERT_EQ(Run(AddCommand, {"appointment", "--start", "2026-12-14T09:00", "--end",
                               "2026-12-14T10:00", "--subject", "一枚目", "--ink", InkArgument(3)}),
              0);
    const int32_t first = PrintedOid();
    ASSERT_TRUE(platform::DeleteFile(InkFile("1.dat")));
    ASSERT_EQ(Run(AddCommand, {"appointment", "--start", "2026-12-14T11:00", "--end",
                               "2026-12-14T12:00", "--subject", "二枚目", "--ink", InkArgument(5)}),
              0);
    store::Application store;
    ASSERT_TRUE(store.LogOn(home_.StorePath()).ok());
    EXPECT_EQ(store.GetAppointmentFromOid(first)->Body(), u"1.dat");
    EXPECT_EQ(store.GetAppointmentFromOid(PrintedOid())->Body(), u"2.dat");
    EXPECT_FALSE(platform::FileExists(InkFile("1.dat")));
    EXPECT_EQ(platform::ReadWholeFile(InkFile("2.dat"), schedule::kMaxInkBytes)->size(),
              5 * schedule::kInkEntryBytes);
}

TEST_F(EntryCommandsTest, NoFreeInkNumberStoresNothingAndSaysSo) {
    for (int number = 1; number <= 1999; ++number) {
        testing_support::WriteBytes(InkFile(std::to_string(number) + ".dat"), "");
    }
    const size_t before = AppointmentCount();
    EXPECT_EQ(Run(AddCommand, {"appointment", "--start", "2026-12-14T13:00", "--end",
                               "2026-12-14T14:00", "--subject", "図", "--ink", InkArgument(10)}),
              1);
    EXPECT_NE(err_.str().find("これ以上は追加できません"), std::string::npos);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(AppointmentCount(), before);
    EXPECT_FALSE(platform::FileExists(InkFile("-1.dat")));
    // Not even the history changed: the editor would have stayed open.
    ASSERT_EQ(Entry(HistoryCommand, {"subject"}), 0);
    EXPECT_EQ(out_.str(), "");
}

TEST_F(EntryCommandsTest, TasksKeepTheirNotesWithAndWithoutADueDate) {
    ASSERT_EQ(Run(AddCommand, {"task", "--subject", "年賀状", "--notes", "百枚"}), 0);
    const int32_t undated = PrintedOid();
    ASSERT_EQ(Run(AddCommand, {"task", "--subject", "請求", "--due", "2026-12-20", "--complete"}),
              0);
    const int32_t dated = PrintedOid();
    store::Application store;
    ASSERT_TRUE(store.LogOn(home_.StorePath()).ok());
    const auto first = store.GetTaskFromOid(undated);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first->Body(), u"百枚");
    EXPECT_EQ(first->DueDate(), calendar::kNoDateValue);
    const auto second = store.GetTaskFromOid(dated);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second->DueDate(), *platform::MakeDate(2026, 12, 20));
    EXPECT_EQ(second->Complete(), store::kTrue);
    // Completed at the moment of the command's clock, whatever the machine thinks it is.
    EXPECT_EQ(second->DateCompleted(), *platform::MakeDate(2026, 12, 7, 18, 45));

    ASSERT_EQ(Entry(HistoryCommand, {"task"}), 0);
    EXPECT_EQ(out_.str(), "請求\n年賀状\n");
    ASSERT_EQ(Run(DeleteCommand, {std::to_string(undated)}), 0);
    EXPECT_FALSE(store.GetTaskFromOid(undated).ok());
}

TEST_F(EntryCommandsTest, WrongArgumentsAreRefusedBeforeAnythingIsStored) {
    const size_t before = AppointmentCount();
    const std::string tooLong(256, 'x');
    const std::initializer_list<std::string> wrong[] = {
        {"appointment", "--start", "2026-12-14T09:00", "--subject", "x"},
        {"appointment", "--start", "2026-12-14T25:00", "--end", "2026-12-14T26:00", "--subject",
         "x"},
        {"appointment", "--start", "2026-12-14T11:00", "--end", "2026-12-14T10:00", "--subject",
         "x"},
        {"appointment", "--start", "2026-12-14T09:00", "--end", "2026-12-14T10:00", "--subject",
         tooLong},
        {"appointment", "--start", "2026-12-14T09:00", "--end", "2026-12-14T10:00", "--subject",
         "x", "--ink", "/nonexistent/ink"},
        {"appointment", "--start", "2026-12-14T09:00", "--end", "2026-12-14T10:00", "--subject",
         "x", "--color", "red"},
        {"task", "--due", "2026-12-14"},
        {"event"},
    };
    for (const auto& args : wrong) {
        EXPECT_NE(Run(AddCommand, args), 0) << *(args.begin() + 1);
        EXPECT_FALSE(err_.str().empty());
    }
    EXPECT_EQ(AppointmentCount(), before);
    EXPECT_EQ(Run(DeleteCommand, {"0"}), 2);
    EXPECT_EQ(Run(DeleteCommand, {"12x"}), 2);
    EXPECT_EQ(Entry(HistoryCommand, {"places"}), 2);
}

// undo and redo take back and do again what add and delete did, with the ink; --list shows the
// steps newest first; nothing left to take back is a failure that says so.
TEST_F(EntryCommandsTest, UndoAndRedoFollowAddAndDelete) {
    const auto undo = [this](std::initializer_list<std::string> args) {
        out_.str("");
        err_.str("");
        return UndoCommand(home_, std::vector<std::string>(args), clock_,
                           store::StepDirection::Back, out_, err_);
    };
    const auto redo = [this] {
        out_.str("");
        err_.str("");
        return UndoCommand(home_, {}, clock_, store::StepDirection::Again, out_, err_);
    };
    const size_t imported = AppointmentCount();
    ASSERT_EQ(Run(AddCommand, {"appointment", "--start", "2026-12-14T09:00", "--end",
                               "2026-12-14T10:00", "--subject", "地図", "--ink", InkArgument(4)}),
              0);
    const int32_t oid = PrintedOid();
    const std::string drawing = *platform::ReadWholeFile(InkFile("1.dat"), schedule::kMaxInkBytes);
    ASSERT_EQ(Run(DeleteCommand, {std::to_string(oid)}), 0);
    ASSERT_FALSE(platform::FileExists(InkFile("1.dat")));

    ASSERT_EQ(undo({"--list"}), 0);
    std::istringstream lines(out_.str());
    std::string newest;
    std::string older;
    std::getline(lines, newest);
    std::getline(lines, older);
    EXPECT_TRUE(newest.starts_with("done\t2026-")) << newest;
    EXPECT_NE(newest.find("\tdelete\tappointment\t地図\t"), std::string::npos) << newest;
    EXPECT_NE(older.find("\tcreate\tappointment\t地図\t"), std::string::npos) << older;

    ASSERT_EQ(undo({}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "undone: delete 地図\n");
    EXPECT_EQ(AppointmentCount(), imported + 1);
    EXPECT_EQ(*platform::ReadWholeFile(InkFile("1.dat"), schedule::kMaxInkBytes), drawing);
    ASSERT_EQ(undo({}), 0);
    EXPECT_EQ(AppointmentCount(), imported);
    EXPECT_FALSE(platform::FileExists(InkFile("1.dat")));
    EXPECT_EQ(undo({}), 1);  // the import before is no change of the user's
    EXPECT_EQ(err_.str(), "tessarinth-cli: undo: nothing to undo\n");

    ASSERT_EQ(redo(), 0);
    EXPECT_EQ(out_.str(), "redone: create 地図\n");
    EXPECT_EQ(*platform::ReadWholeFile(InkFile("1.dat"), schedule::kMaxInkBytes), drawing);
    ASSERT_EQ(redo(), 0);
    EXPECT_EQ(AppointmentCount(), imported);
    EXPECT_EQ(redo(), 1);
    EXPECT_EQ(undo({"--all"}), 2);
}

// A step whose record in the store is damaged is said once, set aside, and the next undo goes on
// with the step before it.
TEST_F(EntryCommandsTest, ADamagedStepIsSaidOnceAndTheNextUndoGoesOn) {
    const auto undo = [this] {
        out_.str("");
        err_.str("");
        return UndoCommand(home_, {}, clock_, store::StepDirection::Back, out_, err_);
    };
    const size_t imported = AppointmentCount();
    for (const char* subject : {"一つ目", "二つ目"}) {
        ASSERT_EQ(Run(AddCommand, {"appointment", "--start", "2026-12-14T09:00", "--end",
                                   "2026-12-14T10:00", "--subject", subject}),
                  0);
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(home_.StorePath().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "UPDATE undo_steps SET ink = x'ffff' "
                               "WHERE id = (SELECT max(id) FROM undo_steps)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    EXPECT_EQ(undo(), 1);
    EXPECT_EQ(err_.str(),
              "tessarinth-cli: undo: the step kept for \"二つ目\" (create) is damaged and was set "
              "aside; nothing was undone, and the next undo takes the step before it\n");
    EXPECT_EQ(AppointmentCount(), imported + 2);
    ASSERT_EQ(undo(), 0) << err_.str();
    EXPECT_EQ(out_.str(), "undone: create 一つ目\n");
    EXPECT_EQ(AppointmentCount(), imported + 1);
    EXPECT_EQ(undo(), 1);
    EXPECT_EQ(err_.str(), "tessarinth-cli: undo: nothing to undo\n");
}

TEST_F(EntryCommandsTest, CalendarsAreListedChosenMovedAndKeptWhenReadOnly) {
    {
        store::Application store;
        ASSERT_TRUE(store.LogOn(home_.StorePath()).ok());
        for (const auto& [name, readOnly, url] :
             {std::tuple{"仕事", false, "https://dav.example/仕事/"},
              std::tuple{"学校", true, "https://kid:s3cret@feeds.example/school.ics?a=b@c"}}) {
            store::StoreCalendar added;
            added.name = name;
            added.url = url;
            added.readOnly = readOnly;
            ASSERT_TRUE(store.SaveCalendar(added).ok());
        }
    }
    ASSERT_EQ(Entry(CalendarsCommand, {}), 0);
    EXPECT_EQ(LineCount(out_.str()), 3);
    EXPECT_NE(out_.str().find("仕事\thttps://dav.example/仕事/\tshown\t-\twritable\t-\n"),
              std::string::npos)
        << out_.str();
    // A password written into a feed's address is not listed; the rest of it is, as it is.
    EXPECT_NE(out_.str().find("学校\thttps://kid@feeds.example/school.ics?a=b@c\t"),
              std::string::npos)
        << out_.str();
    EXPECT_EQ(out_.str().find("s3cret"), std::string::npos);
    EXPECT_NE(out_.str().find("\tshown\tdefault\twritable\t-\n"), std::string::npos);
    EXPECT_EQ(Entry(CalendarsCommand, {"hide", "どこにもない"}), 1);
    EXPECT_EQ(Entry(CalendarsCommand, {"hide"}), 2);
    EXPECT_EQ(Entry(CalendarsCommand, {"default", "学校"}), 1);  // takes no new items
    EXPECT_NE(err_.str().find("read-only"), std::string::npos);

    ASSERT_EQ(Run(AddCommand, {"task", "--subject", "書類", "--calendar", "仕事"}), 0);
    const int32_t task = PrintedOid();
    EXPECT_EQ(Run(AddCommand, {"task", "--subject", "宿題", "--calendar", "学校"}), 1);
    EXPECT_EQ(Run(AddCommand, {"task", "--subject", "宿題", "--calendar", "ない"}), 1);
    const auto calendarOf = [&](int32_t oid) {
        store::Application store;
        EXPECT_TRUE(store.LogOn(home_.StorePath()).ok());
        return store.GetTaskFromOid(oid)->Record().calendarId;
    };
    EXPECT_EQ(calendarOf(task), 2);

    ASSERT_EQ(Run(MoveCommand, {std::to_string(task), "--calendar", "学校"}), 1);
    EXPECT_EQ(calendarOf(task), 2);
    ASSERT_EQ(Run(MoveCommand, {std::to_string(task), "--calendar", "カレンダー"}), 0);
    EXPECT_EQ(calendarOf(task), 1);
    // A move is taken back like any change.
    ASSERT_EQ(UndoCommand(home_, {}, clock_, store::StepDirection::Back, out_, err_), 0);
    EXPECT_EQ(calendarOf(task), 2);
    ASSERT_EQ(Entry(CalendarsCommand, {"default", "仕事"}), 0);
    ASSERT_EQ(Run(AddCommand, {"task", "--subject", "電話"}), 0);
    EXPECT_EQ(calendarOf(PrintedOid()), 2);

    // 仕事 becomes read-only (the server took the right to write away): the add of 電話 is not
    // taken back, and stays next in line.
    {
        store::Application store;
        ASSERT_TRUE(store.LogOn(home_.StorePath()).ok());
        store::StoreCalendar work = store.Calendars()->at(1);
        work.readOnly = true;
        ASSERT_TRUE(store.SetDefaultCalendar(1).ok());
        ASSERT_TRUE(store.SaveCalendar(work).ok());
    }
    const auto stepsListed = [&] {
        out_.str("");
        EXPECT_EQ(UndoCommand(home_, {"--list"}, clock_, store::StepDirection::Back, out_, err_),
                  0);
        return LineCount(out_.str());
    };
    const long stepsBefore = stepsListed();
    err_.str("");
    EXPECT_EQ(UndoCommand(home_, {}, clock_, store::StepDirection::Back, out_, err_), 1);
    EXPECT_NE(err_.str().find("\"電話\" is in the calendar \"仕事\", which is read-only; "
                              "nothing was undone"),
              std::string::npos)
        << err_.str();
    EXPECT_EQ(stepsListed(), stepsBefore);
}

}  // namespace
}  // namespace cli
