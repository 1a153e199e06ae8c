#include "cli/calendars_command.h"

#include <algorithm>
#include <string>

#include "cli/command_support.h"
#include "cli/terminal_text.h"
#include "schedule/store_session.h"

namespace cli {
namespace {

constexpr std::string_view kCommand = "calendars";

// The address as listed: a password written into it (a feed's "https://user:secret@host/...")
// is left out, the user kept, so that a listing shown or pasted does not give it away.
std::string ListedAddress(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) {
        return url;
    }
    const size_t hostStart = scheme + 3;
    const size_t authorityEnd = std::min(url.find_first_of("/?#", hostStart), url.size());
    const size_t at = url.rfind('@', authorityEnd - 1);
    if (at == std::string::npos || at < hostStart) {
        return url;
    }
    const size_t colon = url.find(':', hostStart);
    if (colon == std::string::npos || colon > at) {
        return url;
    }
    return url.substr(0, colon) + url.substr(at);
}

void PrintCalendars(const std::vector<store::StoreCalendar>& calendars, std::ostream& out) {
    for (const store::StoreCalendar& calendar : calendars) {
        out << Escaped(calendar.name) << '\t'
            << (calendar.url.empty() ? std::string("-") : Escaped(ListedAddress(calendar.url))) << '\t'
            << (calendar.hidden ? "hidden" : "shown") << '\t'
            << (calendar.isDefault ? "default" : "-") << '\t'
            << (calendar.readOnly ? "read-only" : "writable") << '\t'
            << (calendar.color.empty() ? std::string("-") : Escaped(calendar.color)) << '\n';
    }
}

}  // namespace

const store::StoreCalendar* CalendarNamed(const std::vector<store::StoreCalendar>& calendars,
                                          std::string_view name) {
    for (const store::StoreCalendar& calendar : calendars) {
        if (calendar.name == name) {
            return &calendar;
        }
    }
    return nullptr;
}

int CalendarsCommand(const platform::DataHome& home, const std::vector<std::string>& args,
                     std::ostream& out, std::ostream& err) {
    const bool list = args.empty();
    const bool change =
        args.size() == 2 && (args[0] == "default" || args[0] == "hide" || args[0] == "show");
    if (!list && !change) {
        return Fail(err, kCommand, kUsageStatus,
                    "expected: calendars, or calendars default|hide|show NAME");
    }
    if (auto folders = home.EnsureFolders(); !folders) {
        return Fail(err, kCommand, kFailureStatus, folders.error().message);
    }
    schedule::StoreSession session(home.StorePath());
    auto application = session.LoggedOnApplication();
    if (!application) {
        return Fail(err, kCommand, kFailureStatus, application.error().message);
    }
    auto calendars = (*application)->Calendars();
    if (!calendars) {
        return Fail(err, kCommand, kFailureStatus, calendars.error().message);
    }
    if (list) {
        PrintCalendars(*calendars, out);
        return 0;
    }
    const store::StoreCalendar* named = CalendarNamed(*calendars, args[1]);
    if (!named) {
        return Fail(err, kCommand, kFailureStatus, "no calendar is named \"" + args[1] + "\"");
    }
    store::StoreCalendar changed = *named;
    platform::Result<void> saved;
    if (args[0] == "default") {
        saved = (*application)->SetDefaultCalendar(changed.id);
    } else {
        changed.hidden = args[0] == "hide";
        saved = (*application)->SaveCalendar(changed);
    }
    if (!saved) {
        return Fail(err, kCommand, kFailureStatus, saved.error().message);
    }
    return 0;
}

}  // namespace cli
