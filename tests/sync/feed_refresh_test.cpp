// A subscribed feed fetched from a server of the test's own on loopback: asked only for a newer
// copy, never sent the account's credentials, and kept as it was whenever a fetch fails (no
// answer, an HTTP error, no calendar, an answer without end).
#include <gtest/gtest.h>

#include <QTcpSocket>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "sync/feed_refresh.h"
#include "tests/caldav/loopback_server.h"
#include "tests/support/temp_folder.h"

namespace calendar_sync {
namespace {

using caldav::LoopbackServer;
using caldav::Request;

std::string Feed(const std::string& summary, const std::string& head = "") {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//school//EN\r\n" + head +
           "BEGIN:VEVENT\r\nUID:fair@school\r\nDTSTAMP:20261201T000000Z\r\n"
           "DTSTART:20261221T100000\r\nDTEND:20261221T113000\r\nSUMMARY:" +
           summary + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

void Answer(QTcpSocket& socket, int status, const QByteArray& body,
            const QByteArray& headers = "") {
    socket.write("HTTP/1.1 " + QByteArray::number(status) +
                 " Answer\r\nContent-Type: text/calendar\r\n" + headers +
                 "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
}

// The value of a request's header, or nothing.
QByteArray HeaderOf(const Request& request, const QByteArray& name) {
    for (const QByteArray& line : request.head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name) {
            return line.mid(colon + 1).trimmed();
        }
    }
    return {};
}

caldav::DavAccount Quick() {
    return FeedAccount(std::chrono::seconds(10));
}

TEST(FeedAddress, WebcalIsHttpsAndOnlyWebAddressesAreFeeds) {
    EXPECT_EQ(*FeedAddress("webcal://school.example/feed.ics"), "https://school.example/feed.ics");
    EXPECT_EQ(*FeedAddress("WEBCALS://school.example/a%20b.ics"),
              "https://school.example/a%20b.ics");
    EXPECT_EQ(*FeedAddress("http://127.0.0.1:8000/feed.ics"), "http://127.0.0.1:8000/feed.ics");
    EXPECT_EQ(*FeedAddress("https://school.example/feed.ics?key=1"),
              "https://school.example/feed.ics?key=1");
    // An address as a page shows it, with its own letters and spaces, is sent encoded.
    EXPECT_EQ(*FeedAddress("webcal://school.example/行事 予定.ics"),
              "https://school.example/%E8%A1%8C%E4%BA%8B%20%E4%BA%88%E5%AE%9A.ics");
    for (const char* refused : {"ftp://school.example/feed.ics", "file:///etc/passwd",
                                "school.example/feed.ics", "webcal:feed.ics", "https://", ""}) {
        EXPECT_FALSE(FeedAddress(refused).ok()) << refused;
    }
    // What a message quotes of a refused address leaves out what stands before its '@'.
    auto refused = FeedAddress("ftp://alice:secret@school.example/feed.ics");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message.find("secret"), std::string::npos);
}

TEST(FeedName, TheCalendarsOwnNameElseItsFileElseItsServer) {
    EXPECT_EQ(FeedName(QByteArray::fromStdString(Feed("x", "X-WR-CALNAME:学校\\, 行事\r\n")),
                       "https://school.example/feed.ics"),
              "学校, 行事");
    // Folded over two lines.
    EXPECT_EQ(FeedName(QByteArray::fromStdString(Feed("x", "X-WR-CALNAME:Schul\r\n kalender\r\n")),
                       "https://school.example/feed.ics"),
              "Schulkalender");
    // A name inside an item is the item's, not the calendar's.
    EXPECT_EQ(FeedName(QByteArray::fromStdString(Feed("x\r\nX-WR-CALNAME:item")),
                       "https://school.example/events/term%201.ics"),
              "term 1");
    EXPECT_EQ(FeedName(QByteArray::fromStdString(Feed("x")), "https://school.example/"),
              "school.example");
    // A name past a hundred characters is cut there, never inside a character.
    std::string longName;
    for (int i = 0; i < 150; ++i) {
        longName += "学";
    }
    EXPECT_EQ(QString::fromStdString(FeedName(QByteArray::fromStdString(
                                                  Feed("x", "X-WR-CALNAME:" + longName + "\r\n")),
                                              "https://school.example/feed.ics"))
                  .size(),
              100);
}

TEST(FetchFeed, AsksForANewerCopyOnlyAndNeverSendsCredentials) {
    std::mutex guard;
    std::vector<Request> seen;
    LoopbackServer server([&](const Request& request, QTcpSocket& socket) {
        {
            const std::lock_guard lock(guard);
            seen.push_back(request);
        }
        if (HeaderOf(request, "if-none-match") == "\"v1\"") {
            socket.write("HTTP/1.1 304 Not Modified\r\nETag: \"v1\"\r\n\r\n");
            return;
        }
        Answer(socket, 200, QByteArray::fromStdString(Feed("fair")),
               "ETag: \"v1\"\r\nLast-Modified: Mon, 07 Dec 2026 10:00:00 GMT\r\n");
    });
    caldav::DavClient client(Quick());
    const std::string url = server.Url("/feed.ics").toString().toStdString();
    auto first = FetchFeed(client, url, {});
    ASSERT_TRUE(first.ok()) << first.error().message;
    EXPECT_FALSE(first->unchanged);
    EXPECT_EQ(first->etag, "\"v1\"");
    EXPECT_EQ(first->lastModified, "Mon, 07 Dec 2026 10:00:00 GMT");
    EXPECT_NE(first->text.indexOf("SUMMARY:fair"), -1);

    auto again = FetchFeed(client, url, {first->etag, first->lastModified, 1, ""});
    ASSERT_TRUE(again.ok()) << again.error().message;
    EXPECT_TRUE(again->unchanged);
    EXPECT_TRUE(again->text.isEmpty());

    const std::lock_guard lock(guard);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(HeaderOf(seen[0], "if-none-match").isEmpty());
    EXPECT_TRUE(HeaderOf(seen[0], "if-modified-since").isEmpty());
    EXPECT_EQ(HeaderOf(seen[1], "if-modified-since"), "Mon, 07 Dec 2026 10:00:00 GMT");
    for (const Request& request : seen) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_TRUE(HeaderOf(request, "authorization").isEmpty()) << request.head.toStdString();
    }
}

TEST(FetchFeed, ARedirectToAnotherServerIsFollowedForAFeed) {
    LoopbackServer target([](const Request& request, QTcpSocket& socket) {
        Answer(socket, 200, QByteArray::fromStdString(Feed(request.path.toStdString())));
    });
    const QByteArray elsewhere = target.Url("/moved.ics").toEncoded();
    LoopbackServer first([&elsewhere](const Request&, QTcpSocket& socket) {
        socket.write("HTTP/1.1 301 Moved\r\nLocation: " + elsewhere +
                     "\r\nContent-Length: 0\r\n\r\n");
    });
    caldav::DavClient client(Quick());
    auto moved = FetchFeed(client, first.Url("/feed.ics").toString().toStdString(), {});
    ASSERT_TRUE(moved.ok()) << moved.error().message;
    EXPECT_NE(moved->text.indexOf("SUMMARY:/moved.ics"), -1);
    // An account's client, which sends its password, stays on its server.
    caldav::DavClient account(caldav::DavAccount{"alice", "secret", std::chrono::seconds(10)});
    EXPECT_FALSE(FetchFeed(account, first.Url("/feed.ics").toString().toStdString(), {}).ok());
}

TEST(FetchFeed, AnythingButACopyOrNotModifiedIsAFailureThatSaysWhy) {
    LoopbackServer server([](const Request& request, QTcpSocket& socket) {
        if (request.path == "/gone.ics") {
            Answer(socket, 404, "not here");
        } else if (request.path == "/locked.ics") {
            Answer(socket, 403, "no");
        } else if (request.path == "/odd.ics") {
            Answer(socket, 418, QByteArray::fromStdString(Feed("odd")));
        } else {
            Answer(socket, 500, "oops");
        }
    });
    caldav::DavClient client(Quick());
    const auto fetch = [&](const char* path) {
        return FetchFeed(client, server.Url(path).toString().toStdString(), {});
    };
    auto gone = fetch("/gone.ics");
    ASSERT_FALSE(gone.ok());
    EXPECT_NE(gone.error().message.find("HTTP 404"), std::string::npos);
    EXPECT_EQ(gone.error().remedy, platform::Remedy::CheckAddress);
    auto locked = fetch("/locked.ics");
    ASSERT_FALSE(locked.ok());
    EXPECT_NE(locked.error().message.find("HTTP 403"), std::string::npos);
    // Whatever it holds, an answer of another status is no copy of the feed.
    auto odd = fetch("/odd.ics");
    ASSERT_FALSE(odd.ok());
    EXPECT_NE(odd.error().message.find("HTTP 418"), std::string::npos);
    auto broken = fetch("/broken.ics");
    ASSERT_FALSE(broken.ok());
    EXPECT_NE(broken.error().message.find("HTTP 500"), std::string::npos);
}

// A feed calendar in a store of its own, refreshed from the server the test runs.
class RefreshFeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.Made());
        ASSERT_TRUE(store_.LogOn(folder_.Path() / "schedule.sqlite").ok());
    }

    store::StoreCalendar Subscribe(const QUrl& url) {
        store::StoreCalendar feed;
        feed.name = "学校";
        feed.url = url.toString().toStdString();
        feed.subscription = true;
        feed.readOnly = true;
        EXPECT_TRUE(store_.SaveCalendar(feed).ok());
        return feed;
    }

    std::vector<std::u16string> Subjects() {
        std::vector<std::u16string> subjects;
        const std::vector<calendar::AppointmentRecord> all = *store_.AllAppointments();
        for (const calendar::AppointmentRecord& record : all) {
            subjects.push_back(record.subject);
        }
        return subjects;
    }

    testing_support::TempFolder folder_;
    store::Application store_;
};

TEST_F(RefreshFeedTest, EachFailureKeepsTheLastCopyAndIsRecorded) {
    std::atomic<int> mode = 0;
    std::atomic<qint64> sent = 0;
    LoopbackServer server([&](const Request&, QTcpSocket& socket) {
        switch (mode.load()) {
            case 0:
                Answer(socket, 200, QByteArray::fromStdString(Feed("fair")), "ETag: \"v1\"\r\n");
                break;
            case 1:
                Answer(socket, 200, "<html><body>Maintenance</body></html>");
                break;
            case 2:
                Answer(socket, 503, "later");
                break;
            case 3:
                Answer(socket, 200,
                       "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:x\r\n"
                       "END:VCALENDAR\r\n");
                break;
            case 4: {
                // An answer without end, a megabyte more each time the last went out.
                socket.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
                const QByteArray chunk = "100000\r\n" + QByteArray(0x100000, 'x') + "\r\n";
                QObject::connect(&socket, &QTcpSocket::bytesWritten, &socket,
                                 [&socket, chunk, &sent] {
                                     if (socket.bytesToWrite() == 0 &&
                                         socket.state() == QAbstractSocket::ConnectedState) {
                                         sent += chunk.size();
                                         socket.write(chunk);
                                     }
                                 });
                socket.write(chunk);
                break;
            }
            default:
                break;  // silent
        }
    });
    const store::StoreCalendar feed = Subscribe(server.Url("/feed.ics"));
    caldav::DavClient client(Quick());
    FeedRefreshed first = RefreshFeed(store_, client, feed, 1000);
    ASSERT_FALSE(first.failure) << first.failure->message;
    EXPECT_EQ(first.replacement.added, 1);
    EXPECT_EQ(store_.FeedMarkOf(feed.id)->etag, "\"v1\"");
    EXPECT_EQ(store_.FeedMarkOf(feed.id)->lastFetch, 1000);

    const std::vector<std::pair<int, std::string>> failures{{1, "no calendar"},
                                                            {2, "HTTP 503"},
                                                            {3, "none of the feed's items"},
                                                            {4, "larger than 64 MiB"}};
    for (const auto& [failing, why] : failures) {
        mode = failing;
        FeedRefreshed failed = RefreshFeed(store_, client, feed, 2000);
        ASSERT_TRUE(failed.failure) << why;
        EXPECT_NE(failed.failure->message.find(why), std::string::npos) << failed.failure->message;
        EXPECT_EQ(Subjects(), std::vector<std::u16string>{u"fair"}) << why;
        const store::FeedMark mark = *store_.FeedMarkOf(feed.id);
        EXPECT_EQ(mark.lastError, failed.failure->message);
        // The last copy's marks stay: the next fetch still asks whether it changed.
        EXPECT_EQ(mark.etag, "\"v1\"");
        EXPECT_EQ(mark.lastFetch, 1000);
    }
    EXPECT_LT(sent, 2 * caldav::kMaxAnswerOctets);

    // A server that does not answer holds the refresh no longer than the timeout.
    mode = 5;
    caldav::DavClient impatient(FeedAccount(std::chrono::milliseconds(300)));
    FeedRefreshed silent = RefreshFeed(store_, impatient, feed, 3000);
    ASSERT_TRUE(silent.failure);
    EXPECT_NE(silent.failure->message.find("did not answer"), std::string::npos)
        << silent.failure->message;
    EXPECT_EQ(Subjects(), std::vector<std::u16string>{u"fair"});
}

TEST_F(RefreshFeedTest, ANewCopyReplacesTheItemsAndAnUnchangedOneLeavesThem) {
    std::atomic<int> version = 1;
    LoopbackServer server([&](const Request& request, QTcpSocket& socket) {
        const QByteArray tag = "\"v" + QByteArray::number(version.load()) + "\"";
        if (HeaderOf(request, "if-none-match") == tag) {
            socket.write("HTTP/1.1 304 Not Modified\r\n\r\n");
            return;
        }
        Answer(socket, 200, QByteArray::fromStdString(Feed(version == 1 ? "fair" : "fair moved")),
               "ETag: " + tag + "\r\n");
    });
    const store::StoreCalendar feed = Subscribe(server.Url("/feed.ics"));
    caldav::DavClient client(Quick());
    ASSERT_FALSE(RefreshFeed(store_, client, feed, 1000).failure);
    const FeedRefreshed unchanged = RefreshFeed(store_, client, feed, 2000);
    ASSERT_FALSE(unchanged.failure);
    EXPECT_TRUE(unchanged.unchanged);
    EXPECT_EQ(store_.FeedMarkOf(feed.id)->lastFetch, 2000);

    version = 2;
    const FeedRefreshed changed = RefreshFeed(store_, client, feed, 3000);
    ASSERT_FALSE(changed.failure);
    EXPECT_EQ(changed.replacement.updated, 1);
    EXPECT_EQ(Subjects(), std::vector<std::u16string>{u"fair moved"});
    EXPECT_EQ(store_.FeedMarkOf(feed.id)->etag, "\"v2\"");
}

}  // namespace
}  // namespace calendar_sync
