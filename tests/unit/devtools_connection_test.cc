/*
 * Checks the way of DevTools messages from raw pipe bytes to callbacks, layer by layer. The framer
 * tests feed NUL-ended messages in awkward pieces; the body test compares message texts before and
 * after large request bodies become null. The connection tests play the browser, keeping toUs[1]
 * to speak and fromUs[0] to listen, and look at which callbacks ran. A command has to be sent
 * before its reply is fed in, since replies find their callback by id.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "platform/web/chromium/devtools_connection.h"
#include "platform/web/chromium/message_framer.h"
#include "platform/web/chromium/pipe_transport.h"
#include "platform/web/chromium/request_bodies.h"

using platform::chromium::DevToolsConnection;
using platform::chromium::Json;
using platform::chromium::MessageFramer;
using platform::chromium::PipeTransport;

namespace {
// The text of the next message, "<cut> " before that of a cut one, or "-".
std::string nextOf(MessageFramer& framer) {
  auto message = framer.next();
  if (!message) return "-";
  return (message->cut ? "<cut> " : "") + message->text;
}
}  // namespace

TEST(MessageFramer, SplitsPartialAndManyMessages) {
  MessageFramer framer;
  // The length is given because a string made from the literal alone would end at its first NUL.
  // The 29 bytes are 8 + 1, then 14 + 1, then 5 of a message without its end.
  std::string stream = std::string("{\"id\":1}\0{\"method\":\"A\"}\0{\"id\"", 29);
  framer.append(stream.data(), stream.size());
  EXPECT_EQ(nextOf(framer), "{\"id\":1}");
  EXPECT_EQ(nextOf(framer), "{\"method\":\"A\"}");
  EXPECT_EQ(nextOf(framer), "-");
  framer.append(":2}", 3);
  EXPECT_EQ(nextOf(framer), "-");
  framer.append("\0", 1);
  EXPECT_EQ(nextOf(framer), "{\"id\":2}");
  EXPECT_EQ(framer.pendingBytes(), 0u);
}

// A message past the bound keeps only its head; the messages around it
// come whole, and a stream that never ends its message holds no more.
TEST(MessageFramer, AMessageTooLargeComesCutAndTheStreamGoesOn) {
  const size_t most = 4 * MessageFramer::HEAD_BYTES;
  MessageFramer framer(most);
  // Each half of this text is longer than the bound, so the first half alone already overflows it.
  // The closing quote and braces come only with the end below.
  std::string big = "{\"method\":\"Fetch.requestPaused\",\"params\":{\"postData\":\"" +
                    std::string(3 * most, 'x');
  framer.append("{\"id\":1}\0", 9);
  framer.append(big.data(), big.size() / 2);
  EXPECT_EQ(nextOf(framer), "{\"id\":1}");
  // Even past the bound a message is held back until its NUL arrives; it does not come out as cut
  // the moment it overflows.
  EXPECT_EQ(nextOf(framer), "-");
  for (int i = 0; i < 100; ++i) {  // without end: nothing more is kept
    framer.append(big.data() + big.size() / 2, big.size() / 2);
    EXPECT_EQ(nextOf(framer), "-");
    EXPECT_LT(framer.pendingBytes(), most);
  }
  std::string end = std::string("\"}}\0{\"id\":2}\0", 13);
  framer.append(end.data(), end.size());
  EXPECT_EQ(nextOf(framer), "<cut> " + big.substr(0, MessageFramer::HEAD_BYTES));
  EXPECT_EQ(nextOf(framer), "{\"id\":2}");
  EXPECT_EQ(nextOf(framer), "-");
}

TEST(RequestBodies, AreDroppedFromLargeMessagesOnly) {
  using platform::chromium::REQUEST_BODY_SCAN_BYTES;
  using platform::chromium::withoutRequestBodies;
  std::string body(REQUEST_BODY_SCAN_BYTES, 'b');
  // Pairs of input and expected text. The second is the hardest: a bracket inside a string must
  // not end the array, spaces may surround the colon, and the body ends in an escaped quote and an
  // escaped backslash before its real closing quote.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"request":{"url":"u","postData":")" + body + R"(","hasPostData":true}})",
       R"({"request":{"url":"u","postData":null,"hasPostData":true}})"},
      {R"({"r":{"postDataEntries":[{"bytes":")" + body + R"("},{"bytes":"]}"}], "postData" : ")" +
           body + R"(\"\\"}})",
       R"({"r":{"postDataEntries":null, "postData" : null}})"},
      // Text that only looks like the member, inside a string, stays.
      {R"({"url":"a\"postData\":1)" + body + R"("})",
       R"({"url":"a\"postData\":1)" + body + R"("})"},
      {R"({"postDataX":")" + body + R"("})", R"({"postDataX":")" + body + R"("})"},
      // Cut off: left for the parser to refuse.
      {R"({"postData":")" + body, R"({"postData":")" + body},
      // A small message is not looked at.
      {R"({"postData":"small"})", R"({"postData":"small"})"},
  };
  for (const auto& [message, expected] : cases) {
    std::string result = withoutRequestBodies(message);
    EXPECT_EQ(result, expected) << result.substr(0, 120);
    // Fails only when a message that parsed before no longer does; the cut-off case is unreadable
    // both times, which is allowed.
    EXPECT_FALSE(Json::parse(result, nullptr, false).is_discarded() &&
                 !Json::parse(message, nullptr, false).is_discarded());
  }
}

// Recorded browser messages go through a real pipe into the connection.
TEST(DevToolsConnection, MatchesRepliesToCommandsAndRoutesEventsBySession) {
  int toUs[2], fromUs[2];
  ASSERT_EQ(::pipe(toUs), 0);
  ASSERT_EQ(::pipe(fromUs), 0);
  std::vector<std::string> events;
  bool closed = false;
  DevToolsConnection connection(
      std::make_unique<PipeTransport>(platform::UniqueFd(toUs[0]), platform::UniqueFd(fromUs[1])),
      [&](const std::string& method, const Json& params, const std::string& session) {
        events.push_back(session + "|" + method + "|" + params.value("frameId", ""));
      },
      [&](const std::string&) { closed = true; });

  std::string firstResult, secondError;
  connection.send("Target.createTarget", {{"url", "about:blank"}}, "",
                  [&](const Json& result, const Json* error) {
                    firstResult = error ? "error" : result.value("targetId", "");
                  });
  connection.send("Page.navigate", {{"url", "x"}}, "S1", [&](const Json&, const Json* error) {
    secondError = error ? error->value("message", "") : "none";
  });
  char sent[512] = {};
  // One read has to bring both commands, as both are parsed from this buffer, and the main loop
  // has not run yet.
  ssize_t n = ::read(fromUs[0], sent, sizeof sent - 1);
  ASSERT_GT(n, 0);
  std::string wire(sent, static_cast<size_t>(n));
  size_t nul = wire.find('\0');
  ASSERT_NE(nul, std::string::npos);
  Json first = Json::parse(wire.substr(0, nul));
  EXPECT_EQ(first["method"], "Target.createTarget");
  EXPECT_FALSE(first.contains("sessionId"));
  Json second = Json::parse(wire.substr(nul + 1, wire.find('\0', nul + 1) - nul - 1));
  EXPECT_EQ(second["sessionId"], "S1");

  // The error for the second command comes before the result of the first, so replies handed out
  // in sending order would reach the wrong callbacks. The text that is not JSON must not keep the
  // event after it from arriving.
  std::string recorded =
      std::string(
          "{\"method\":\"Page.frameStartedLoading\",\"params\":{\"frameId\":\"F\"},"
          "\"sessionId\":\"S1\"}") +
      '\0' + "{\"id\":" + std::to_string(second["id"].get<int>()) +
      ",\"error\":{\"code\":-32000,\"message\":\"Cannot navigate to invalid URL\"},"
      "\"sessionId\":\"S1\"}" +
      '\0' + "{\"id\":" + std::to_string(first["id"].get<int>()) +
      ",\"result\":{\"targetId\":\"T1\"}}" + '\0' + "not json" + '\0' +
      "{\"method\":\"Fetch.requestPaused\",\"params\":{}}";
  // Written in two pieces, the last message split.
  ASSERT_GT(::write(toUs[1], recorded.data(), recorded.size()), 0);
  ASSERT_EQ(::write(toUs[1], "\0", 1), 1);
  ::close(toUs[1]);
  // With the write end closed, the connection reaches the end of the stream after the queued
  // messages and reports it; 50 slices bound the wait otherwise.
  for (int i = 0; i < 50 && !closed; ++i) platform::runMainLoopSlice(0.1);
  EXPECT_EQ(firstResult, "T1");
  EXPECT_EQ(secondError, "Cannot navigate to invalid URL");
  EXPECT_EQ(events,
            (std::vector<std::string>{"S1|Page.frameStartedLoading|F", "|Fetch.requestPaused|"}));
  EXPECT_TRUE(closed);
  ::close(fromUs[0]);
}

// Messages whose members have other types than the protocol gives them are
// dropped, with a note, before anything reads them.
TEST(DevToolsConnection, MessagesOfTheWrongShapeAreDroppedWithANote) {
  int toUs[2], fromUs[2];
  ASSERT_EQ(::pipe(toUs), 0);
  ASSERT_EQ(::pipe(fromUs), 0);
  std::vector<std::string> events, notes;
  DevToolsConnection connection(
      std::make_unique<PipeTransport>(platform::UniqueFd(toUs[0]), platform::UniqueFd(fromUs[1])),
      [&](const std::string& method, const Json&, const std::string& session) {
        events.push_back(session + "|" + method);
      },
      [](const std::string&) {}, [&](const std::string& note) { notes.push_back(note); });
  int replies = 0;
  // Leaves one command open, so that a malformed reply has something it could wrongly complete. It
  // is the connection's first command and has id 1, which the replies below use.
  connection.send("A", Json::object(), "", [&](const Json&, const Json*) { ++replies; });
  // The second and third name the open command but carry a result or error of the wrong type; the
  // text id and 1.5 must not be taken for 1.
  const char* malformed[] = {
      R"({"id":"1","result":{}})",
      R"({"id":1,"result":"text"})",
      R"({"id":1,"error":[1]})",
      R"({"id":1.5,"result":{}})",
      R"({"method":7})",
      R"({"method":"E","params":[1]})",
      R"({"method":"E","sessionId":5})",
      R"([1,2])",
      R"({"truncated":)",
  };
  for (const char* text : malformed) connection.handleMessage(text);
  EXPECT_EQ(notes.size(), std::size(malformed));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(replies, 0);
  // The dropped replies must not have used up the open command: this well-formed one still reaches
  // its callback, once.
  connection.handleMessage(R"({"id":1,"result":{}})");
  connection.handleMessage(R"({"method":"E","params":{"x":1},"sessionId":"S"})");
  EXPECT_EQ(replies, 1);
  EXPECT_EQ(events, std::vector<std::string>{"S|E"});
  ::close(toUs[1]);
  ::close(fromUs[0]);
}
