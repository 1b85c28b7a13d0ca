// ExtractField, DelimiterPos and the URL split of the HTTP client.
#include <gtest/gtest.h>

#include "framework/SysUtils.h"
#include "http/HttpUrl.h"
#include "socket/SecureChannel.h"

namespace {

TEST(ExtractField, FieldsBetweenDelimiters) {
  EXPECT_EQ(ExtractField("a:b:c", ':', 1), "a");
  EXPECT_EQ(ExtractField("a:b:c", ':', 2), "b");
  EXPECT_EQ(ExtractField("a:b:c", ':', 3), "c");
  EXPECT_EQ(ExtractField("a:b:c", ':', 4), "");
}

TEST(ExtractField, AdjacentDelimitersEncloseAnEmptyField) {
  EXPECT_EQ(ExtractField("http://host/x", '/', 2), "");
  EXPECT_EQ(ExtractField("http://host/x", '/', 3), "host");
  EXPECT_EQ(ExtractField("http://host/x", '/', 4), "x");
}

TEST(ExtractField, NoDelimiterGivesTheWholeTextForTheFirstField) {
  EXPECT_EQ(ExtractField("HTTP/1.0\r\n", ' ', 1), "HTTP/1.0\r\n");
  EXPECT_EQ(ExtractField("HTTP/1.0 200\r\n", ' ', 2), "200\r\n");
  EXPECT_EQ(ExtractField("", ' ', 1), "");
  EXPECT_EQ(ExtractField("abc", ' ', 0), "");
}

TEST(DelimiterPos, OneBasedPositionOfTheNthOccurrence) {
  EXPECT_EQ(DelimiterPos("http://host/a", '/', 1), 6);
  EXPECT_EQ(DelimiterPos("http://host/a", '/', 3), 12);
}

TEST(DelimiterPos, PastTheEndWhenMissingOrLast) {
  EXPECT_EQ(DelimiterPos("http://host", '/', 3), 12);
  EXPECT_EQ(DelimiterPos("http://host/", '/', 3), 13);
  EXPECT_EQ(DelimiterPos("", '/', 1), 1);
}

TUrlParts Parsed(const std::string& url, int port = 0, const std::string& host = "prev") {
  TUrlParts p;
  p.RequestURL = url;
  p.Port = port;
  p.Host = host;
  ParseUrlParts(p);
  return p;
}

TEST(ParseUrl, BareHostGetsPort80AndSlash) {
  TUrlParts p = Parsed("host");
  EXPECT_EQ(p.Host, "host");
  EXPECT_EQ(p.Port, 80);
  EXPECT_EQ(p.RequestPath, "/");
  EXPECT_EQ(p.RequestURL, "host/");
}

TEST(ParseUrl, ExplicitPortAndPath) {
  TUrlParts p = Parsed("http://host:8080/a/b");
  EXPECT_EQ(p.Host, "host");
  EXPECT_EQ(p.Port, 8080);
  EXPECT_EQ(p.RequestPath, "/a/b");
  EXPECT_EQ(Parsed("http://other/", p.Port).Port, 80);
}

TEST(ParseUrl, HostWithPortAndNoScheme) {
  TUrlParts p = Parsed("host:8080");
  EXPECT_EQ(p.Host, "host");
  EXPECT_EQ(p.Port, 8080);
  EXPECT_EQ(p.RequestURL, "host:8080/");
}

TEST(ParseUrl, SchemesSetTheirPorts) {
  EXPECT_EQ(Parsed("ftp://host/x").Port, 21);
  EXPECT_EQ(Parsed("gopher://host/x").Port, 70);
  EXPECT_EQ(Parsed("FTP://host/x").Port, 21);
  EXPECT_EQ(Parsed("news://host/x", 1234).Port, 80);
}

TEST(ParseUrl, UserPortSurvivesOnlyWithoutColon) {
  EXPECT_EQ(Parsed("host/x", 8000).Port, 8000);
  EXPECT_EQ(Parsed("http://host/x", 8000).Port, 80);
}

// With TLS: port 443 unless given, and the scheme is kept as the port is.
// Without: the old refusal.
TEST(ParseUrl, HttpsIsSecureOrRefusedInAnyCase) {
  for (const char* url : {"https://host/", "HTTPS://host/"}) {
    if (!TSecureChannel::Available()) {
      EXPECT_THROW(Parsed(url), Exception);
      continue;
    }
    TUrlParts p = Parsed(url);
    EXPECT_EQ(p.Port, 443);
    EXPECT_EQ(p.Scheme, "https");
  }
  if (!TSecureChannel::Available()) {
    try {
      Parsed("https://host/");
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "HTTP Secure Socket is not supported");
    }
    return;
  }
  TUrlParts p = Parsed("https://host:8443/x");
  EXPECT_EQ(p.Port, 8443);
  EXPECT_EQ(p.Scheme, "https");
  p.RequestURL = "/y";  // a path alone keeps the scheme, like the port
  ParseUrlParts(p);
  EXPECT_EQ(p.Scheme, "https");
  p.RequestURL = "http://host/";
  ParseUrlParts(p);
  EXPECT_EQ(p.Scheme, "http");
  EXPECT_EQ(p.Port, 80);
}

TEST(ParseUrl, EmptyUrlIsRefused) {
  try {
    Parsed("");
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Empty URL");
  }
}

TEST(ParseUrl, PortThatIsNotANumberIsAConvertErrorAfterEarlierSteps) {
  TUrlParts p;
  p.RequestURL = "http://host:abc/";
  p.Host = "prev";
  try {
    ParseUrlParts(p);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
  }
  EXPECT_EQ(p.Port, 80);  // the scheme step ran first
  EXPECT_EQ(p.Host, "prev");
}

TEST(ParseUrl, PathOnlyKeepsHostAndPort) {
  TUrlParts p = Parsed("/path", 8080, "keep");
  EXPECT_EQ(p.Host, "keep");
  EXPECT_EQ(p.Port, 8080);
  EXPECT_EQ(p.RequestPath, "/path");
}

TEST(ParseUrl, SlashAfterHostIsDoubledInTheUrl) {
  TUrlParts p = Parsed("http://host/");
  EXPECT_EQ(p.RequestPath, "/");
  EXPECT_EQ(p.RequestURL, "http://host//");
  EXPECT_EQ(p.Host, "host");
}

TEST(ParseUrl, SchemeWithoutPathGetsSlash) {
  TUrlParts p = Parsed("http://host");
  EXPECT_EQ(p.RequestPath, "/");
  EXPECT_EQ(p.RequestURL, "http://host/");
}

TEST(ParseUrl, PathIsCutAt256Characters) {
  TUrlParts p = Parsed("http://host/" + std::string(300, 'a'));
  EXPECT_EQ(p.RequestPath.size(), 256u);
  EXPECT_EQ(p.RequestPath[0], '/');
}

TEST(ParseUrl, HostPartWithTwoColonsTakesTheSecondField) {
  TUrlParts p = Parsed("http://host:81:82/");
  EXPECT_EQ(p.Port, 81);
  EXPECT_EQ(p.Host, "host");
}

TEST(ParseUrl, UserInfoLeavesTheUrlAndBlanksInThePathAreEncoded) {
  TUrlParts p = Parsed("http://me:p%40ss@host:8080/a b/c");
  EXPECT_TRUE(p.HasUserInfo);
  EXPECT_EQ(p.User, "me");
  EXPECT_EQ(p.Password, "p@ss");
  EXPECT_EQ(p.Host, "host");
  EXPECT_EQ(p.Port, 8080);
  EXPECT_EQ(p.RequestPath, "/a%20b/c");
  EXPECT_EQ(p.RequestURL, "http://host:8080/a%20b/c");
  TUrlParts bare = Parsed("user:pw@host");
  EXPECT_EQ(bare.Host, "host");
  EXPECT_EQ(bare.Port, 80);
  EXPECT_EQ(bare.Password, "pw");
}

TEST(ResolveLocation, AsBrowsersDo) {
  const std::string base = "http://h:81/dir/page?x=1";
  const std::pair<const char*, const char*> cases[] = {
      {"http://other/y", "http://other/y"},
      {"//other:82/y", "http://other:82/y"},
      {"/abs", "http://h:81/abs"},
      {"/a/./b/../c", "http://h:81/a/c"},
      {"target.html", "http://h:81/dir/target.html"},
      {"sub/page.html", "http://h:81/dir/sub/page.html"},
      {"../up.html", "http://h:81/up.html"},
      {"../../../top", "http://h:81/top"},
      {"..", "http://h:81/"},
      {"?q=2", "http://h:81/dir/page?q=2"},
      {"next#part", "http://h:81/dir/next"},
      {"", "http://h:81/"},
  };
  for (auto [location, resolved] : cases)
    EXPECT_EQ(ResolveLocation(base, location), resolved) << location;
}

}  // namespace
