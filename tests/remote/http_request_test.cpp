// The request-head parser, the peer and Host rules and the viewer message's JSON.
#include <gtest/gtest.h>

#include <random>

#include "remote/http_request.h"
#include "remote/viewer_message.h"

namespace tirven::remote {
namespace {

// Each row gives a raw head and its verdict. The expected method, target and host default to empty
// and count just for Complete rows.
TEST(ParseRequest, HeadsAndTheirOutcome) {
    struct Case {
        const char* name;
        QByteArray data;
        ParseStatus status;
        QByteArray method = {}, target = {}, host = {};
    };
    // The run of 'a' fills the limit by itself, so the line is too long whether or not its line
    // break is counted.
    const QByteArray long_target = "GET /" + QByteArray(MAX_REQUEST_LINE, 'a') + " HTTP/1.0\r\n\r\n";
    QByteArray many_lines = "GET / HTTP/1.0\r\n";
    // The <= makes one line more than the limit, the < below exactly the limit: with 64, X-0 to
    // X-64 against X-0 to X-63. Both strings still lack the empty line that ends a head; the table
    // adds it.
    for (int i = 0; i <= MAX_HEADER_LINES; ++i) many_lines += "X-" + QByteArray::number(i) + ": 1\r\n";
    QByteArray max_lines = "GET / HTTP/1.0\r\n";
    for (int i = 0; i < MAX_HEADER_LINES; ++i) max_lines += "X-" + QByteArray::number(i) + ": 1\r\n";
    const QByteArray big_header = "GET / HTTP/1.0\r\nX-Big: " + QByteArray(MAX_HEADER_BYTES, 'b') + "\r\n\r\n";
    // The verdicts differ in when they fall. An unsupported version is reported once the head has
    // ended: "GET / HTTP/2.0" with one line break is still Incomplete. The size limits do not
    // wait, so a request line or header that has outgrown them is refused without its end.
    const std::vector<Case> cases = {
        {"browser", "GET /events HTTP/1.1\r\nHost: 192.168.1.5:8765\r\nAccept: text/event-stream\r\n\r\n", ParseStatus::Complete,
         "GET", "/events", "192.168.1.5:8765"},
        {"bare line feeds, no Host", "GET /?a=1 HTTP/1.0\n\n", ParseStatus::Complete, "GET", "/?a=1"},
        {"other method", "POST / HTTP/1.0\r\nContent-Length: 0\r\n\r\n", ParseStatus::Complete, "POST", "/"},
        {"Host trimmed, any letter case", "GET / HTTP/1.0\r\nhOsT:   localhost  \r\n\r\n", ParseStatus::Complete, "GET", "/",
         "localhost"},
        {"head not ended", "GET / HTTP/1.0\r\nHost: x\r\n", ParseStatus::Incomplete},
        {"request line not ended", "GET / HTT", ParseStatus::Incomplete},
        {"nothing yet", "", ParseStatus::Incomplete},
        {"HTTP/0.9 line", "GET /\r\n\r\n", ParseStatus::Bad},
        {"HTTP/2.0", "GET / HTTP/2.0\r\nHost: x\r\n\r\n", ParseStatus::VersionNotSupported},
        {"HTTP/9.9", "GET /events HTTP/9.9\r\n\r\n", ParseStatus::VersionNotSupported},
        {"HTTP/2.0 not ended", "GET / HTTP/2.0\r\n", ParseStatus::Incomplete},
        {"HTTP/1.9", "GET / HTTP/1.9\r\n\r\n", ParseStatus::Complete, "GET", "/"},
        {"bad version", "GET / HTTQ/1.0\r\n\r\n", ParseStatus::Bad},
        {"two spaces", "GET  / HTTP/1.0\r\n\r\n", ParseStatus::Bad},
        {"control byte in target", "GET /\x01 HTTP/1.0\r\n\r\n", ParseStatus::Bad},
        {"header without colon", "GET / HTTP/1.0\r\nHost\r\n\r\n", ParseStatus::Bad},
        {"folded header", "GET / HTTP/1.0\r\nX: a\r\n b\r\n\r\n", ParseStatus::Bad},
        {"two Host headers", "GET / HTTP/1.0\r\nHost: a\r\nHost: b\r\n\r\n", ParseStatus::Bad},
        {"request line over 4 KiB", long_target, ParseStatus::LineTooLong},
        {"4 KiB without a line break", QByteArray(MAX_REQUEST_LINE, 'G'), ParseStatus::LineTooLong},
        {"64 header lines", max_lines + "\r\n", ParseStatus::Complete, "GET", "/"},
        {"65 header lines", many_lines + "\r\n", ParseStatus::HeadersTooLarge},
        {"headers over 16 KiB", big_header, ParseStatus::HeadersTooLarge},
        {"unended headers over 16 KiB", "GET / HTTP/1.0\r\nX: " + QByteArray(MAX_HEADER_BYTES, 'b'),
         ParseStatus::HeadersTooLarge},
    };
    for (const auto& c : cases) {
        const ParseResult r = parse_request(c.data);
        EXPECT_EQ(r.status, c.status) << c.name;
        if (c.status != ParseStatus::Complete) continue;
        EXPECT_EQ(r.request.method, c.method) << c.name;
        EXPECT_EQ(r.request.target, c.target) << c.name;
        EXPECT_EQ(r.request.host, c.host) << c.name;
        // Presence of the header is derived from the expected host, so a Complete row with an
        // empty Host header would not fit this table.
        EXPECT_EQ(r.request.has_host, !c.host.isEmpty()) << c.name;
    }
}

// Bounded random heads: mutated valid requests and random bytes. The parser ends every one with a
// verdict, and a Complete head never breaks the limits.
TEST(ParseRequest, RandomHeadsNeverCrashOrOverrun) {
    // The fixed seed gives the same sequence in each run, so a failing round can be repeated.
    std::mt19937 rng(20261231);
    const QByteArray seed = "GET /events HTTP/1.1\r\nHost: 10.0.0.2:8765\r\nUser-Agent: TV\r\n\r\n";
    const QByteArray alphabet = "GET /:\r\n HTTP1.0Hosabc\t\x00\xff";
    for (int round = 0; round < 200000; ++round) {
        QByteArray data = seed;
        // Zero to seven edits; with zero the valid seed goes in unchanged.
        const int edits = static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            // The position may be one past the last byte, where an insert appends; removing and
            // overwriting skip that case.
            const auto pos = static_cast<qsizetype>(rng() % (data.size() + 1));
            const char c = alphabet[static_cast<qsizetype>(rng() % alphabet.size())];
            switch (rng() % 4) {
            case 0: data.insert(pos, c); break;
            case 1:
                if (pos < data.size()) data.remove(pos, 1);
                break;
            case 2:
                if (pos < data.size()) data[pos] = c;
                break;
            // A run of up to 4999 equal bytes can push the request line over 4 KiB in one edit,
            // and four of them can pass the 16 KiB for headers.
            default: data.insert(pos, QByteArray(static_cast<qsizetype>(rng() % 5000), c)); break;
            }
        }
        // Every tenth round throws the edited head away for 0 to 299 random bytes. The loop writes
        // each byte, so nothing depends on what resize() leaves in new ones.
        if (round % 10 == 0) {
            data.resize(static_cast<qsizetype>(rng() % 300));
            for (auto& b : data) b = static_cast<char>(rng());
        }
        const ParseResult r = parse_request(data);
        if (r.status == ParseStatus::Complete) {
            // The index of the first line feed is the length of the request line, counting a
            // carriage return before it. On failure the input is printed as hex, since it may hold
            // unprintable bytes.
            ASSERT_LE(data.indexOf('\n'), MAX_REQUEST_LINE) << data.toHex().toStdString();
            ASSERT_FALSE(r.request.method.isEmpty());
            ASSERT_FALSE(r.request.target.isEmpty());
        }
    }
}

TEST(PeerAllowed, LocalNetworksOnly) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"127.0.0.1", true},      {"127.255.0.9", true},        {"10.1.2.3", true},        {"172.16.0.1", true},
        {"172.31.255.255", true}, {"172.32.0.1", false},        {"172.15.255.255", false}, {"192.168.0.10", true},
        {"192.169.0.1", false},   {"169.254.3.4", true},        {"8.8.8.8", false},        {"100.64.0.1", false},
        {"0.0.0.0", false},       {"::ffff:192.168.1.7", true}, {"::ffff:8.8.8.8", false}, {"::1", true},
        {"fe80::1", true},        {"2001:db8::1", false},
    };
    for (const auto& [address, want] : cases) EXPECT_EQ(peer_allowed(QHostAddress(QString(address))), want) << address;
}

TEST(PeerAllowed, InsideThisComputersOwnNetworksToo) {
    const std::vector<Subnet> local = {{QHostAddress("100.64.12.7"), 32},
                                       {QHostAddress("100.64.12.7"), 22},
                                       {QHostAddress("198.51.100.7"), 32},
                                       {QHostAddress("2001:db8:5::1"), 64}};
    const std::vector<std::pair<const char*, bool>> cases = {
        {"100.64.12.7", true},        {"100.64.12.0", true},    {"100.64.15.255", true},  {"100.64.11.255", false},
        {"100.64.13.0", true},        {"100.64.16.0", false},   {"198.51.100.7", true},   {"198.51.100.8", false},
        {"::ffff:100.64.14.9", true}, {"2001:db8:5::77", true}, {"2001:db8:6::1", false}, {"8.8.8.8", false},
        {"192.168.0.10", true},
    };
    for (const auto& [address, want] : cases) EXPECT_EQ(peer_allowed(QHostAddress(QString(address)), local), want) << address;
}

// A literal IP address passes with or without a port, but 127.0.0.1.nip.io is a name that merely
// begins like one. Names compare without regard to letter case, and one dot at the end is
// accepted.
TEST(HostAllowed, NamesOfThisComputerOnly) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"192.168.1.20:8765", true},
        {"192.168.1.20", true},
        {"127.0.0.1:8765", true},
        {"[::1]:8765", true},
        {"[fe80::1]", true},
        {"localhost", true},
        {"LOCALHOST:8765", true},
        {"oyun-pc", true},
        {"Oyun-PC:8765", true},
        {"oyun-pc.local:8765", true},
        {"oyun-pc.local.", true},
        {"evil.example", false},
        {"evil.example:8765", false},
        {"oyun-pc.evil.example", false},
        {"localhost.evil.example", false},
        {"127.0.0.1.nip.io", false},
        {"1.2.3", false},
        {"", false},
        {":8765", false},
        {"[::1", false},
        {"[::1]x", false},
        {"host:port", false},
    };
    for (const auto& [host, want] : cases) EXPECT_EQ(host_allowed(host, "Oyun-PC"), want) << host;
}

TEST(HostAllowed, ThisComputersNameWithASearchDomain) {
    const QStringList domains = {"fritz.box", "lan", "corp.example"};
    // The domain must match as a whole, directly after the machine's label: "corp.example" does
    // not admit oyun-pc.example, nor "fritz.box" oyun-pc.box. Another machine in the same domain
    // is refused too.
    const std::vector<std::tuple<const char*, const char*, bool>> cases = {
        {"oyun-pc.fritz.box:8765", "oyun-pc", true},
        {"Oyun-PC.LAN.", "oyun-pc", true},
        {"oyun-pc.corp.example", "oyun-pc", true},
        {"oyun-pc.example", "oyun-pc", false},
        {"oyun-pc.box", "oyun-pc", false},
        {"evil.fritz.box", "oyun-pc", false},
        {"fritz.box", "oyun-pc", false},
        {"oyun-pc.lan.evil.example", "oyun-pc", false},
        // A machine name that carries its domain stands for its first label too.
        {"oyun-pc.lan", "oyun-pc.fritz.box", true},
        {"oyun-pc.fritz.box", "oyun-pc.fritz.box", true},
        {"oyun-pc", "oyun-pc.fritz.box", true},
    };
    for (const auto& [host, machine, want] : cases)
        EXPECT_EQ(host_allowed(host, machine, domains), want) << host << " " << machine;
}

TEST(SearchDomains, SearchAndDomainLinesInOrder) {
    // Names come out in lower case without their final dot, and a repeated one keeps its first
    // place: "lan" on the third search line is already there from "Lan.". The keyword has to match
    // whole, so "searchx" adds nothing.
    EXPECT_EQ(search_domains("# generated\nnameserver 192.168.178.1\nsearch fritz.box  Lan.\n"
                             "domain corp.example\n  search\tlan other\noptions edns0\nsearchx no\n"),
              QStringList({"fritz.box", "lan", "corp.example", "other"}));
    EXPECT_TRUE(search_domains("").isEmpty());
    EXPECT_TRUE(search_domains("search\n").isEmpty());
}

TEST(ViewerMessageJson, SeparatorsLettersAndEscapes) {
    EXPECT_EQ(viewer_message_json({}, std::nullopt), R"({"segs": []})");
    // The comparison is on exact text, spaces included. The fraction .25 has an exact binary form,
    // so no rounding digits appear, and a whole number of seconds keeps its ".0".
    EXPECT_EQ(viewer_message_json({}, 1767225600.25), R"({"segs": [], "t": 1767225600.25})");
    EXPECT_EQ(viewer_message_json({}, 1767225600.0), R"({"segs": [], "t": 1767225600.0})");
    // Three kinds of speaker: a name, none at all (null in the JSON) and an empty string, which
    // must stay distinct from null.
    const text::TranslatedSegments segs = {{.speaker = QString::fromUtf8("Şahin"), .tr = QString::fromUtf8("Gel buraya, çabuk!")},
                                           {.speaker = std::nullopt, .tr = "a \"b\" \\ <i>&</i>"},
                                           {.speaker = QString(""), .tr = QString("line\nbreak\r\t\x01")}};
    // The literal is split after \x9E and \xA7 because the letter "a" that follows is a hex digit
    // and would be read as part of the escape.
    EXPECT_EQ(viewer_message_json(segs, 1.5),
              "{\"segs\": [[\"\xC5\x9E"
              "ahin\", \"Gel buraya, \xC3\xA7"
              "abuk!\"], [null, \"a \\\"b\\\" \\\\ <i>&</i>\"], "
              "[\"\", \"line\\nbreak\\r\\t\\u0001\"]], \"t\": 1.5}");
}

}  // namespace
}  // namespace tirven::remote
