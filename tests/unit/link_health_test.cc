#include "iconify/link_health.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using iconify::deadLinkOfAnswer;
using iconify::deadLinkOfFailure;
using iconify::LinkCheck;
using iconify::linkCheckRecord;
using iconify::parseLinkCheckRecord;

// What a failed load says of its link: dead for a name that does not
// resolve, a refused or reset connection and a certificate not valid for
// the site; a page that did not answer, or one the tool refused, is not.
TEST(LinkHealth, FailuresThatMakeALinkDead) {
  struct Case {
    const char* errorName;
    const char* cause;  // nullptr: not dead
  };
  for (const Case& c :
       {Case{"net::ERR_NAME_NOT_RESOLVED", "no-such-host"},
        Case{"net::ERR_CONNECTION_REFUSED", "refused"}, Case{"net::ERR_CONNECTION_RESET", "reset"},
        Case{"net::ERR_SOCKET_NOT_CONNECTED", "reset"},
        Case{"net::ERR_CERT_AUTHORITY_INVALID", "certificate"},
        Case{"net::ERR_CERT_COMMON_NAME_INVALID", "certificate"},
        Case{"net::ERR_CERT_DATE_INVALID", "certificate"}, Case{"net::ERR_TIMED_OUT", nullptr},
        Case{"net::ERR_CONNECTION_TIMED_OUT", nullptr}, Case{"net::ERR_ABORTED", nullptr},
        Case{"net::ERR_INTERNET_DISCONNECTED", nullptr}, Case{"", nullptr}}) {
    SCOPED_TRACE(c.errorName);
    auto dead = deadLinkOfFailure(c.errorName);
    ASSERT_EQ(dead.has_value(), c.cause != nullptr);
    if (dead) {
      EXPECT_EQ(dead->cause, c.cause);
      EXPECT_FALSE(dead->words.empty());
    }
  }
}

// What the main document's answer says: 404 and 410 are dead, a server
// error only when met twice, a login, a bot wall and a busy server are
// alive; a deep address sent to another site's front page has moved, but
// not one sent to its own site's front page (also from http to https or
// from a subdomain), nor to another site's page, nor a front page sent on.
TEST(LinkHealth, AnswersThatMakeALinkDead) {
  struct Case {
    int status;
    const char* requested;
    const char* landed;
    const char* cause;  // nullptr: not dead
    int code;
    bool second;
  };
  const char* deep = "http://shop.example.co.uk/products/42?id=7";
  for (const Case& c : {
           Case{404, deep, deep, "not-found", 404, false},
           Case{410, deep, deep, "gone", 410, false},
           Case{503, deep, deep, "server-error", 503, true},
           Case{500, deep, deep, "server-error", 500, true},
           Case{200, deep, deep, nullptr, 0, false},
           Case{401, deep, deep, nullptr, 0, false},
           Case{403, deep, deep, nullptr, 0, false},
           Case{429, deep, deep, nullptr, 0, false},
           Case{200, deep, "https://parked-names.test/", "moved", 0, false},
           Case{200, deep, "https://parked-names.test/?", "moved", 0, false},
           Case{200, deep, "https://www.example.co.uk/", nullptr, 0, false},
           Case{200, deep, "http://example.co.uk", nullptr, 0, false},
           Case{200, deep, "https://other.test/products/42", nullptr, 0, false},
           Case{200, deep, "https://other.test/?from=old", nullptr, 0, false},
           Case{200, "http://old.example/", "https://new.example/", nullptr, 0, false},
           Case{200, "http://127.0.0.1:8080/page", "http://127.0.0.2:8080/", "moved", 0, false},
           Case{200, "http://blog.example.com/post/1", "https://example.com/", nullptr, 0, false},
       }) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.requested + " -> " + c.landed);
    auto dead = deadLinkOfAnswer(c.status, c.requested, c.landed);
    ASSERT_EQ(dead.has_value(), c.cause != nullptr);
    if (dead) {
      EXPECT_EQ(dead->cause, c.cause);
      EXPECT_EQ(dead->code, c.code);
      EXPECT_EQ(dead->needsSecondCheck, c.second);
    }
  }
  EXPECT_EQ(deadLinkOfAnswer(404, deep, deep)->words, "not found (404)");
}

// The record in the file's metadata reads back as written; a damaged one
// (another program's, or cut short) is no record.
TEST(LinkHealth, TheCheckRecordReadsBackAndRefusesDamage) {
  for (const LinkCheck& check :
       {LinkCheck{"dead", "not-found", 404, 1798161428}, LinkCheck{"alive", "", 200, 1},
        LinkCheck{"unknown", "server-error", 503, 0}}) {
    auto back = parseLinkCheckRecord(linkCheckRecord(check));
    ASSERT_TRUE(back) << linkCheckRecord(check);
    EXPECT_EQ(back->state, check.state);
    EXPECT_EQ(back->cause, check.cause);
    EXPECT_EQ(back->code, check.code);
    EXPECT_EQ(back->checkedAt, check.checkedAt);
  }
  for (const char* damaged : {"", "dead", "dead\tnot-found\t404", "lost\t\t0\t1",
                              "dead\tnot-found\t40x\t1", "alive\t\t200\t"})
    EXPECT_FALSE(parseLinkCheckRecord(damaged)) << damaged;
}
