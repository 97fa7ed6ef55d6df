// The HTTP API without the network: every path, method and error, and the
// save behind the admin token.

#include "api.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "chatmind/windows1251.hpp"
#include "responses.h"
#include "support/test_support.h"

namespace chatmind::serve {
namespace {

using nlohmann::json;
using test::TempDir;

// The content type that Send uses by default, and the one that every error response must carry.
constexpr std::string_view kJson = "application/json";
// The admin token; the save accepts only the exact header value Bearer correct horse.
constexpr std::string_view kToken = "correct horse";

// Each test gets a fresh temporary directory holding a two-pair mind, a Mind opened from it, a
// conversation store capped at three, metrics, and an Api that saves back to that file under
// kToken. Members are built in declaration order, so api_ comes last.
class ApiTest : public ::testing::Test {
 protected:
  // The mind file is written here, once dir_ exists. It is opened in SetUp, where ASSERT_TRUE can
  // stop the test.
  ApiTest() {
    test::WriteBytes(dir_.Path("bot.mind"),
                     test::MindFile({"Привет!", "Здравствуй!", "Как дела?", "Отлично."}));
  }

  void SetUp() override { ASSERT_TRUE(mind_.Open(dir_.Path("bot.mind"))); }

  // Builds a Request in field order (method, target, content type, authorization, body) and passes
  // it straight to Handle, with no network involved. The content type defaults to JSON even when
  // the body is empty.
  Response Send(std::string_view method, std::string_view target, std::string_view body = {},
                std::string_view content_type = kJson, std::string_view authorization = {}) {
    return api_.Handle(Request{method, target, content_type, authorization, body});
  }

  // Returns the id from the 201 response. Converting it to std::string throws if the id is missing
  // or is not a string.
  std::string OpenConversation() {
    const Response response = Send("POST", "/v1/conversations");
    EXPECT_EQ(response.status, 201u);
    return json::parse(response.body)["id"];
  }

  // Parses without exceptions, so a body that is not JSON, or has no error member, gives an empty
  // code instead of throwing.
  static std::string ErrorCode(const Response& response) {
    const json body = json::parse(response.body, nullptr, false);
    return body.contains("error") ? body["error"]["code"].get<std::string>() : "";
  }

  // Returns the first header with exactly this name, compared case-sensitively, or an empty
  // string.
  static std::string Header(const Response& response, std::string_view name) {
    for (const auto& [key, value] : response.headers) {
      if (key == name) return value;
    }
    return "";
  }

  TempDir dir_;
  Mind mind_;
  // The cap of three is what AtTheCapNewConversationsAreRefusedWhileOpenOnesTalk reaches with
  // three OpenConversation calls.
  ConversationStore conversations_{mind_, {.max_open = 3}};
  Metrics metrics_;
  // The save path and the token; WithoutATokenOrAFileThereIsNoSave builds Apis with nullopt or an
  // empty path in their place.
  Api api_{mind_, conversations_, metrics_, {dir_.Path("bot.mind"), std::string(kToken)}};
};

TEST_F(ApiTest, ErrorsHaveTheirStatusAndCode) {
  const std::string id = OpenConversation();
  const std::string messages = "/v1/conversations/" + id + "/messages";
  // Thirty-two zeros have the shape of an id but name no open conversation, unlike the xyz target
  // below; both must give unknown_conversation.
  const std::string unknown = "/v1/conversations/" + std::string(32, '0') + "/messages";
  struct Case {
    const char* name;
    std::string method, target, body, content_type;
    unsigned status;
    const char* code;
  };
  // bad_json covers bodies that are not a JSON object: invalid, empty, an array, a lone string, or
  // invalid UTF-8. bad_text covers objects whose text is missing, not a string, or nested. With
  // duplicate keys the last text decides, so a trailing number fails.
  const Case cases[] = {
      {"unknown path", "GET", "/nothing", "", "", 404, "not_found"},
      {"path below a conversation", "POST", "/v1/conversations/" + id + "/x", "", "", 404,
       "not_found"},
      {"page by POST", "POST", "/", "", "", 405, "method_not_allowed"},
      {"list conversations", "GET", "/v1/conversations", "", "", 405, "method_not_allowed"},
      {"messages by GET", "GET", messages, "", "", 405, "method_not_allowed"},
      {"conversation by GET", "GET", "/v1/conversations/" + id, "", "", 405, "method_not_allowed"},
      {"health by POST", "POST", "/healthz", "", "", 405, "method_not_allowed"},
      {"not JSON", "POST", messages, "{\"text\": ", std::string(kJson), 400, "bad_json"},
      {"no body", "POST", messages, "", "", 400, "bad_json"},
      {"an array", "POST", messages, "[\"Привет!\"]", std::string(kJson), 400, "bad_json"},
      {"invalid UTF-8", "POST", messages, "{\"text\": \"\xFF\"}", std::string(kJson), 400,
       "bad_json"},
      {"no text", "POST", messages, "{\"said\": \"Привет!\"}", std::string(kJson), 400, "bad_text"},
      {"a number", "POST", messages, "{\"text\": 5}", std::string(kJson), 400, "bad_text"},
      {"null", "POST", messages, "{\"text\": null}", std::string(kJson), 400, "bad_text"},
      {"a string alone", "POST", messages, "\"Привет!\"", std::string(kJson), 400, "bad_json"},
      {"text only inside another object", "POST", messages, "{\"a\": {\"text\": \"Привет!\"}}",
       std::string(kJson), 400, "bad_text"},
      {"an object as text", "POST", messages, "{\"text\": {\"text\": \"Привет!\"}}",
       std::string(kJson), 400, "bad_text"},
      {"the last of two texts a number", "POST", messages, "{\"text\": \"Привет!\", \"text\": 5}",
       std::string(kJson), 400, "bad_text"},
      {"plain text", "POST", messages, "Привет!", "text/plain", 415, "unsupported_media_type"},
      {"an emoji", "POST", messages, "{\"text\": \"\xF0\x9F\x98\x80\"}", std::string(kJson), 422,
       "unencodable_text"},
      {"unknown conversation", "POST", unknown, "{\"text\": \"Привет!\"}", std::string(kJson), 404,
       "unknown_conversation"},
      {"an id that is no id", "POST", "/v1/conversations/xyz/messages", "{\"text\": \"Привет!\"}",
       std::string(kJson), 404, "unknown_conversation"},
      {"close an unknown one", "DELETE", "/v1/conversations/" + std::string(32, '0'), "", "", 404,
       "unknown_conversation"},
  };
  for (const Case& c : cases) {
    const Response response = Send(c.method, c.target, c.body, c.content_type);
    EXPECT_EQ(response.status, c.status) << c.name << ": " << response.body;
    EXPECT_EQ(ErrorCode(response), c.code) << c.name;
    EXPECT_EQ(response.content_type, kJson) << c.name;
    // Every 405 must name the allowed methods in an Allow header.
    if (c.status == 405) {
      EXPECT_FALSE(Header(response, "Allow").empty()) << c.name;
    }
  }
  // The 422 message must quote the character and give its code point.
  const json unencodable =
      json::parse(Send("POST", messages, "{\"text\": \"\xF0\x9F\x98\x80\"}").body);
  EXPECT_EQ(unencodable["error"]["message"], "«😀» (U+1F600) has no Windows-1251 form");
  // The content type's parameters and case do not matter.
  EXPECT_EQ(
      Send("POST", messages, "{\"text\": \"Привет!\"}", "Application/JSON; charset=utf-8").status,
      200u);
}

TEST_F(ApiTest, AConversationRepliesExplainsAndCloses) {
  const std::string id = OpenConversation();
  const std::string messages = "/v1/conversations/" + id + "/messages";
  Response response = Send("POST", messages, R"({"text": "Привет!"})");
  ASSERT_EQ(response.status, 200u);
  EXPECT_EQ(json::parse(response.body), json({{"reply", "Здравствуй!"}}));

  // ?explain=1 adds an explanation. Its learned pair is the previous reply Здравствуй! as key and
  // this message as reply.
  response = Send("POST", messages + "?explain=1", R"({"text": "Как дела?"})");
  ASSERT_EQ(response.status, 200u);
  const json body = json::parse(response.body);
  EXPECT_EQ(body["reply"], "Отлично.");
  const json& explanation = body["explanation"];
  EXPECT_EQ(explanation["strategy"], "exact_phrase");
  EXPECT_EQ(explanation["key"], "Как дела?");
  EXPECT_EQ(explanation["summary"], "exact phrase: the text equals the key «Как дела?»");
  EXPECT_EQ(explanation["learned"], json({{"key", "Здравствуй!"}, {"reply", "Как дела?"}}));
  for (const char* key : {"sentence", "index_entry", "words"})
    EXPECT_TRUE(explanation.contains(key));

  // Both replies came from the exact_phrase strategy, so its counter reads 2. Only the second
  // message was learned, so the learned count is 1.
  const std::string metrics = Send("GET", "/metrics").body;
  EXPECT_NE(metrics.find("chatmind_replies_total{strategy=\"exact_phrase\"} 2\n"),
            std::string::npos);
  EXPECT_NE(metrics.find("chatmind_learned_pairs_total 1\n"), std::string::npos);
  EXPECT_NE(metrics.find("chatmind_reply_duration_seconds_count 2\n"), std::string::npos);
  EXPECT_NE(metrics.find("chatmind_open_conversations 1\n"), std::string::npos);

  // After the 204, the same messages path must answer unknown_conversation.
  EXPECT_EQ(Send("DELETE", "/v1/conversations/" + id).status, 204u);
  EXPECT_EQ(ErrorCode(Send("POST", messages, R"({"text": "Привет!"})")), "unknown_conversation");
}

// With max_open at 3, the fourth open must get 429 with a Retry-After header. The first
// conversation must still reply.
TEST_F(ApiTest, AtTheCapNewConversationsAreRefusedWhileOpenOnesTalk) {
  const std::string first = OpenConversation();
  OpenConversation();
  OpenConversation();
  const Response refused = Send("POST", "/v1/conversations");
  EXPECT_EQ(refused.status, 429u);
  EXPECT_EQ(ErrorCode(refused), "too_many_conversations");
  EXPECT_FALSE(Header(refused, "Retry-After").empty());
  EXPECT_EQ(
      Send("POST", "/v1/conversations/" + first + "/messages", R"({"text": "Привет!"})").status,
      200u);
}

TEST_F(ApiTest, TheSaveNeedsTheTokenAndWritesTheMind) {
  const std::string id = OpenConversation();
  Send("POST", "/v1/conversations/" + id + "/messages", R"({"text": "Привет!"})");
  Send("POST", "/v1/conversations/" + id + "/messages", R"({"text": "Пока!"})");
  // Each wrong value differs from the right one by a missing scheme, a missing token, a character
  // too few or too many, case, or a scheme other than Bearer. Every one must get 401 with a Bearer
  // challenge.
  for (const std::string_view wrong :
       {"", "correct horse", "Bearer ", "Bearer correct hors", "Bearer correct horses",
        "Bearer CORRECT HORSE", "Basic correct horse"}) {
    const Response response = Send("POST", "/v1/mind/save", "", "", wrong);
    EXPECT_EQ(response.status, 401u) << wrong;
    EXPECT_EQ(Header(response, "WWW-Authenticate"), "Bearer") << wrong;
  }
  const Response saved = Send("POST", "/v1/mind/save", "", "", "Bearer correct horse");
  ASSERT_EQ(saved.status, 200u) << saved.body;
  EXPECT_EQ(json::parse(saved.body)["saved"], true);
  // Пока! was learned from the second message and can reach the file only through this save.
  EXPECT_NE(test::ReadBytes(dir_.Path("bot.mind")).find(test::W("Пока!")), std::string::npos);
  // After a real save, the last-save duration metric must not read exactly 0.
  EXPECT_EQ(Send("GET", "/metrics").body.find("chatmind_last_save_duration_seconds 0\n"),
            std::string::npos);
}

TEST_F(ApiTest, WithoutATokenOrAFileThereIsNoSave) {
  // Without a token the save route must answer not_found, even to an empty Bearer. Without a path
  // it must answer read_only, even with the right token.
  Api no_token(mind_, conversations_, metrics_, {dir_.Path("bot.mind"), std::nullopt});
  EXPECT_EQ(ErrorCode(no_token.Handle({"POST", "/v1/mind/save", "", "Bearer ", ""})), "not_found");
  Api read_only(mind_, conversations_, metrics_, {"", std::string(kToken)});
  EXPECT_EQ(ErrorCode(read_only.Handle({"POST", "/v1/mind/save", "", "Bearer correct horse", ""})),
            "read_only");
}

TEST_F(ApiTest, ThePageAndHealthAreServed) {
  const Response page = Send("GET", "/");
  EXPECT_EQ(page.status, 200u);
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("<html"), std::string::npos);
  // The page must carry a Content-Security-Policy whose default source is none.
  EXPECT_NE(Header(page, "Content-Security-Policy").find("default-src 'none'"), std::string::npos);
  for (const char* part : {"/base.css", "/chat.css", "/chat.js"})
    EXPECT_EQ(Send("GET", part).status, 200u) << part;
  const Response health = Send("GET", "/healthz");
  EXPECT_EQ(health.status, 200u);
  EXPECT_EQ(json::parse(health.body), json({{"status", "ok"}}));
}

// Replies are written without a JSON document: every character a reply
// can hold must come out as a document writes it.
TEST(JsonStringTest, WritesStringsAsDocumentsDo) {
  // Bytes 1 to 255 are passed through AppendUtf8, so the cases hold every character those bytes
  // turn into.
  std::string every_byte;
  for (int byte = 1; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  std::string every_character;
  AppendUtf8(every_byte, every_character);
  const std::string cases[] = {"", "Привет!", "a \"quoted\" \\ path/", "\b\f\n\r\t\x01\x1F\x7F",
                               every_character};
  for (const std::string& text : cases) {
    std::string written = "before";
    AppendJsonString(text, written);
    // AppendJsonString must append after the text already there. The result must match nlohmann's
    // dump with no indentation, non-ASCII left as is, and invalid UTF-8 replaced.
    EXPECT_EQ(written, "before" + json(text).dump(-1, ' ', false, json::error_handler_t::replace))
        << text;
  }
}

}  // namespace
}  // namespace chatmind::serve
