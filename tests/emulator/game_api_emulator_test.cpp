// The game API emulator as a real process, spoken to with a plain HTTP client (cpp-httplib, not
// our own): Basic auth and its 401, the 404 of an unknown path, the 411 of a POST without
// Content-Length, players who join, load and leave, the fields a lean build leaves out, injected
// faults, and the journal's order. Test thread only.
#include "support/game_api_emulator.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillet {
namespace {

using test::Fault;
using test::GameApiEmulator;

// SetUp makes this the admin password, and Get and the hand-built requests send it by default.
constexpr char kPassword[] = "correct horse 7";

// Sends `request` on a new connection to 127.0.0.1:`port` and reads the answer until it closes.
std::string Exchange(int port, const std::string& request) {
  // A raw socket instead of an HTTP client, so a request can lack headers a client library would
  // add; a failed connect or short send returns an empty answer.
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      send(sock, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    // Reads until recv returns 0 or an error, so the request must ask for Connection: close, or
    // this loop waits until the server closes on its own.
    for (ssize_t n; (n = recv(sock, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
  }
  close(sock);
  return answer;
}

// Each test gets its own emulator member; SetUp fails the test before its body if the emulator did
// not start or the password could not be set.
class GameApiEmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game_.started()) << game_.error().toStdString();
    ASSERT_TRUE(game_.SetPassword(kPassword));
  }

  // Sends a Basic-auth GET as user admin to /v1/api/<name>; a dropped connection yields a Result
  // that tests false, which the metrics fault check relies on.
  httplib::Result Get(const std::string& name, const std::string& password = kPassword) {
    httplib::Client client("127.0.0.1", game_.port());
    client.set_read_timeout(10, 0);
    client.set_basic_auth("admin", password.c_str());
    return client.Get(("/v1/api/" + name).c_str());
  }

  // Records any non-200 answer as a test failure but still returns what parsed: an empty object
  // when there was no answer or the body is not a JSON object.
  QJsonObject GetJson(const std::string& name) {
    httplib::Result result = Get(name);
    EXPECT_TRUE(result && result->status == 200) << name;
    return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object()
                  : QJsonObject();
  }

  GameApiEmulator game_;
};

TEST_F(GameApiEmulatorTest, AnswersWrongPasswordUnknownPathAndMissingLengthAsTheGameDoes) {
  struct Case {
    const char* what;
    std::string password;
    std::string path;
    bool post_without_length;
    int status;
    std::string body;
  };
  // Each case is sent as a hand-built request, so missing auth and a missing Content-Length reach
  // the emulator exactly as written.
  const Case cases[] = {
      {"wrong password", "nope", "/v1/api/info", false, 401, "Unauthorized"},
      {"no auth at all", "", "/v1/api/info", false, 401, "Unauthorized"},
      {"unknown path", kPassword, "/v1/api/teleport", false, 404, R"({"error":"Not Found"})"},
      {"outside the API", kPassword, "/index.html", false, 404, R"({"error":"Not Found"})"},
      {"save without Content-Length", kPassword, "/v1/api/save", true, 411, "Length Required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written by hand: an HTTP client library adds a Content-Length line to every POST.
    std::string head = (c.post_without_length ? "POST " : "GET ") + c.path + " HTTP/1.1\r\n" +
                       "Host: 127.0.0.1\r\nConnection: close\r\n";
    // An empty password means no Authorization line at all, which is the "no auth at all" case.
    if (!c.password.empty()) {
      head += "Authorization: Basic " +
              QByteArray(("admin:" + c.password).c_str()).toBase64().toStdString() + "\r\n";
    }
    const std::string answer = Exchange(game_.port(), head + "\r\n");
    // Twelve characters are "HTTP/1.1 " plus the three-digit status, e.g. "HTTP/1.1 411".
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status)) << answer;
    // The body is everything after the blank line that ends the head, and it must match byte for
    // byte.
    EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), c.body);
  }
  // The refused save without Content-Length must not have counted as a save.
  EXPECT_EQ(game_.State().value("saves").toInt(), 0);
}

TEST_F(GameApiEmulatorTest, PlayersJoinLoadingThenLoadAndLeave) {
  ASSERT_TRUE(game_.Join("Ann", "steam_76561198000000001", 12));
  QJsonObject ann = GetJson("players").value("players").toArray().at(0).toObject();
  // A player who has joined but not yet loaded is listed with a playerId of 32 '0' characters.
  EXPECT_EQ(ann.value("playerId").toString(), QString(32, QLatin1Char('0')));
  EXPECT_EQ(ann.value("userId").toString(), "steam_76561198000000001");
  EXPECT_EQ(ann.value("level").toInt(), 12);

  ASSERT_TRUE(game_.Loaded("steam_76561198000000001"));
  ASSERT_TRUE(game_.Join("Bo", "ps5_4411", 3));
  const QJsonArray both = GetJson("players").value("players").toArray();
  ASSERT_EQ(both.size(), 2);
  // After Loaded, the first listed player no longer has that all-'0' id.
  EXPECT_NE(both[0].toObject().value("playerId").toString(), QString(32, QLatin1Char('0')));
  EXPECT_EQ(GetJson("metrics").value("currentplayernum").toInt(), 2);

  // Leave is keyed by user id, not by name, so only Bo remains.
  ASSERT_TRUE(game_.Leave("steam_76561198000000001"));
  const QJsonArray left = GetJson("players").value("players").toArray();
  ASSERT_EQ(left.size(), 1);
  EXPECT_EQ(left[0].toObject().value("name").toString(), "Bo");
}

TEST_F(GameApiEmulatorTest, ALeanBuildLeavesFieldsOut) {
  ASSERT_TRUE(game_.Join("Ann", "gdk_2535", 4));
  EXPECT_TRUE(GetJson("metrics").contains("days"));
  // Switching to the lean build drops days and basecampnum from metrics and accountName from
  // players, while uptime and userId stay.
  ASSERT_TRUE(game_.SetState({{"build", "lean"}}));
  const QJsonObject metrics = GetJson("metrics");
  EXPECT_FALSE(metrics.contains("days"));
  EXPECT_FALSE(metrics.contains("basecampnum"));
  EXPECT_TRUE(metrics.contains("uptime"));
  const QJsonObject player = GetJson("players").value("players").toArray().at(0).toObject();
  EXPECT_FALSE(player.contains("accountName"));
  EXPECT_TRUE(player.contains("userId"));
}

TEST_F(GameApiEmulatorTest, FaultsRefuseOrDropAndTheJournalKeepsTheOrder) {
  ASSERT_TRUE(game_.SetFault("save", Fault::Body(500, "save failed")));
  ASSERT_TRUE(game_.SetFault("metrics", Fault::Drop()));
  // Hand-built POST with a correct Content-Length, so the 411 rule does not mix with the faults
  // under test.
  auto post = [this](const std::string& name, const std::string& body) {
    return Exchange(
        game_.port(),
        "POST /v1/api/" + name + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
            "Authorization: Basic " +
            QByteArray("admin:").append(kPassword).toBase64().toStdString() +
            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\n\r\n" + body);
  };
  EXPECT_EQ(post("announce", R"({"message":"hi"})").substr(0, 12), "HTTP/1.1 200");
  EXPECT_EQ(post("save", "").substr(0, 12), "HTTP/1.1 500");
  // The metrics fault drops the connection, so the client gets no Result at all.
  EXPECT_FALSE(Get("metrics"));  // dropped: no answer at all

  // The journal keeps arrival order: announce, then the faulted save with its 500, then the
  // metrics tries.
  const QList<test::GameJournalEntry> journal = game_.Journal();
  // The client may try the dropped reading again; each try is journaled, dropped.
  ASSERT_GE(journal.size(), 3);
  EXPECT_EQ(journal[0].endpoint, "announce");
  EXPECT_EQ(journal[0].body.value("message").toString(), "hi");
  EXPECT_EQ(journal[1].endpoint, "save");
  EXPECT_EQ(journal[1].status, 500);
  for (qsizetype i = 2; i < journal.size(); ++i) {
    EXPECT_EQ(journal[i].endpoint, "metrics");
    EXPECT_EQ(journal[i].status, 0);
  }
  // A save answered by the injected 500 is journaled but does not count as a save, while the
  // announcement is still recorded.
  EXPECT_EQ(game_.State().value("saves").toInt(), 0);
  EXPECT_EQ(game_.State().value("announcements").toArray(), QJsonArray({"hi"}));
}

}  // namespace
}  // namespace quillet
