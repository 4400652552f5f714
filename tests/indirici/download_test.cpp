// Resumable downloads against a loopback HTTPS server: ranges, restarts, failures, cancellation.
#include "indirici/download.h"
#include "https_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using namespace std::chrono_literals;
using tirven::indirici::Cancelled;
using tirven::indirici::download;
using tirven::indirici::Net;
using tirven::indirici::Progress;
using namespace tirven::testing;
namespace fs = std::filesystem;

namespace {

constexpr size_t MIB = 1048576;

struct Report {
    std::string label;
    std::int64_t done, total;
    double speed;
};

// The callback holds a pointer to this recorder, so the recorder has to stay in place until the
// download has returned.
struct Recorder {
    std::vector<Report> reports;
    Progress progress() {
        return [this](const std::string& label, std::int64_t done, std::int64_t total, double speed) {
            reports.push_back({label, done, total, speed});
        };
    }
};

// Makes the client accept the test server's certificate by naming its authority. A plain Net{} is
// used below to see it refused.
Net trusted() {
    Net net;
    net.ca_file = HttpsServer::ca_file();
    return net;
}

std::string part_of(const fs::path& dest) {
    return dest.string() + ".part";
}

// A request without a Range header comes out as the path and a trailing space, "/file ", which is
// how the tables below write it.
std::vector<std::string> ranges_of(const HttpsServer& server) {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.path + " " + r.header("range"));
    return out;
}

// 2,397,152 bytes: two whole pieces of 1 MiB and a shorter last one, so both the regular report
// and the one at the end of the file occur. The fixed seed gives the same bytes in each run.
const std::string BODY = random_bytes(2 * MIB + 300'000, 7);
const size_t N = 700'000;  // bytes an earlier attempt left in the part file

// How the test server answers a request for the file.
enum class Server { Honest, IgnoresRange, WrongStart, NoContentRange, RefusesWithoutTotal, NoLength, Redirect };

// The dishonest kinds misbehave only when a range is asked for and send the whole file otherwise,
// so a client that starts over can succeed.
void answer_as(Server kind, const HttpsServer& self, const HttpRequest& req, Reply& reply) {
    const bool ranged = !req.header("range").empty();
    switch (kind) {
    case Server::Honest: return serve_ranges(req, reply, BODY);
    case Server::IgnoresRange: return reply.send(answer(200, BODY));
    // Says openly that its 206 starts at 0, although the request asked for N.
    case Server::WrongStart:
        if (!ranged) return reply.send(answer(200, BODY));
        return reply.send(answer(
            206, BODY, {{"Content-Range", "bytes 0-" + std::to_string(BODY.size() - 1) + "/" + std::to_string(BODY.size())}}));
    // Sends the right bytes but doesn't say where they start, so the client has no proof that they
    // fit its part file and must start over.
    case Server::NoContentRange:
        if (!ranged) return reply.send(answer(200, BODY));
        return reply.send(answer(206, std::string_view(BODY).substr(N)));
    case Server::RefusesWithoutTotal:
        if (!ranged) return reply.send(answer(200, BODY));
        return reply.send(answer(416, ""));
    // No length is announced, so the client can't know the total and reports it as 0.
    case Server::NoLength: return reply.send(head(200) + BODY);
    // Only "/file" redirects; a redirect for every path would go round in a circle.
    case Server::Redirect:
        if (req.path == "/file") return reply.send(answer(302, "", {{"Location", self.url("/moved")}}));
        return serve_ranges(req, reply, BODY);
    }
}

struct Success {
    const char* name;
    // None means no part file at all, and an empty string a part file of 0 bytes. Both lead to a
    // request without a range.
    std::optional<std::string> part;  // the part file an earlier attempt left
    Server server;
    std::vector<std::string> requests;  // path and Range header of each request
    // The done value of the first report, or none if no report is expected.
    std::optional<std::int64_t> first_done;
    std::int64_t total;  // of every report
};

std::string range_from(size_t n) {
    return "bytes=" + std::to_string(n) + "-";
}

}  // namespace

TEST(Download, EndsWithTheSourceBytesWhateverTheServerDoesWithTheRange) {
    // The parts filled with 'x' differ from the source, so the checksum shows that a restart
    // dropped them. A complete part file asks for bytes=2397152- and gets 416 with a total equal
    // to its size, which finishes the download without a body or a report. With four bytes of junk
    // the sizes differ, and the file is fetched anew. After a redirect the second request has to
    // repeat the range.
    const Success cases[] = {
        {"no part file", std::nullopt, Server::Honest, {"/file "}, MIB, std::int64_t(BODY.size())},
        {"empty part file", "", Server::Honest, {"/file "}, MIB, std::int64_t(BODY.size())},
        {"206 continues", BODY.substr(0, N), Server::Honest, {"/file " + range_from(N)}, N + MIB, std::int64_t(BODY.size())},
        {"200 instead of 206",
         BODY.substr(0, N),
         Server::IgnoresRange,
         {"/file " + range_from(N)},
         MIB,
         std::int64_t(BODY.size())},
        {"206 from another offset",
         std::string(N, 'x'),
         Server::WrongStart,
         {"/file " + range_from(N), "/file "},
         MIB,
         std::int64_t(BODY.size())},
        {"206 without Content-Range",
         std::string(N, 'x'),
         Server::NoContentRange,
         {"/file " + range_from(N), "/file "},
         MIB,
         std::int64_t(BODY.size())},
        {"complete part file meets 416", BODY, Server::Honest, {"/file " + range_from(BODY.size())}, std::nullopt, 0},
        {"longer part file meets 416",
         BODY + "junk",
         Server::Honest,
         {"/file " + range_from(BODY.size() + 4), "/file "},
         MIB,
         std::int64_t(BODY.size())},
        {"416 without a total",
         BODY.substr(0, N),
         Server::RefusesWithoutTotal,
         {"/file " + range_from(N), "/file "},
         MIB,
         std::int64_t(BODY.size())},
        {"no Content-Length", std::nullopt, Server::NoLength, {"/file "}, MIB, 0},
        {"redirect keeps the range",
         BODY.substr(0, N),
         Server::Redirect,
         {"/file " + range_from(N), "/moved " + range_from(N)},
         N + MIB,
         std::int64_t(BODY.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path dest = dir / "model.gguf";
        if (c.part) write_file(part_of(dest), *c.part);
        // The handler needs the address of the server that is built from it, so the pointer is
        // filled in right after. Nothing asks the server for anything before download() runs.
        HttpsServer* self = nullptr;
        HttpsServer server([&](const HttpRequest& req, Reply& reply) { answer_as(c.server, *self, req, reply); });
        self = &server;
        Recorder rec;

        download(server.url("/file"), dest, rec.progress(), "Gemma 4 12B", {}, trusted());

        EXPECT_EQ(sha256_hex(read_file(dest)), sha256_hex(BODY));
        EXPECT_FALSE(fs::exists(part_of(dest)));
        EXPECT_EQ(ranges_of(server), c.requests);
        for (const auto& r : server.requests()) EXPECT_EQ(r.header("user-agent"), "Tirven");
        // The bytes were all there already, so the checks on reports have nothing to look at.
        if (!c.first_done) {
            EXPECT_TRUE(rec.reports.empty());
            continue;
        }
        ASSERT_FALSE(rec.reports.empty());
        EXPECT_EQ(rec.reports[0].label, "Gemma 4 12B");
        EXPECT_EQ(rec.reports[0].done, *c.first_done);
        for (const auto& r : rec.reports) {
            EXPECT_EQ(r.total, c.total);
            // Whole pieces of 1 MIB after the start of this attempt, or the end of the file.
            const auto start = *c.first_done - std::int64_t(MIB);
            // A fresh file starts at 0 and reports 1 MiB, 2 MiB, then its size. One continued from
            // 700,000 reports 1,748,576 and then its size.
            EXPECT_TRUE((r.done - start) % std::int64_t(MIB) == 0 || r.done == std::int64_t(BODY.size())) << r.done;
            // Only this attempt's bytes, over at least 0.1 s.
            EXPECT_GT(r.speed, 0.0);
            // The speed is in MiB per second. The first piece may show at most 1 / 0.1 = 10; if
            // the 700,000 earlier bytes were counted in, up to about 16.7 could appear. The small
            // addition allows for rounding.
            EXPECT_LE(r.speed, double(r.done - start) / 0.1 / double(MIB) + 1e-9);
        }
    }
}

namespace {

struct Failure {
    const char* name;
    // Gets the server as well, for answers that need its port.
    std::function<void(const HttpsServer&, const HttpRequest&, Reply&)> server;
    std::optional<std::string> part;
    std::string message;                                   // the start of the error's text
    // Also fixes the content: the part file has to equal that many leading bytes of the source.
    std::optional<size_t> part_after;                      // none: no part file afterwards
    std::function<std::string(const HttpsServer&)> url{};  // none: the server's "/file"
    Net net = trusted();
};

// A timeout of one second, so the cases with a silent server end quickly.
Net quick() {
    Net net = trusted();
    net.download_timeout = 1s;
    return net;
}

}  // namespace

TEST(Download, FailsWithATurkishTextAndKeepsWhatArrived) {
    // A cut is given as an offset in the file, not as a count of bytes sent: N + 10 lets a
    // continued download add ten bytes. The cut at 1,500,000 lies inside the second piece, and the
    // bytes after the last whole piece are kept too. A 404 leaves the earlier part file as it was.
    const Failure cases[] = {
        {"early close", [](auto&, auto& req, auto& reply) { serve_ranges(req, reply, BODY, 1'500'000); }, std::nullopt,
         "indirme eksik kaldı, tekrar dene (kaldığı yerden devam eder)", 1'500'000},
        {"early close of a continued file", [](auto&, auto& req, auto& reply) { serve_ranges(req, reply, BODY, N + 10); },
         BODY.substr(0, N), "indirme eksik kaldı", N + 10},
        {"not found", [](auto&, auto&, auto& reply) { reply.send(answer(404, "yok")); }, BODY.substr(0, N),
         "sunucu HTTP 404 yanıtı verdi", N},
        {"416 without a part file", [](auto&, auto&, auto& reply) { reply.send(answer(416, "")); }, std::nullopt,
         "sunucu HTTP 416 yanıtı verdi", std::nullopt},
        {"416 again after the restart",
         [](auto&, auto& req, auto& reply) {
             // The ranged request gets a 416 without a total, which drops the part file and starts
             // over. The new request has no range but is answered with a 206 that starts at 5, so
             // the download gives up, and no part file is left.
             if (req.header("range").empty()) reply.send(answer(206, BODY, {{"Content-Range", "bytes 5-9/10"}}));
             else
                 reply.send(answer(416, ""));
         },
         BODY.substr(0, N), "sunucu dosyanın istenen bölümünü göndermedi", std::nullopt},
        {"Content-Length not a number",
         [](auto&, auto&, auto& reply) {
             // The length is checked before the part file is touched. Otherwise this 200 would
             // have emptied it, and the N earlier bytes would be lost.
             reply.send(head(200, {{"Content-Length", "12abc"}}) + BODY);
         },
         BODY.substr(0, N), "sunucunun bildirdiği dosya boyutu geçersiz: 12abc", N},
        {"stall before the answer",
         [](auto&, auto&, auto& reply) { reply.stall(); },
         std::nullopt,
         "sunucu zamanında yanıt vermedi",
         std::nullopt,
         {},
         quick()},
        {"stall inside the body",
         [](auto&, auto&, auto& reply) {
             // Promises the whole body and sends 1000 bytes; those have to be on disk after the
             // timeout.
             reply.send(head(200, {{"Content-Length", std::to_string(BODY.size())}}) + BODY.substr(0, 1000));
             reply.stall();
         },
         std::nullopt,
         "sunucu zamanında yanıt vermedi",
         1000,
         {},
         quick()},
        {"redirect to plain http",
         [](auto& self, auto&, auto& reply) {
             // The rule on addresses holds for the target of a redirect too, not just for the
             // address the caller gave.
             reply.send(answer(302, "", {{"Location", "http://127.0.0.1:" + std::to_string(self.port()) + "/x"}}));
         },
         std::nullopt, "yalnızca HTTPS adreslerinden indirilir", std::nullopt},
        {"plain http address", [](auto&, auto& req, auto& reply) { serve_ranges(req, reply, BODY); }, std::nullopt,
         "yalnızca HTTPS adreslerinden indirilir", std::nullopt,
         [](const HttpsServer& s) { return "http://127.0.0.1:" + std::to_string(s.port()) + "/file"; }},
        {"certificate of no trusted root",
         [](auto&, auto& req, auto& reply) { serve_ranges(req, reply, BODY); },
         std::nullopt,
         "sunucunun sertifikası doğrulanamadı",
         std::nullopt,
         {},
         Net{}},
        {"certificate of another host", [](auto&, auto& req, auto& reply) { serve_ranges(req, reply, BODY); }, std::nullopt,
         "sunucunun sertifikası doğrulanamadı", std::nullopt,
         [](const HttpsServer& s) { return "https://localhost:" + std::to_string(s.port()) + "/file"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path dest = dir / "model.gguf";
        if (c.part) write_file(part_of(dest), *c.part);
        HttpsServer* self = nullptr;
        HttpsServer server([&](const HttpRequest& req, Reply& reply) { c.server(*self, req, reply); });
        self = &server;

        try {
            // An empty progress function and an empty cancel check are both allowed.
            download(c.url ? c.url(server) : server.url("/file"), dest, {}, "x", {}, c.net);
            ADD_FAILURE() << "no error";
        } catch (const Cancelled&) {
            ADD_FAILURE() << "cancelled";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
        }
        // The final name must not appear after a failure, so a file found there can be taken as
        // complete.
        EXPECT_FALSE(fs::exists(dest));
        EXPECT_EQ(fs::exists(part_of(dest)), c.part_after.has_value());
        if (c.part_after) {
            EXPECT_EQ(sha256_hex(read_file(part_of(dest))), sha256_hex(BODY.substr(0, *c.part_after)));
        }
    }
}

TEST(Download, CancelLeavesThePartFileForALaterResume) {
    struct Case {
        const char* name;
        std::optional<std::string> part;
        bool server_continues;
        // Counted from 1. A fresh download of BODY has four checks: one before each of its three
        // pieces and one after the last. Answering true at the third leaves two pieces, 2 MiB, on
        // disk.
        int cancel_at;  // the check that answers true
        // 0 still means that the part file exists, only empty; the resuming request then carries
        // no range. In the case that is not continued, the 200 has emptied the old N bytes before
        // the first check.
        size_t part_after;
        std::string second_range;  // of the resuming request
    } cases[] = {
        {"first check, fresh", std::nullopt, true, 1, 0, ""},
        {"first check, continued", BODY.substr(0, N), true, 1, N, range_from(N)},
        {"first check, not continued", BODY.substr(0, N), false, 1, 0, ""},
        {"before the third piece", std::nullopt, true, 3, 2 * MIB, range_from(2 * MIB)},
        {"after the last piece", std::nullopt, true, 4, BODY.size(), range_from(BODY.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path dest = dir / "model.gguf";
        if (c.part) write_file(part_of(dest), *c.part);
        // The handler reads this by reference, so the change below turns the same server into one
        // that honours ranges.
        bool continues = c.server_continues;
        HttpsServer server([&](const HttpRequest& req, Reply& reply) {
            if (continues) serve_ranges(req, reply, BODY);
            else
                reply.send(answer(200, BODY));
        });
        int checks = 0;
        EXPECT_THROW(download(
                         server.url("/file"), dest, {}, "x", [&] { return ++checks == c.cancel_at; }, trusted()),
                     Cancelled);
        // After the check that answered true, the download must not ask again.
        EXPECT_EQ(checks, c.cancel_at);
        EXPECT_FALSE(fs::exists(dest));
        ASSERT_TRUE(fs::exists(part_of(dest)));
        EXPECT_EQ(sha256_hex(read_file(part_of(dest))), sha256_hex(BODY.substr(0, c.part_after)));

        continues = true;
        // For the case cancelled after the last piece, this request starts at the end of the file
        // and gets no new bytes, yet the file still has to reach its final name.
        download(server.url("/file"), dest, {}, "x", {}, trusted());
        EXPECT_EQ(sha256_hex(read_file(dest)), sha256_hex(BODY));
        EXPECT_EQ(server.requests().back().header("range"), c.second_range);
    }
}

TEST(Download, FiftyCutsAndResumesEndWithTheSourceBytes) {
    const std::string source = random_bytes(5 * MIB + 12'345, 99);
    // A new seed for each run tries other cuts; the trace prints it, so that a failing run can be
    // repeated.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 gen(seed);
    // The set makes the cuts distinct and sorted, so each attempt gets at least one byte further
    // than the last. The range 1 to size - 1 keeps any of them from being empty or complete.
    std::set<size_t> points;
    while (points.size() < 50) points.insert(std::uniform_int_distribution<size_t>(1, source.size() - 1)(gen));
    const std::vector<size_t> cuts(points.begin(), points.end());

    size_t attempt = 0;
    HttpsServer server([&](const HttpRequest& req, Reply& reply) {
        // Each request takes the next cut; the one after the fiftieth is served to the end.
        const auto cut = attempt < cuts.size() ? std::optional<size_t>(cuts[attempt]) : std::nullopt;
        ++attempt;
        serve_ranges(req, reply, source, cut);
    });
    TempDir dir;
    const fs::path dest = dir / "model.gguf";
    for (size_t i = 0; i < cuts.size(); ++i) {
        EXPECT_THROW(download(server.url("/file"), dest, {}, "x", {}, trusted()), std::runtime_error);
        // Stops at the first wrong size, since every later attempt builds on this one.
        ASSERT_EQ(fs::file_size(part_of(dest)), cuts[i]);
    }
    download(server.url("/file"), dest, {}, "x", {}, trusted());

    EXPECT_EQ(sha256_hex(read_file(dest)), sha256_hex(source));
    EXPECT_FALSE(fs::exists(part_of(dest)));
    const auto requests = server.requests();
    // One request for each attempt, 51 in all: a restart inside a download would show as an extra
    // one.
    ASSERT_EQ(requests.size(), cuts.size() + 1);
    EXPECT_EQ(requests[0].header("range"), "");
    for (size_t i = 1; i < requests.size(); ++i) EXPECT_EQ(requests[i].header("range"), range_from(cuts[i - 1]));
}
