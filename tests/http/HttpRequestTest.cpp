// THttpClient: the exact bytes of the request for each URL shape, proxy and header value.
#include "tests/http/HttpFixture.h"
#include "tests/support/TempDir.h"

namespace {

TEST_F(HttpTest, SlashAfterHostIsSentAsRootAndDoubledInRequestUrl) {
  server.reply("HTTP/1.0 200 OK\r\n\r\n");
  http->Head(at("/"));
  EXPECT_EQ(request(), Expected("HEAD / HTTP/1.0", authority()));
  EXPECT_EQ(http->RequestURL, at("//"));
}

TEST_F(HttpTest, PathOnlyKeepsPreviousHostAndPort) {
  server.reply("HTTP/1.0 200 OK\r\n\r\n");
  server.reply("HTTP/1.0 200 OK\r\n\r\n");
  http->Head(at("/first"));
  http->Head("/second");
  EXPECT_EQ(request(1), Expected("HEAD /second HTTP/1.0", authority()));
  EXPECT_EQ(http->Port, server.port());
}

TEST_F(HttpTest, RefusedUrlsRaiseBeforeAnyConnectionAndFireNoEvent) {
  recordOutcomes();
  bool connected = false;
  http->OnConnect = [&](TObject*) { connected = true; };
  struct Case {
    const char* url;
    const char* message;
  };
  std::vector<Case> cases = {Case{"", "Empty URL"},
                             Case{"http://host:abc/", "'abc' is not a valid integer value"},
                             Case{"[::1]:8080", "IPv6 addresses are not supported: [::1]:8080"},
                             Case{"http://[::1]/", "IPv6 addresses are not supported: [::1]"}};
  if (!TSecureChannel::Available()) {  // a build without TLS keeps the old answer
    cases.push_back(Case{"https://host/", "HTTP Secure Socket is not supported"});
    cases.push_back(Case{"HTTPS://host/", "HTTP Secure Socket is not supported"});
  }
  for (Case c : cases) {
    try {
      http->Head(c.url);
      ADD_FAILURE() << c.url;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_THROW(http->Head("http://host:abc/"), EConvertError);
  EXPECT_FALSE(connected);
  EXPECT_TRUE(events.empty());
}

TEST_F(HttpTest, HeaderInfoLinesInTheirOrder) {
  THeaderInfo& info = *http->HeaderInfo();
  info.LocalProgram = "Agent";
  info.LocalMailAddress = "me@home";
  info.Cookie = "c=1";
  info.Referer = "Ref";
  info.UserId = "Aladdin";
  info.Password = "open sesame";
  server.reply("HTTP/1.0 200 OK\r\n\r\n");
  http->Head(at("/"));
  EXPECT_EQ(request(), Expected("HEAD / HTTP/1.0", authority(),
                                "User-Agent: Agent\r\nFrom: me@home\r\nCookie: c=1\r\n"
                                "Referer: Ref\r\n"
                                "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"));
}

std::string AuthorizationFor(THttpClient& http, LoopbackReplies& server, size_t index,
                             const std::string& user, const std::string& password) {
  http.HeaderInfo()->UserId = user;
  http.HeaderInfo()->Password = password;
  server.reply("HTTP/1.0 200 OK\r\n\r\n");
  http.Head("http://127.0.0.1:" + server.portText() + "/");
  EXPECT_TRUE(server.waitServed(index + 1));
  std::string r = server.requests().at(index);
  size_t at = r.find("Authorization: ");
  if (at == std::string::npos) return std::string();
  return r.substr(at, r.find("\r\n", at) - at);
}

TEST_F(HttpTest, BasicCredentialsPadding) {
  EXPECT_EQ(AuthorizationFor(*http, server, 0, "ab", "c"), "Authorization: Basic YWI6Yw==");
  EXPECT_EQ(AuthorizationFor(*http, server, 1, "ab", "cd"), "Authorization: Basic YWI6Y2Q=");
  EXPECT_EQ(AuthorizationFor(*http, server, 2, "ab", "cde"), "Authorization: Basic YWI6Y2Rl");
}

TEST_F(HttpTest, LongCredentialsStayOneLine) {
  std::string user(40, 'u');
  std::string password(30, 'p');
  std::string line = AuthorizationFor(*http, server, 0, user, password);
  // 71 bytes: 96 Base64 characters, padded, with no line break inside.
  ASSERT_EQ(line.size(), std::string("Authorization: Basic ").size() + 96);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(line.substr(line.size() - 1), "=");
}

TEST_F(HttpTest, OnlyUserIdOrOnlyPasswordSendsNoAuthorization) {
  EXPECT_EQ(AuthorizationFor(*http, server, 0, "user", ""), "");
  EXPECT_EQ(AuthorizationFor(*http, server, 1, "", "secret"), "");
}

TEST_F(HttpTest, PostEncodesItsDataAndAnnouncesTheLength) {
  server.reply("HTTP/1.0 200 OK\r\n\r\n");
  http->Post(at("/form"), "a b&c");
  EXPECT_EQ(request(),
            Expected("POST /form HTTP/1.0", authority(), "", "Content-Length: 7\r\n", "a+b%26c"));
  EXPECT_EQ(http->SendData, "a+b%26c");
}

TEST_F(HttpTest, PutSendsDataWithNulAndOver64KiBWhole) {
  std::string data(70000, 'x');
  data[10] = '\0';
  server.reply("HTTP/1.0 200 OK\r\n\r\n");
  http->Put(at("/p"), data);
  EXPECT_EQ(request(),
            Expected("PUT /p HTTP/1.0", authority(), "", "Content-Length: 70000\r\n", data));
}

TEST_F(HttpTest, CopyAndLinkCarryTheSecondUriAndLinkAnnouncesNoLength) {
  server.reply("HTTP/1.0 200 OK\r\n\r\n");
  server.reply("HTTP/1.0 200 OK\r\n\r\n");
  http->Copy(at("/a"), "/b");
  http->Link(at("/a"), "/c");
  EXPECT_EQ(request(0), Expected("COPY /a HTTP/1.0", authority(), "", "URI-header: /b\r\n"));
  EXPECT_EQ(request(1), Expected("LINK /a HTTP/1.0", authority(), "", "Link: /c\r\n"));
}

TEST_F(HttpTest, FileModeSendsTheFileAndAnnouncesItsSize) {
  testsupport::TempDir dir;
  std::string name = dir.file("http_send.dat");
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer("hello", 5);
  }
  http->OutputFileMode = true;
  http->Header = dir.file("http_head.txt");
  server.reply("HTTP/1.0 200 OK\r\n\r\n");
  http->Trace(at("/t"), name);
  EXPECT_EQ(request(),
            Expected("TRACE /t HTTP/1.0", authority(), "", "Content-Length: 5\r\n", "hello"));
}

TEST_F(HttpTest, FileModeWithMissingFileRaisesOpenErrorBeforeConnecting) {
  http->OutputFileMode = true;
  bool connected = false;
  http->OnConnect = [&](TObject*) { connected = true; };
  EXPECT_THROW(http->Put(at("/"), "/nonexistent/dir/file"), EFOpenError);
  EXPECT_FALSE(connected);
}

TEST_F(HttpTest, OnAboutToSendSeesTheComposedHeaderBeforeConnecting) {
  bool connectedFirst = false;
  std::string firstLine;
  http->OnConnect = [&](TObject*) { connectedFirst = firstLine.empty(); };
  http->OnAboutToSend = [&](TObject* sender) {
    EXPECT_EQ(sender, http.get());
    firstLine = http->RequestHeaders()->Strings(0);
    http->RequestHeaders()->SetHeader("X-Extra", "1");
  };
  server.reply("HTTP/1.0 200 OK\r\n\r\n");
  http->Head(at("/q"));
  EXPECT_EQ(firstLine, "HEAD /q HTTP/1.0");
  EXPECT_FALSE(connectedFirst);
  EXPECT_NE(request().find("X-Extra: 1\r\n"), std::string::npos);
}

TEST_F(HttpTest, EmptyHostRemovesTheHostLine) {
  http->Proxy = "127.0.0.1";
  http->ProxyPort = server.port();
  server.reply("HTTP/1.0 200 OK\r\n\r\n");
  http->Head("/x");  // no host part and none before
  EXPECT_EQ(request(), "HEAD /x HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\n" +
                           std::string(kAccepts) + kContentType + "\r\n");
}

}  // namespace
