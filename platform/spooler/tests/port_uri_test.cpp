// Device URIs of a backend's port, with the device a printer had before.

#include <gtest/gtest.h>

#include "platform/spooler/port_uri.h"

namespace platform::spooler {
namespace {

// Each previous device URI, the empty one and one with a query, an escape and a blank among them,
// must come back byte for byte.
TEST(PortUriTest, ThePreviousDeviceGoesThereAndBackUnchanged) {
  for (const char* previous : {"", "ipp://printer.local:631/ipp/print", "lpd://host/queue?reserve=rfc1179",
                               "socket://10.0.0.5:9100", "file:///dev/null?x=%41 b"}) {
    const std::string uri = port_device_uri("pellanor", "Pella", previous);
    auto parsed = parse_port_uri("pellanor", uri);
    ASSERT_TRUE(parsed) << uri;
    EXPECT_EQ(parsed->port, "Pella");
    EXPECT_EQ(parsed->previous, previous) << uri;
  }
  // The previous URI goes into the was parameter with its ':' and '/' percent-encoded.
  EXPECT_EQ(port_device_uri("pellanor", "Pella", "lpd://h/q"), "pellanor:/Pella?was=lpd%3A%2F%2Fh%2Fq");
}

TEST(PortUriTest, TheEarlierPolicyTravelsWithTheEarlierDevice) {
  const std::string uri = port_device_uri("pellanor", "Pella", "lpd://h/q?a=1&b=2", "my policy");
  // The policy follows as a second parameter; the previous URI's '?', '=' and '&' are encoded so
  // they cannot split the query, and the blank becomes %20.
  EXPECT_EQ(uri, "pellanor:/Pella?was=lpd%3A%2F%2Fh%2Fq%3Fa%3D1%26b%3D2&policy=my%20policy");
  auto parsed = parse_port_uri("pellanor", uri);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->previous, "lpd://h/q?a=1&b=2");
  EXPECT_EQ(parsed->previous_policy, "my policy");
  // Either parameter may stand alone; without policy the previous policy is empty.
  EXPECT_EQ(parse_port_uri("pellanor", "pellanor:/Pella?was=x")->previous_policy, "");
  EXPECT_EQ(parse_port_uri("pellanor", "pellanor:/Pella?policy=default")->previous_policy, "default");
}

TEST(PortUriTest, OtherSchemesAndMalformedUrisAreNoPortOfOurs) {
  // The scheme is matched without regard to case.
  EXPECT_EQ(parse_port_uri("pellanor", "PELLANOR:/Pella")->port, "Pella");
  // Refused: a longer scheme, an authority, no port name, no slash before it, an unknown, repeated
  // or empty parameter, a cut-off escape, an escaped NUL and a port name holding a slash.
  for (const char* uri :
       {"pellanorx:/Pella", "ipp://pellanor/Pella", "pellanor:/", "pellanor:Pella", "pellanor:/Pella?other=1",
        "pellanor:/Pella?was=%4", "pellanor:/Pella?was=a&was=b", "pellanor:/Pella?was=a&other=1",
        "pellanor:/Pella?was=a&", "pellanor:/Pella?was=%00", "pellanor:/a/b"})
    EXPECT_FALSE(parse_port_uri("pellanor", uri)) << uri;
}

}  // namespace
}  // namespace platform::spooler
