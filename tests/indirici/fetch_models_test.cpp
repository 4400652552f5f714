// scripts/fetch-models in a checkout of its own, against a loopback server that stands in for the
// Hugging Face hub and for the locations of RapidOCR's model list: pinned files are taken only
// with their digest, from the user's folder, the publisher's locations or the hub, in that order.
#include "archive_fixture.h"
#include "https_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>
#include <map>

using namespace tirven::testing;
namespace fs = std::filesystem;

namespace {

// TIRVEN_SOURCE_DIR from the environment goes before the path compiled in, so one test binary can
// be run against the scripts of a different source tree.
const fs::path SOURCE = [] {
    const char* dir = std::getenv("TIRVEN_SOURCE_DIR");
    return fs::path(dir ? dir : TIRVEN_SOURCE_DIR_DEFAULT);
}();

// Fixed seeds give the same bytes on each run, so the digests written into the model list match
// what the server hands out. The three differ in length and seed, so a body installed under the
// wrong name fails its comparison.
const std::string DET = random_bytes(300'000, 41);
const std::string REC = random_bytes(200'000, 42);
const std::string VOCAB = random_bytes(50'000, 43);
// Paths on the hub have the form repository, "resolve", revision, file. The paths of the OCR files
// contain "onnx" and those of the translation model do not; the tests filter the recorded requests
// by that word.
const std::string DET_PATH = "/RapidAI/RapidOCR/resolve/v3.10.0/onnx/PP-OCRv4/det/ch_PP-OCRv4_det_mobile.onnx";
const std::string REC_PATH = "/RapidAI/RapidOCR/resolve/v3.10.0/onnx/PP-OCRv6/rec/PP-OCRv6_rec_small.onnx";
const std::string PUBLISHED_DET = "/ms/v3.10.0/onnx/PP-OCRv4/det/ch_PP-OCRv4_det_mobile.onnx";
const std::string PUBLISHED_REC = "/ms/v3.10.0/onnx/PP-OCRv6/rec/PP-OCRv6_rec_small.onnx";
const std::string OTHER_DET = "/other/onnx/PP-OCRv4/det/ch_PP-OCRv4_det_mobile.onnx";  // listed with another digest
const std::string TREE = "/api/models/Helsinki-NLP/opus-mt-tc-big-en-tr/tree/main?recursive=true";
const std::string VOCAB_PATH = "/Helsinki-NLP/opus-mt-tc-big-en-tr/resolve/main/vocab.json";

// A checkout with the script, its own model list, no steps after download, and RapidOCR's
// package in the cache holding a model list that points at `server`.
struct Checkout {
    TempDir dir;
    const HttpsServer& server;

    // The server must already be listening, because its port goes into the manifest. It is held by
    // reference and has to outlive the checkout.
    explicit Checkout(const HttpsServer& s) : server(s) {
        fs::create_directories(dir / "scripts" / "models.d");
        fs::copy_file(SOURCE / "scripts" / "fetch-models", dir / "scripts" / "fetch-models");
        fs::copy_file(SOURCE / "scripts" / "versions.env", dir / "scripts" / "versions.env");
        // Fields are repository, revision, file there, destination under models/, and a digest.
        // The vocab.json line has no digest, so that file takes the other route, through the hub's
        // own list. The order of the lines is also the order of requests that the tests expect.
        write_file(dir / "scripts" / "models.txt",
                   "# test list\n"
                   "RapidAI/RapidOCR v3.10.0 onnx/PP-OCRv4/det/ch_PP-OCRv4_det_mobile.onnx ocr/ch_PP-OCRv4_det_mobile.onnx " +
                       sha256_hex(DET) +
                       "\n"
                       "RapidAI/RapidOCR v3.10.0 onnx/PP-OCRv6/rec/PP-OCRv6_rec_small.onnx ocr/PP-OCRv6_rec_small.onnx " +
                       sha256_hex(REC) +
                       "\n"
                       "Helsinki-NLP/opus-mt-tc-big-en-tr main vocab.json hf/opus-mt-tc-big-en-tr/vocab.json\n");
        // The entry with the expected name carries a foreign digest (64 times 'e') and leads to
        // OTHER_DET, while the entry with DET's digest has a different name. A lookup by name
        // would therefore ask for OTHER_DET; only a lookup by digest arrives at PUBLISHED_DET.
        const std::string manifest =
            "onnxruntime:\n  PP-OCRv4:\n    det:\n"
            "      ch_PP-OCRv4_det_mobile:\n        model_dir: " +
            server.url(OTHER_DET) + "\n        SHA256: " + std::string(64, 'e') +
            "\n      ch_PP-OCRv4_det_copy:\n        model_dir: " + server.url(PUBLISHED_DET) +
            "\n        SHA256: " + sha256_hex(DET) +
            "\n  PP-OCRv6:\n    rec:\n      multi_PP-OCRv6_rec_small:\n        model_dir: " + server.url(PUBLISHED_REC) +
            "\n        SHA256: " + sha256_hex(REC) + "\n";
        const fs::path wheel = dir / ".cache" / "pypi" / "rapidocr-3.10.0" / "rapidocr-3.10.0-py3-none-any.whl";
        fs::create_directories(wheel.parent_path());
        make_archive(wheel, ArchiveFormat::Zip, {{"rapidocr/default_models.yaml", ArchiveEntry::Kind::File, manifest}});
    }

    // Runs the script (not on a terminal) and returns its output.
    std::string run(const std::string& args = "") const {
        const fs::path out = dir / "out.txt";
        // url("") gives the endpoint without a trailing slash, and CURL_CA_BUNDLE makes curl
        // accept the server's self-signed certificate. `args` goes into the shell line as it is,
        // so a caller quotes paths itself. The child also inherits the no_proxy settings that
        // HttpsServer puts in the environment.
        const std::string command = "cd '" + dir.path().string() + "' && HF_ENDPOINT='" + server.url("") + "' CURL_CA_BUNDLE='" +
                                    HttpsServer::ca_file() + "' bash scripts/fetch-models " + args + " > '" + out.string() +
                                    "' 2>&1 < /dev/null";
        // A zero status is required in each case, also when a model could not be had: missing
        // files are reported in the output, not by the exit code.
        EXPECT_EQ(std::system(command.c_str()), 0);
        return read_file(out);
    }

    fs::path model(const std::string& name) const { return dir / "models" / name; }
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(FetchModels, PinnedFilesComeOnlyWithTheirDigest) {
    using Bodies = std::map<std::string, std::string>;  // path -> what the server gives there
    const Bodies publisher{{PUBLISHED_DET, DET}, {PUBLISHED_REC, REC}, {OTHER_DET, "another model"}};
    // Falling back works per file. In the second case DET fails its digest at the publisher and
    // comes from the hub, then REC is again asked from its publisher first, which gives the order
    // PUBLISHED_DET, DET_PATH, PUBLISHED_REC.
    const struct {
        const char* name;
        Bodies bodies;
        std::vector<std::string> requests;  // of the OCR files
        bool installed;
        std::vector<std::string> said;
    } cases[] = {
        {"from the publisher's locations", publisher, {PUBLISHED_DET, PUBLISHED_REC}, true, {}},
        {"a publisher's file that is not the pinned one is not used; the hub has it",
         {{
              PUBLISHED_DET,
              "tampered",
          },
          {PUBLISHED_REC, REC},
          {DET_PATH, DET}},
         {PUBLISHED_DET, DET_PATH, PUBLISHED_REC},
         true,
         {"is not the one pinned (SHA-256 differs); not used"}},
        {"the hub when the publisher's locations answer nothing",
         {{DET_PATH, DET}, {REC_PATH, REC}},
         {PUBLISHED_DET, DET_PATH, PUBLISHED_REC, REC_PATH},
         true,
         {}},
        {"nowhere",
         {{DET_PATH, "tampered"}},
         {PUBLISHED_DET, DET_PATH, PUBLISHED_REC, REC_PATH},
         false,
         {"could not download ocr/ch_PP-OCRv4_det_mobile.onnx (RapidAI/RapidOCR onnx/PP-OCRv4/det/ch_PP-OCRv4_det_mobile.onnx, SHA-256 " +
              sha256_hex(DET) + ")",
          "scripts/fetch-models --from", "could not download ocr/PP-OCRv6_rec_small.onnx"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler runs on the server's thread and holds `c` by reference, which is fine
        // because the server is destroyed at the end of the same loop pass. The model repository's
        // list gets 403, other unlisted paths 404.
        HttpsServer server([&](const HttpRequest& req, Reply& reply) {
            if (const auto it = c.bodies.find(req.path); it != c.bodies.end()) return serve_ranges(req, reply, it->second);
            reply.send(answer(req.path == TREE ? 403 : 404, ""));
        });
        Checkout checkout(server);
        const std::string said = checkout.run();
        std::vector<std::string> requested;
        for (const auto& r : server.requests())
            if (r.path.find("onnx") != std::string::npos) requested.push_back(r.path);
        // Comparing the whole sequence also shows that a location which failed is not tried a
        // second time.
        EXPECT_EQ(requested, c.requests) << said;
        EXPECT_EQ(fs::exists(checkout.model("ocr/ch_PP-OCRv4_det_mobile.onnx")), c.installed) << said;
        if (c.installed) {
            EXPECT_EQ(read_file(checkout.model("ocr/ch_PP-OCRv4_det_mobile.onnx")), DET);
            EXPECT_EQ(read_file(checkout.model("ocr/PP-OCRv6_rec_small.onnx")), REC);
        }
        for (const auto& line : c.said) EXPECT_TRUE(contains(said, line)) << line << "\n" << said;
        // A rejected download must not stay as a part file, or the next run would continue from
        // the wrong bytes.
        EXPECT_FALSE(fs::exists(checkout.model("ocr/ch_PP-OCRv4_det_mobile.onnx.part")));
        // The translation model's repository is refused, as the hub here refuses it: skipped with a message.
        EXPECT_TRUE(contains(said, "Helsinki-NLP/opus-mt-tc-big-en-tr is not available")) << said;
        EXPECT_FALSE(contains(said, "\r")) << "no progress line off a terminal";
    }
}

// The server has no DET under either path, so its content can have come only from the user's
// folder. REC in that folder has the right name but wrong bytes, which must lead to a download
// instead of an error.
TEST(FetchModels, AUsersFolderAndFilesAlreadyThereNeedNoDownload) {
    HttpsServer server([&](const HttpRequest& req, Reply& reply) {
        if (req.path == PUBLISHED_REC) return serve_ranges(req, reply, REC);
        reply.send(answer(req.path == TREE ? 403 : 404, ""));
    });
    Checkout checkout(server);
    TempDir mine;
    write_file(mine / "ch_PP-OCRv4_det_mobile.onnx", DET);
    write_file(mine / "PP-OCRv6_rec_small.onnx", "not the model");
    std::string said = checkout.run("--from '" + mine.path().string() + "'");
    EXPECT_EQ(read_file(checkout.model("ocr/ch_PP-OCRv4_det_mobile.onnx")), DET);
    EXPECT_EQ(read_file(checkout.model("ocr/PP-OCRv6_rec_small.onnx")), REC);
    EXPECT_TRUE(contains(said, "PP-OCRv6_rec_small.onnx is not the one pinned (SHA-256 differs); not used")) << said;
    std::vector<std::string> requested;
    for (const auto& r : server.requests())
        if (r.path.find("onnx") != std::string::npos) requested.push_back(r.path);
    EXPECT_EQ(requested, std::vector<std::string>{PUBLISHED_REC});

    // A file copied from the user's folder counts as fetched, just like the downloaded one. The
    // missing one is vocab.json, whose repository answers 403.
    EXPECT_TRUE(contains(said, "fetch-models: 2 fetched, 0 already there, 1 missing")) << said;
    // The second run gets no --from, so it has to be content with what lies under models/. Both
    // pinned files are there, which leaves one request, for the list of the model without a
    // digest.
    const auto before = server.requests().size();
    said = checkout.run();
    EXPECT_EQ(server.requests().size(), before + 1) << "only the translation model's list is asked for\n" << said;
    EXPECT_TRUE(contains(said, "fetch-models: 0 fetched, 2 already there, 1 missing")) << said;
}

TEST(FetchModels, APartFileIsContinuedAndHubFilesAreCheckedByTheHubsList) {
    HttpsServer server([&](const HttpRequest& req, Reply& reply) {
        if (req.path == PUBLISHED_DET) return serve_ranges(req, reply, DET);
        if (req.path == PUBLISHED_REC) return serve_ranges(req, reply, REC);
        if (req.path == VOCAB_PATH) return serve_ranges(req, reply, VOCAB);
        if (req.path == TREE) {
            // An array with one object, in the shape of the hub's file list. The digest under
            // "lfs" is the one to check vocab.json against, since models.txt gives none.
            const nlohmann::json tree = {{{"path", "vocab.json"}, {"size", VOCAB.size()}, {"lfs", {{"oid", sha256_hex(VOCAB)}}}}};
            return reply.send(answer(200, tree.dump()));
        }
        reply.send(answer(404, ""));
    });
    Checkout checkout(server);
    // The part file is a true prefix of DET: 100,000 of 300,000 bytes. The server then sends bytes
    // 100000-299999, and only the joined file has the pinned digest.
    write_file(checkout.model("ocr/ch_PP-OCRv4_det_mobile.onnx.part"), DET.substr(0, 100'000));
    const std::string said = checkout.run();
    EXPECT_EQ(read_file(checkout.model("ocr/ch_PP-OCRv4_det_mobile.onnx")), DET) << said;
    EXPECT_EQ(read_file(checkout.model("hf/opus-mt-tc-big-en-tr/vocab.json")), VOCAB) << said;
    std::vector<std::string> ranges;
    for (const auto& r : server.requests())
        if (r.path == PUBLISHED_DET) ranges.push_back(r.header("range"));
    // One request with this range means that the download went on from the part file and was not
    // started over.
    EXPECT_EQ(ranges, std::vector<std::string>{"bytes=100000-"});
}
