// UrlEncode and the request's query text and header block, built without any transfer. Test
// thread only.
#include "net/url_encode.h"
#include "net/easy_http_request.h"
#include "net/http_lib.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(UrlEncode, KeepsUnreservedAndEscapesEveryOtherByte) {
  // Letters, digits and -_.!~*'() pass through. Every other byte becomes %XX in upper-case hex;
  // for example "é" is the UTF-8 bytes C3 A9, giving "%C3%A9".
  const std::pair<std::string, std::string> cases[] = {
      {"a b", "a%20b"},
      {"~*'()", "~*'()"},
      {"-_.!", "-_.!"},
      {"\xC3\xA9", "%C3%A9"},
      {"a/b+c=d&e", "a%2Fb%2Bc%3Dd%26e"},
      {"%", "%25"},
      {"\x7F\xFF", "%7F%FF"},
      {std::string("ab\0cd", 5), "ab"},  // stops at the first zero byte
      {"", ""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(UrlEncode(input), expected) << input;
}

TEST(EasyHttpRequestText, QueryAndHeadersAreInBytewiseOrderAndWrittenAsGiven) {
  auto request = EasyHttpRequest::Create("api/x", RequestMethod::GET);
  request->SetHosts({"http://127.0.0.1:9/"});
  request->AddParam("b", "2");
  request->AddParam("a", "x y&z");
  request->AddParam("empty", "");
  request->AddParam("B", "upper");
  request->AddParam("a", "1=1");  // replaces
  // Keys sort bytewise, so "B" (0x42) precedes "a" and "b". Values are written unescaped ("1=1"),
  // and the empty parameter is dropped.
  EXPECT_EQ(request->QueryText(), "B=upper&a=1=1&b=2");
  EXPECT_EQ(request->FullUrl("http://h/"), "http://h/api/x?B=upper&a=1=1&b=2");

  request->AddHeader("Token", "T 1");
  request->AddHeader("Product-Line", "VD");
  request->AddHeader("Client-Language", "en");
  request->AddHeader("Skipped", "");
  request->AddHeader("Evil", "a\r\nX-Injected: 1");
  // Headers sort by name in the same way. Both the empty-valued header and the one whose value
  // holds CR LF are left out, and no space follows a colon.
  EXPECT_EQ(request->HeaderBlock(), "Client-Language:en\r\nProduct-Line:VD\r\nToken:T 1");
}

TEST(EasyHttpRequestText, EmptyPartsStayEmptyAndSlashesAreNotFolded) {
  auto get = EasyHttpRequest::Create("api/x", RequestMethod::GET);
  get->AddParam("only", "");
  // A query whose only parameter is empty yields no text, so FullUrl adds no "?".
  EXPECT_EQ(get->QueryText(), "");
  EXPECT_EQ(get->HeaderBlock(), "");
  EXPECT_EQ(get->FullUrl("https://h/"), "https://h/api/x");

  auto del = EasyHttpRequest::Create("/api/y", RequestMethod::DELETE);
  del->AddParam("k", "v");
  EXPECT_EQ(del->FullUrl("https://h/"), "https://h//api/y");  // parameters go in the body
}

TEST(MaskedHeaderBlock, HidesOnlyTheToken) {
  EXPECT_EQ(MaskedHeaderBlock("Client-Language:en\r\nToken:SECRET\r\nProduct-Line:VD"),
            "Client-Language:en\r\nToken:***\r\nProduct-Line:VD");
  // A space after the colon is not kept in the masked form, and the name is matched without regard
  // to case.
  EXPECT_EQ(MaskedHeaderBlock("Token: SECRET"), "Token:***");
  EXPECT_EQ(MaskedHeaderBlock("token:SECRET"), "token:***");
  EXPECT_EQ(MaskedHeaderBlock(""), "");
}

}  // namespace
}  // namespace quillet
