#include <gtest/gtest.h>

#include "platform/net/url.h"
#include "platform/web/chromium/url_policy.h"

using namespace platform;

TEST(Url, SchemesOriginsAndResolving) {
  EXPECT_EQ(urlScheme(" \tHTTP://x/"), "http");
  EXPECT_EQ(urlScheme("java\nscript:alert(1)"), "javascript");  // as a browser reads it
  EXPECT_EQ(urlScheme("no address"), "");
  EXPECT_EQ(urlScheme("//host/path"), "");
  EXPECT_EQ(urlOrigin("https://a.example:8443/x/y?z"), "https://a.example:8443");
  EXPECT_EQ(urlOrigin("http://127.0.0.1/"), "http://127.0.0.1");
  EXPECT_EQ(urlOrigin("data:text/html,x"), std::nullopt);
  EXPECT_EQ(resolveURL("http://h/a/b.html", "icon.png"), "http://h/a/icon.png");
  EXPECT_EQ(resolveURL("http://h/a/b.html", "/i.ico"), "http://h/i.ico");
  EXPECT_EQ(resolveURL("http://h/a/b.html", "//cdn.example/i.png"), "http://cdn.example/i.png");
  EXPECT_EQ(resolveURL("http://h/a/", "data:image/png;base64,AA=="), "data:image/png;base64,AA==");
}

TEST(Url, PasswordsAreMaskedForDisplay) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://ann:secret@host/p", "http://ann:***@host/p"},
      {"https://ann:s%40cr:et@host:81/?q=a@b", "https://ann:***@host:81/?q=a@b"},
      {"http://ann@host/", "http://ann@host/"},
      {"http://host/path?x=a:b@c", "http://host/path?x=a:b@c"},
      {"mailto:ann@host", "mailto:ann@host"},
      // As a browser reads them, without "//" or with backslashes.
      {"http:ann:secret@host/p", "http:ann:***@host/p"},
      {"https:ann:secret@host", "https:ann:***@host"},
      {"http:\\\\ann:secret@host\\p", "http:\\\\ann:***@host\\p"},
      {" HTTP:/ann:secret@host", " HTTP:/ann:***@host"},
      {"ftp://ann:secret@host/", "ftp://ann:***@host/"},
      // Tokens in the query, as remote browsers take them.
      {"wss://farm.test/devtools?token=s3cr3t&x=1", "wss://farm.test/devtools?token=***&x=1"},
      {"http://h/?a=1;Access_Token=s3cr3t#frag", "http://h/?a=1;Access_Token=***#frag"},
      {"http://h/?tokens=1&token", "http://h/?tokens=1&token"},
  };
  for (auto [url, shown] : cases) EXPECT_EQ(urlWithPasswordMasked(url), shown) << url;
}

TEST(Url, DataUrlsAreDecodedWithinTheirBound) {
  EXPECT_EQ(decodeDataURL("data:image/png;base64,SGVsbG8=", 100), "Hello");
  EXPECT_EQ(decodeDataURL("data:,a%20b", 100), "a b");
  EXPECT_EQ(decodeDataURL("data:text/plain;BASE64,SGVsbG8=", 3), std::nullopt);
  EXPECT_EQ(decodeDataURL("data:no comma", 100), std::nullopt);
  EXPECT_EQ(decodeDataURL("http://x/", 100), std::nullopt);
}

TEST(UrlPolicy, LinkFilesNeverChooseALocalFileOrAnotherScheme) {
  struct Case {
    const char* url;
    bool allowed, allowedWithFiles;
  };
  const Case cases[] = {
      {"http://example.com/", true, true},
      {"HTTPS://example.com/", true, true},
      {"data:text/html,<p>x", true, true},
      {"about:blank", true, true},
      {"  about:BLANK ", true, true},
      {"file:///etc/shadow", false, true},
      {" FILE:///home/you/.ssh/id_rsa", false, true},
      {"view-source:file:///etc/passwd", false, false},
      {"view-source:http://example.com/", false, false},
      {"javascript:alert(1)", false, false},
      {"java\tscript:alert(1)", false, false},
      {"chrome://settings", false, false},
      {"devtools://devtools/bundled/inspector.html", false, false},
      {"about:settings", false, false},
      {"blob:http://example.com/1", false, false},
      {"filesystem:http://example.com/x", false, false},
      {"this is no address", true, true},  // the browser refuses it as invalid
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chromium::mayLoadURL(c.url, false), c.allowed) << c.url;
    EXPECT_EQ(chromium::mayLoadURL(c.url, true), c.allowedWithFiles) << c.url;
  }
}
