// The tokenizer over tiny SentencePiece models trained here.
#include "engine/marian_tok.h"

#include "spm_fixture.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace tirven::engine {
namespace {

using testing::SpmFolder;
using Pieces = std::vector<std::string>;

// The tests share one trained model folder, built before the first and deleted after the last, so
// a test that needs damaged files works on copies in its own TempDir.
class MarianTokTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { folder = new SpmFolder; }
    static void TearDownTestSuite() { delete folder; }

    // Asks the SentencePiece library directly, so the expected pieces do not come from the class
    // under test. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    static Pieces encode(const std::string& text) {
        sentencepiece::SentencePieceProcessor sp;
        EXPECT_TRUE(sp.Load((folder->path() / "source.spm").string()).ok());
        Pieces out;
        EXPECT_TRUE(sp.Encode(text, &out).ok());
        return out;
    }

    static SpmFolder* folder;
};
SpmFolder* MarianTokTest::folder = nullptr;

TEST_F(MarianTokTest, TokensAreTheSourcePiecesThenTheEndMarker) {
    const MarianTok tok(folder->path());
    EXPECT_EQ(tok.tokens(""), Pieces{"</s>"});
    for (const std::string text : {"Hello, how are you?", "Move, move!", "  Hello   there  "}) {
        auto want = encode(text);
        // With no pieces, the expected list would shrink to the end marker and the comparison
        // would show little.
        ASSERT_FALSE(want.empty());
        want.emplace_back("</s>");
        EXPECT_EQ(tok.tokens(text), want) << text;
    }
}

TEST_F(MarianTokTest, PiecesOutsideTheVocabularyBecomeUnknown) {
    const auto pieces = encode("Hello Hello bridge");
    auto vocab = testing::spm_pieces(folder->path() / "source.spm");
    // Only the vocabulary loses the piece. The model in source.spm still splits the text into it,
    // so the lookup is what misses.
    vocab.erase(pieces.front());  // the piece of "Hello", twice in the text
    testing::TempDir dir;
    for (const auto* f : {"source.spm", "target.spm"}) std::filesystem::copy(folder->path() / f, dir / f);
    SpmFolder::write_vocab_to(dir.path(), vocab);

    const MarianTok tok(dir.path());
    Pieces want;
    for (const auto& p : pieces) want.push_back(p == pieces.front() ? "<unk>" : p);
    want.emplace_back("</s>");
    EXPECT_EQ(tok.tokens("Hello Hello bridge"), want);
    // Fails if some other piece was "<unk>" already, which would make the replacements above prove
    // less.
    EXPECT_EQ(std::count(want.begin(), want.end(), "<unk>"), std::count(pieces.begin(), pieces.end(), pieces.front()));
}

TEST_F(MarianTokTest, DetokDropsOnlyTheSpecialPieces) {
    const MarianTok tok(folder->path());
    sentencepiece::SentencePieceProcessor tgt;
    ASSERT_TRUE(tgt.Load((folder->path() / "target.spm").string()).ok());
    Pieces pieces;
    ASSERT_TRUE(tgt.Encode("Merhaba, nasılsın?", &pieces).ok());
    // The unmarked pieces must give the sentence back first, or the comparison with markers below
    // would mean nothing.
    ASSERT_EQ(tok.detok(pieces), "Merhaba, nasılsın?");

    auto marked = pieces;
    marked.insert(marked.begin(), "<pad>");
    // Index 2 lies after "<pad>" and the first real piece, so the marker lands inside the sentence
    // and not just at its edge.
    marked.insert(marked.begin() + 2, "<unk>");
    marked.emplace_back("</s>");
    EXPECT_EQ(tok.detok(marked), "Merhaba, nasılsın?");
    EXPECT_EQ(tok.detok({"</s>"}), "");
    EXPECT_EQ(tok.detok({}), "");
    EXPECT_NE(tok.detok({">>tur<<", pieces.front()}), tok.detok({pieces.front()})) << ">>tur<< is not special";
}

TEST_F(MarianTokTest, MissingOrBrokenFilesFailTheConstruction) {
    // Each file takes a turn at being absent and then unreadable, while the other two stay intact.
    for (const auto* broken : {"source.spm", "target.spm", "vocab.json"}) {
        testing::TempDir dir;
        for (const auto* f : {"source.spm", "target.spm", "vocab.json"})
            if (std::string(f) != broken) std::filesystem::copy(folder->path() / f, dir / f);
        EXPECT_ANY_THROW(MarianTok{dir.path()}) << broken << " missing";
        // Creates the file that the copy loop left out, so the folder is now complete and only the
        // content of this one can cause the throw.
        testing::write_file(dir / broken, "{not json");
        EXPECT_ANY_THROW(MarianTok{dir.path()}) << broken << " unreadable";
    }
}

// The user reads which file is broken and the command that fetches it again; the library's own
// words ("[json.exception.parse_error.101] ...", "sentencepiece_processor.cc(...)") go to the log.
TEST_F(MarianTokTest, ABrokenFileIsNamedInTurkishAndTheLibrarysWordsAreLogged) {
    // The two vocab.json rows fail at different stages: "{not json" does not parse, while "[1, 2]"
    // is valid JSON of the wrong shape, so the logged reason differs.
    const struct {
        const char* file;
        const char* bytes;
        const char* library;  // part of what the library says
    } cases[] = {
        {"source.spm", "not a model", "source.spm"},
        {"target.spm", "\x0a\x05broken", "target.spm"},
        {"vocab.json", "{not json", "json.exception.parse_error"},
        {"vocab.json", "[1, 2]", "not a JSON object"},
    };
    for (const auto& c : cases) {
        testing::TempDir dir;
        for (const auto* f : {"source.spm", "target.spm", "vocab.json"}) std::filesystem::copy(folder->path() / f, dir / f);
        testing::write_file(dir / c.file, c.bytes);
        // Starts after the files are in place and ends with the iteration, so each case counts
        // only its own lines.
        testing::LogCapture log;
        try {
            MarianTok tok{dir.path()};
            ADD_FAILURE() << c.file << " loaded";
        } catch (const std::runtime_error& e) {
            // Compares the whole message, so any library wording that slipped into it would fail
            // the test.
            EXPECT_EQ(std::string(e.what()),
                      "model dosyası bozuk: " + (dir / c.file).string() +
                          ". Program klasöründe scripts/fetch-models komutunu çalıştır; dosyayı yeniden indirir.")
                << c.file;
        }
        // The prefix stops just before the reason, which varies by case, and the count of 1 also
        // rules out logging the same failure twice.
        EXPECT_EQ(log.count("ERROR engine: model dosyası okunamadı: " + (dir / c.file).string() + ": "), 1) << c.file;
        EXPECT_TRUE(log.contains(c.library)) << c.file;
    }
}

}  // namespace
}  // namespace tirven::engine
