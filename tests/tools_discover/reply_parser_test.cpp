/*
 * Feeds hand-built datagrams to discovery::ParseReply and checks which ones it accepts and which
 * fields it returns. The helpers build the reply text as a prefix, an address, "*", a computer
 * name, "**", a data path and "***", then lay it into a zero-filled buffer of a chosen size. An
 * accepted datagram must be exactly 500 bytes long, hold a valid dotted address and all three
 * separators, and carry nothing but zeros after the text. Every rejection must come with a
 * non-empty error message.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/DiscoveryProtocol.h"

namespace {

// A computer name made partly of non-ASCII bytes, checked to come back unchanged.
const std::string kFallback = "(Unknown/\xCD\xE5\xE8\xE7\xE2\xE5\xF1\xF2\xED\xEE)";

// Text longer than size is cut off; shorter text is followed by zero bytes.
std::vector<std::uint8_t> Datagram(const std::string& text, size_t size = 500) {
  std::vector<std::uint8_t> d(size, 0);
  for (size_t i = 0; i < text.size() && i < size; ++i) d[i] = static_cast<std::uint8_t>(text[i]);
  return d;
}

std::string Reply(const std::string& address, const std::string& name, const std::string& path) {
  return "KORVANTIS_POS_SERVER_FOUND_" + address + "*" + name + "**" + path + "***";
}

TEST(DiscoveryReplyParser, Table) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> datagram;
    bool ok;
    std::string address, name, path;
  };
  // 27 prefix bytes, 15 of address, 1, 20 of name, 2, 432 of path and 3 add up to exactly 500, so
  // this text fills the datagram with no terminating zero.
  const std::string full = Reply("192.168.100.200", kFallback, std::string(432, 'p'));
  ASSERT_EQ(full.size(), 500u);
  std::vector<std::uint8_t> junk = Datagram(Reply("10.0.0.1", "A", "B"));
  // The text ends long before byte 499, so this nonzero byte sits inside the padding.
  junk[499] = 'x';
  std::vector<std::uint8_t> zero_inside = Datagram(Reply("10.0.0.1", "A", "B"));
  // The prefix fills bytes 0 to 26, so byte 31 lies among the fields, ahead of every separator.
  zero_inside[31] = 0;  // cuts the text inside the computer name

  const Case cases[] = {
      {"worked example", Datagram(Reply("192.168.1.23", "BACKOFFICE", "D:\\PosData\\Main Store")),
       true, "192.168.1.23", "BACKOFFICE", "D:\\PosData\\Main Store"},
      {"500-byte text, no zero", Datagram(full), true, "192.168.100.200", kFallback,
       std::string(432, 'p')},
      {"empty data path: five stars", Datagram("KORVANTIS_POS_SERVER_FOUND_10.1.2.3*TILL*****"),
       true, "10.1.2.3", "TILL", ""},
      {"499 bytes", Datagram(Reply("10.0.0.1", "A", "B"), 499), false, "", "", ""},
      {"501 bytes", Datagram(Reply("10.0.0.1", "A", "B"), 501), false, "", "", ""},
      {"empty datagram", {}, false, "", "", ""},
      {"request, not a reply", Datagram("KORVANTIS_POS_SERVER"), false, "", "", ""},
      {"no *** at the end", Datagram("KORVANTIS_POS_SERVER_FOUND_10.0.0.1*A**B**"), false, "", "",
       ""},
      {"no ** after the name", Datagram("KORVANTIS_POS_SERVER_FOUND_10.0.0.1*A*B***"), false, "",
       "", ""},
      {"no * after the address", Datagram("KORVANTIS_POS_SERVER_FOUND_10.0.0.1A**B***"), false, "",
       "", ""},
      {"not an address", Datagram(Reply("10.0.0.256", "A", "B")), false, "", "", ""},
      {"junk after the zero padding", junk, false, "", "", ""},
      {"zero byte inside the text", zero_inside, false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const discovery::ParseResult r = discovery::ParseReply(c.datagram.data(), c.datagram.size());
    EXPECT_EQ(r.ok, c.ok) << r.error;
    // Fields are compared only when both sides expect success; a mismatch in ok is already
    // reported together with the parser's error text.
    if (r.ok && c.ok) {
      EXPECT_EQ(r.fields.seen_address, c.address);
      EXPECT_EQ(r.fields.computer_name, c.name);
      EXPECT_EQ(r.fields.data_path, c.path);
    } else if (!c.ok) {
      EXPECT_FALSE(r.error.empty());
    }
  }
}

}  // namespace
