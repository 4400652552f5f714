// The plan of missing files, and installs from a loopback HTTPS server: release list, server
// archive with its digest, model files; refusal of unverified archives; cancel and resume.
#include "archive_fixture.h"
#include "https_server.h"
#include "indirici/indirici.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using namespace tirven::indirici;
namespace ind = tirven::indirici;
using namespace tirven::testing;
using Kind = ArchiveEntry::Kind;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The cancel tests also rely on this being the amount on disk at the first progress report.
constexpr size_t MIB = 1048576;
// With its query, because the server compares the whole request target.
const std::string RELEASES = "/repos/ggml-org/llama.cpp/releases?per_page=30";

// lstat looks at the entry itself and not at what a link leads to, so a symbolic link cannot pass
// for a regular file with the expected mode.
int mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return static_cast<int>(st.st_mode & 07777);
}

// Puts the models, the server and the work folder below the test's own temporary folder. The
// release and model addresses keep their defaults here, so a test that gets as far as the network
// has to set them. The short time-outs keep a stalled transfer from holding up the run.
ind::Setup setup_in(const TempDir& dir, double vram) {
    ind::Setup s;
    s.paths = tirven::engine::LlmPaths::beside(dir / "models" / "opus-mt");
    s.vram_gb = [vram] { return vram; };
    s.work_dir = dir / "data" / "indirme";
    s.net.ca_file = HttpsServer::ca_file();
    s.net.download_timeout = 2s;
    s.net.lookup_timeout = 2s;
    return s;
}

std::vector<std::string> names_of(const std::vector<DownloadItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.name);
    return out;
}

}  // namespace

TEST(Plan, ListsWhatIsMissing) {
    using Names = std::vector<std::string>;
    // The 26B model is planned from 15.0 GB on, and 14.9 is just below. Memory that reads as 0.0
    // counts as a small card and still gets the 12B. The sizes add up in bytes before the
    // division: 62,914,560 + 7,666,516,623 + 13,593,571,491 = 21,323,002,674 bytes, or about 19.86
    // GB of 2^30 bytes.
    const struct {
        const char* name;
        std::vector<std::string> present;  // of "server", "unmarked server", "12b", "26b", "12b.part"
        double vram;
        Names planned;
        double gb;
    } cases[] = {
        {"everything there", {"server", "12b", "26b"}, 24.0, {}, 0.0},
        {"only the server missing", {"12b", "26b"}, 24.0, {"Çeviri sunucusu"}, 0.05859375},
        {"nothing there, 15.0 GB", {}, 15.0, {"Çeviri sunucusu", "Gemma 4 12B", "Gemma 4 26B"}, 19.858593748882413},
        {"nothing there, 14.9 GB", {}, 14.9, {"Çeviri sunucusu", "Gemma 4 12B"}, 7.198593749664724},
        {"unreadable memory", {"server"}, 0.0, {"Gemma 4 12B"}, 7666516623.0 / 1073741824.0},
        {"26B there, 12B missing, small card", {"server", "26b"}, 6.0, {"Gemma 4 12B"}, 7666516623.0 / 1073741824.0},
        {"only a part file of the 12B", {"server", "12b.part"}, 8.0, {"Gemma 4 12B"}, 7666516623.0 / 1073741824.0},
        {"a server without its completion mark", {"unmarked server", "12b"}, 8.0, {"Çeviri sunucusu"}, 0.05859375},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ind::Setup s = setup_in(dir, c.vram);
        // These addresses are compared as text and not contacted; making a plan needs no network.
        s.gemma_12b = "https://hub/12b.gguf";
        s.gemma_26b = "https://hub/26b.gguf";
        // One byte is enough for a file to count as there, since the plan looks at existence and
        // not at content. The server needs its mark as well, and a ".part" file does not stand for
        // the model.
        for (const auto& p : c.present) {
            if (p == "server" || p == "unmarked server") write_file(s.paths.server, "x");
            if (p == "server") write_file(s.paths.server_mark(), "");
            if (p == "12b") write_file(s.paths.model, "x");
            if (p == "26b") write_file(s.paths.big_model, "x");
            if (p == "12b.part") write_file(s.paths.model.string() + ".part", "x");
        }
        int probes = 0;
        // Replaces the callback from setup_in with one that counts its calls. One plan must rest
        // on a single reading, also when nothing is missing.
        s.vram_gb = [&] { return ++probes, c.vram; };

        const auto items = plan(s);

        EXPECT_EQ(probes, 1);
        EXPECT_EQ(names_of(items), c.planned);
        EXPECT_DOUBLE_EQ(total_gb(items), c.gb);
        for (const auto& item : items) {
            if (item.name == "Çeviri sunucusu") {
                // The server has no address yet, because that comes from the release list at
                // install time. Its size is a fixed 60 MiB (60 x 1,048,576 = 62,914,560), and its
                // target is a folder, since an archive is unpacked there.
                EXPECT_EQ(item, (DownloadItem{item.name, std::nullopt, s.paths.server.parent_path(), 62914560}));
            } else if (item.name == "Gemma 4 12B") {
                EXPECT_EQ(item, (DownloadItem{item.name, "https://hub/12b.gguf", s.paths.model, 7666516623}));
            } else {
                EXPECT_EQ(item, (DownloadItem{item.name, "https://hub/26b.gguf", s.paths.big_model, 13593571491}));
            }
        }
    }
    // Taken as a path, an address yields its last segment, so this pins the file names of the
    // default models.
    EXPECT_EQ(fs::path(GEMMA_12B).filename(), "gemma-4-12B-it-Q4_K_M.gguf");
    EXPECT_EQ(fs::path(GEMMA_26B).filename(), "gemma-4-26B-A4B-it-UD-IQ4_XS.gguf");
}

namespace {

// The release service and the model hub on one loopback server.
struct Remote {
    std::string archive;                // bytes of the server archive
    std::string asset_name;             // its name in the release list
    std::optional<std::string> digest;  // its "digest" there
    // Neither size is a whole number of MiB, so the last piece of a download is a short one: 4,321
    // bytes for the 12B and 26 for the 26B.
    std::string model_12b = random_bytes(MIB + 4321, 12);
    std::string model_26b = random_bytes(2 * MIB + 26, 26);
    // Must stay the last member. It is then built after the data that its handler reads and
    // destroyed before them, so the server's thread does not touch members that are gone. The
    // handler keeps `this`, which ties it to this one object.
    HttpsServer server{[this](const HttpRequest& req, Reply& reply) { answer_request(req, reply); }};

    void answer_request(const HttpRequest& req, Reply& reply) {
        if (req.path == RELEASES) {
            // Built anew for each request, so a test can publish another archive between two
            // installs by changing the members.
            json a = {{"name", asset_name}, {"browser_download_url", server.url("/llama")}, {"size", archive.size()}};
            // Without a digest the key is left out of the list altogether, not sent as null or as
            // an empty string.
            if (digest) a["digest"] = *digest;
            return reply.send(answer(200, json::array({{{"tag_name", "b1"}, {"assets", {a}}}}).dump()));
        }
        if (req.path == "/llama") return serve_ranges(req, reply, archive);
        if (req.path == "/12b.gguf") return serve_ranges(req, reply, model_12b);
        if (req.path == "/26b.gguf") return serve_ranges(req, reply, model_26b);
        reply.send(answer(404, ""));
    }

    // Call this after the server is up, as here by construction: the addresses contain its port.
    // Paths and time-outs come from setup_in.
    ind::Setup setup(const TempDir& dir, double vram) {
        ind::Setup s = setup_in(dir, vram);
        s.releases_url = server.url(RELEASES);
        s.gemma_12b = server.url("/12b.gguf");
        s.gemma_26b = server.url("/26b.gguf");
        return s;
    }

    // In the order of arrival, repeats included, so that a comparison also catches a needless
    // second request.
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) out.push_back(r.path);
        return out;
    }
};

// A Linux server archive as the releases hold it: one top folder, library links, run bits.
std::string server_archive(const TempDir& dir, ArchiveFormat format, const std::string& lib = "ELF lib") {
    make_archive(dir / "made", format,
                 {{"llama-b1/", Kind::Folder, "", 0755},
                  {"llama-b1/llama-server", Kind::File, "ELF server", 0755},
                  {"llama-b1/llama-cli", Kind::File, "ELF cli", 0755},
                  {"llama-b1/libllama.so", Kind::Symlink, "libllama.so.0"},
                  {"llama-b1/libllama.so.0", Kind::File, lib, 0755}});
    // The file is read back and removed, so the folder holds nothing from the making of the
    // archive when install starts.
    const auto bytes = read_file(dir / "made");
    fs::remove(dir / "made");
    return bytes;
}

}  // namespace

// Both archive formats have to end in the same tree, so the expectations are shared and only the
// packing differs.
TEST(Install, FetchesTheServerAndTheModels) {
    const struct {
        ArchiveFormat format;
        const char* asset;
    } cases[] = {{ArchiveFormat::TarGz, "llama-b1-bin-ubuntu-vulkan-x64.tar.gz"},
                 {ArchiveFormat::Zip, "llama-b1-bin-ubuntu-vulkan-x64.zip"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asset);
        TempDir dir;
        Remote remote;
        remote.archive = server_archive(dir, c.format);
        remote.asset_name = c.asset;
        remote.digest = "sha256:" + sha256_hex(remote.archive);
        const ind::Setup s = remote.setup(dir, 16.0);
        std::vector<std::string> labels;
        LogCapture log;

        install(
            [&](const std::string& label, auto...) {
                // Progress is reported repeatedly for one item. Keeping a label only when it
                // changes leaves the order of the items, and an item that came back later would
                // show up twice.
                if (labels.empty() || labels.back() != label) labels.push_back(label);
            },
            {}, s);

        // One request per item, the server before the models, and the release list before the
        // archive it names.
        EXPECT_EQ(remote.paths(), (std::vector<std::string>{RELEASES, "/llama", "/12b.gguf", "/26b.gguf"}));
        EXPECT_EQ(labels, (std::vector<std::string>{"Çeviri sunucusu", "Gemma 4 12B", "Gemma 4 26B"}));
        const fs::path llama = s.paths.server.parent_path();
        EXPECT_EQ(read_file(s.paths.server), "ELF server");
        // Of the files packed as 0755, only llama-server keeps its run bits; the library and
        // llama-cli end up as 0644.
        EXPECT_EQ(mode_of(s.paths.server), 0755);
        // Packed as a link to libllama.so.0, it must arrive as a regular file with the same
        // content. Mode 0644 from lstat shows that it is no longer a link.
        EXPECT_EQ(read_file(llama / "libllama.so"), "ELF lib");
        EXPECT_EQ(mode_of(llama / "libllama.so"), 0644);
        EXPECT_EQ(mode_of(llama / "llama-cli"), 0644);
        // The files move up out of the archive's top folder, whose own entry remains as an empty
        // folder.
        EXPECT_TRUE(fs::is_empty(llama / "llama-b1"));
        EXPECT_TRUE(fs::exists(s.paths.server_mark()));
        EXPECT_FALSE(fs::exists(llama.string() + ".kurulum"));
        // Digests are compared so that a mismatch prints two short lines and not megabytes of
        // random bytes.
        EXPECT_EQ(sha256_hex(read_file(s.paths.model)), sha256_hex(remote.model_12b));
        EXPECT_EQ(sha256_hex(read_file(s.paths.big_model)), sha256_hex(remote.model_26b));
        EXPECT_TRUE(fs::is_empty(s.work_dir));
        EXPECT_EQ(mode_of(s.work_dir), 0700);
        // What install leaves behind must satisfy the same check that decides what is missing, or
        // the next start would download again.
        EXPECT_TRUE(plan(s).empty());
        const auto lines = log.lines();
        // ASSERT and not EXPECT, because the lines are indexed right after.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_TRUE(lines[0].ends_with(" INFO indirici: indirildi: Çeviri sunucusu")) << lines[0];
        EXPECT_TRUE(lines[1].ends_with(" INFO indirici: indirildi: Gemma 4 12B")) << lines[1];
        EXPECT_TRUE(lines[2].ends_with(" INFO indirici: indirildi: Gemma 4 26B")) << lines[2];
    }
}

// At 8 GB the 26B is not wanted, so these three files make the plan empty. Not even the release
// list may be asked for then. The empty callbacks also show that install can do without progress
// and cancel functions.
TEST(Install, AnEmptyPlanMakesTheFolderAndFetchesNothing) {
    TempDir dir;
    Remote remote;
    ind::Setup s = remote.setup(dir, 8.0);
    write_file(s.paths.server, "x");
    write_file(s.paths.server_mark(), "");
    write_file(s.paths.model, "x");
    LogCapture log;
    install({}, {}, s);
    EXPECT_TRUE(fs::is_directory(s.paths.dir));
    EXPECT_TRUE(remote.paths().empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST(Install, AServerIsInPlaceOnlyWhenItsWholeArchiveIsUnpacked) {
    TempDir dir;
    Remote remote;
    // The server comes first; the archive breaks off inside a later file (as a kill during
    // the unpack would leave the folder), and its digest is that of the broken bytes.
    make_archive(dir / "made", ArchiveFormat::TarGz,
                 {{"llama-b1/llama-server", Kind::File, "ELF server", 0755},
                  {"llama-b1/libggml.so", Kind::File, random_bytes(3 * MIB, 5), 0644}});
    // Random bytes hardly compress, so half of the archive still ends inside libggml.so, well
    // after the ten bytes of llama-server. The digest below is made from the cut bytes, so
    // verification passes and it is the unpacking that must fail.
    const std::string whole = read_file(dir / "made");
    remote.archive = whole.substr(0, whole.size() / 2);
    remote.asset_name = "llama-b1-bin-ubuntu-vulkan-x64.tar.gz";
    remote.digest = "sha256:" + sha256_hex(remote.archive);
    ind::Setup s = remote.setup(dir, 8.0);
    // With the model in place, the server is the only item left in the plan.
    write_file(s.paths.model, "x");
    // An earlier install that was cut off while it unpacked in place, without its mark.
    write_file(s.paths.server, "ELF se");
    EXPECT_THROW(install({}, {}, s), std::runtime_error);
    // llama-server exists at this point, if only as a fragment; the absent mark is what keeps it
    // in the plan.
    EXPECT_EQ(names_of(plan(s)), std::vector<std::string>{"Çeviri sunucusu"});
    EXPECT_FALSE(fs::exists(s.paths.server_mark()));

    remote.archive = server_archive(dir, ArchiveFormat::TarGz);
    remote.digest = "sha256:" + sha256_hex(remote.archive);
    LogCapture log;
    install({}, {}, s);
    EXPECT_EQ(read_file(s.paths.server), "ELF server");
    // This name was in the broken archive alone, so finding it would mean that leftovers of the
    // failed unpack were mixed into the new folder.
    EXPECT_FALSE(fs::exists(s.paths.server.parent_path() / "libggml.so"));
    EXPECT_TRUE(plan(s).empty());
}

TEST(Install, RefusesAServerArchiveThatIsNotVerified) {
    // Without a usable SHA-256 the install stops after the release list, so the archive is not
    // even requested. A well-formed but wrong digest can be noticed only after the download, hence
    // the additional request for "/llama".
    const struct {
        const char* name;
        std::optional<std::string> digest;
        std::string message;
        std::vector<std::string> requests;
    } cases[] = {
        {"no digest", std::nullopt, "sunucu arşivinin SHA-256 özeti sürüm listesinde yok, arşiv doğrulanamaz", {RELEASES}},
        {"a digest of another kind", "sha512:abc", "sunucu arşivinin SHA-256 özeti sürüm listesinde yok", {RELEASES}},
        {"another digest",
         "sha256:" + std::string(64, 'a'),
         "sunucu arşivi doğrulanamadı (SHA-256 özeti yayımlanan özetle uyuşmuyor), arşiv silindi",
         {RELEASES, "/llama"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Remote remote;
        remote.archive = server_archive(dir, ArchiveFormat::TarGz);
        remote.asset_name = "llama-b1-bin-ubuntu-vulkan-x64.tar.gz";
        remote.digest = c.digest;
        const ind::Setup s = remote.setup(dir, 16.0);
        try {
            install({}, {}, s);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // Compares only as much of the text as the case gives, so a message may go on after
            // it.
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
        }
        // A refused server also ends the install before the models: neither of them is asked for.
        EXPECT_EQ(remote.paths(), c.requests);
        EXPECT_FALSE(fs::exists(s.paths.server.parent_path()));
        // The folder may not have been made at all when the refusal came before the download; if
        // it was, the archive must be gone from it.
        EXPECT_TRUE(!fs::exists(s.work_dir) || fs::is_empty(s.work_dir));
        EXPECT_EQ(names_of(plan(s)), (std::vector<std::string>{"Çeviri sunucusu", "Gemma 4 12B", "Gemma 4 26B"}));
    }
}

TEST(Install, TheArchiveFolderIsPrivate) {
    // A folder with loose permissions is tightened and used, whereas a link or a file in its place
    // is refused. Following the link would put the archive into a folder that someone else may
    // control.
    const struct {
        const char* name;
        std::function<void(const fs::path&, const fs::path&)> prepare;  // work folder, a folder elsewhere
        bool refused;
    } cases[] = {
        {"new", [](auto&, auto&) {}, false},
        {"open to others", [](auto& work, auto&) { fs::create_directories(work), fs::permissions(work, fs::perms(0777)); },
         false},
        {"a link to another folder",
         [](auto& work, auto& elsewhere) {
             fs::create_directories(work.parent_path()), fs::create_directory_symlink(elsewhere, work);
         },
         true},
        {"a file", [](auto& work, auto&) { write_file(work, "x"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Remote remote;
        remote.archive = server_archive(dir, ArchiveFormat::TarGz);
        remote.asset_name = "llama-b1-bin-ubuntu-vulkan-x64.tar.gz";
        remote.digest = "sha256:" + sha256_hex(remote.archive);
        ind::Setup s = remote.setup(dir, 8.0);
        write_file(s.paths.model, "x");
        fs::create_directories(dir / "elsewhere");
        LogCapture log;
        // Runs after the setup, which only names the work folder, and before install, which has to
        // cope with what it finds there.
        c.prepare(s.work_dir, dir / "elsewhere");
        if (c.refused) {
            try {
                install({}, {}, s);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                // rfind with position 0 matches at the start only, so the message has to begin
                // with these words.
                EXPECT_EQ(std::string(e.what()).rfind("indirme klasörü", 0), 0u) << e.what();
            }
            EXPECT_FALSE(fs::exists(s.paths.server));
        } else {
            install({}, {}, s);
            EXPECT_EQ(mode_of(s.work_dir), 0700);
            EXPECT_TRUE(fs::exists(s.paths.server));
        }
        // Checked in the accepted cases as well; for the link it proves that nothing was written
        // through it before the refusal.
        EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
    }
}

TEST(Install, TheServerArchiveResumesOnlyWithinItsRelease) {
    const struct {
        const char* name;
        bool new_release;  // published between the cancel and the next install
        std::string range;
    } cases[] = {{"same release", false, "bytes=1048576-"}, {"a newer release", true, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Remote remote;
        // Tag, asset name and address stay the same from one release to the next, and only the
        // archive with its digest and size changes. A part file recognised by name alone would
        // thus be continued with bytes of another archive. The random library keeps the packed
        // archive above 1 MiB, so a cancel after the first piece leaves something to resume.
        const auto publish = [&](unsigned seed) {
            remote.archive = server_archive(dir, ArchiveFormat::TarGz, random_bytes(MIB + 1000, seed));
            remote.asset_name = "llama-b1-bin-ubuntu-vulkan-x64.tar.gz";
            remote.digest = "sha256:" + sha256_hex(remote.archive);
        };
        publish(1);
        LogCapture log;
        ind::Setup s = remote.setup(dir, 8.0);
        write_file(s.paths.model, "x");
        bool cancel = false;
        // The first report asks for the cancel, so the part file holds exactly one piece of 1 MiB
        // when install throws.
        const auto progress = [&](auto...) { cancel = true; };
        EXPECT_THROW(install(
                         progress, [&] { return cancel; }, s),
                     Cancelled);
        // One file and no more: the part of the archive. The next line reads the first entry
        // without a check, so this has to be an ASSERT.
        ASSERT_EQ(std::distance(fs::directory_iterator(s.work_dir), fs::directory_iterator()), 1);
        EXPECT_EQ(fs::file_size(fs::directory_iterator(s.work_dir)->path()), MIB);
        if (c.new_release) publish(2);

        install({}, {}, s);

        EXPECT_EQ(remote.server.requests().back().path, "/llama");
        // header() gives an empty string for a header that was not sent, so "" means a download
        // from the first byte.
        EXPECT_EQ(remote.server.requests().back().header("range"), c.range);
        EXPECT_EQ(read_file(s.paths.server.parent_path() / "libllama.so.0"), random_bytes(MIB + 1000, c.new_release ? 2 : 1));
        // After a newer release, the unused part of the older one has to be gone too.
        EXPECT_TRUE(fs::is_empty(s.work_dir));
    }
}

TEST(InstallJob, TellsACancelAFailureAndTheEndApartAndResumes) {
    TempDir dir;
    Remote remote;
    remote.archive = server_archive(dir, ArchiveFormat::TarGz);
    remote.asset_name = "llama-b1-bin-ubuntu-vulkan-x64.tar.gz";
    remote.digest = "sha256:" + sha256_hex(remote.archive);
    ind::Setup s = remote.setup(dir, 16.0);
    LogCapture log;

    // Starts a job, waits for its outcome and returns it. The promises and callbacks are locals
    // used from the job's thread, so the function must not return before the outcome has arrived.
    const auto run = [&](ind::Setup setup, bool cancel_at_first_report) {
        std::promise<Outcome> ended;
        std::promise<InstallJob*> job_of;
        // The first report may come before the constructor of `job` has returned, so the callback
        // waits for the address through this future. It is shared because get() may be called
        // again if another report follows the cancel.
        auto job_future = job_of.get_future().share();
        InstallJob job(
            [&, cancel_at_first_report](const std::string& label, std::int64_t, std::int64_t, double) {
                if (cancel_at_first_report && label == "Gemma 4 12B") job_future.get()->cancel();
            },
            [&](const Outcome& o) { ended.set_value(o); }, std::move(setup));
        job_of.set_value(&job);
        const Outcome outcome = ended.get_future().get();
        // The callback may still be returning on the other thread here, so the job has to count as
        // ended before it reports its outcome.
        EXPECT_FALSE(job.running());
        return outcome;
    };

    // Cancelled after the first piece of the 12B model: the server stays, the part file too.
    Outcome o = run(s, true);
    EXPECT_EQ(o.kind, Outcome::Kind::Cancelled);
    EXPECT_EQ(o.text, "İndirme durduruldu. Tekrar başlatınca kaldığı yerden devam eder.");
    EXPECT_TRUE(fs::exists(s.paths.server));
    // 1,048,576 of the model's 1,052,897 bytes; the remaining 4,321 are left for the last run
    // below.
    EXPECT_EQ(fs::file_size(s.paths.model.string() + ".part"), MIB);
    EXPECT_EQ(names_of(plan(s)), (std::vector<std::string>{"Gemma 4 12B", "Gemma 4 26B"}));

    ind::Setup broken = s;
    // The server is already installed, so this run goes straight to the 12B and meets the 404. The
    // part file has to survive that failure for the resume at the end.
    broken.gemma_12b = remote.server.url("/missing.gguf");
    o = run(broken, false);
    EXPECT_EQ(o.kind, Outcome::Kind::Failed);
    EXPECT_EQ(o.text, "İndirilemedi: sunucu HTTP 404 yanıtı verdi. İnternet bağlantını kontrol edip tekrar dene.");
    EXPECT_TRUE(log.contains("ERROR ui: kaliteli mod indirilemedi"));

    o = run(s, false);
    EXPECT_EQ(o.kind, Outcome::Kind::Done);
    EXPECT_EQ(o.text, "Kaliteli mod hazır. Çeviri kalitesinden Kaliteli'yi seçebilirsin.");
    EXPECT_EQ(sha256_hex(read_file(s.paths.model)), sha256_hex(remote.model_12b));
    EXPECT_EQ(remote.server.requests().back().path, "/26b.gguf");
    const auto requests = remote.server.requests();
    // The last request is the 26B, so the one before it is the 12B, continued after its first MiB
    // through both the cancel and the failed run.
    EXPECT_EQ(requests[requests.size() - 2].header("range"), "bytes=1048576-");
}

TEST(InstallJob, AFailureOfAnyTypeEndsWithItsMessage) {
    TempDir dir;
    ind::Setup s = setup_in(dir, 16.0);
    // Thrown on the job's own thread, where an exception that nobody catches would end the
    // process. The outcome then has no message to quote and uses a general text.
    s.vram_gb = []() -> double { throw 42; };  // not a std::exception
    LogCapture log;
    std::promise<Outcome> ended;
    InstallJob job(
        {}, [&](const Outcome& o) { ended.set_value(o); }, s);
    const Outcome o = ended.get_future().get();
    EXPECT_EQ(o.kind, Outcome::Kind::Failed);
    EXPECT_EQ(o.text, "İndirilemedi: bilinmeyen hata. İnternet bağlantını kontrol edip tekrar dene.");
    EXPECT_TRUE(log.contains("ERROR ui: kaliteli mod indirilemedi"));
}

TEST(InstallJob, IsNotWaitedForWhenDestroyedAndCallsNothingAfterwards) {
    TempDir dir;
    // Set by the handler when the lookup arrives. A promise can be set only once, which holds
    // because the stalled handler keeps the server from taking another request.
    std::promise<void> asked;
    std::atomic<int> callbacks{0};
    {
        HttpsServer server{[&](const HttpRequest&, Reply& reply) {
            asked.set_value();
            reply.stall();
        }};
        ind::Setup s = setup_in(dir, 16.0);
        s.releases_url = server.url(RELEASES);
        {
            // Declared inside the server's scope so that it is destroyed first, while its request
            // is still unanswered. The callbacks refer to `callbacks`, which outlives both.
            InstallJob job([&](const std::string&, std::int64_t, std::int64_t, double) { ++callbacks; },
                           [&](const Outcome&) { ++callbacks; }, s);
            asked.get_future().wait();
        }  // destroyed while its thread is stalled in the release lookup (time-out 20 s)
    }      // the server stops: the stalled lookup fails on the job's own thread, unreported
    // Gives the abandoned thread time to see its lookup fail; a callback made at that point would
    // raise the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(callbacks.load(), 0);
}
