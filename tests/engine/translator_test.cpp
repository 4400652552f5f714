// The fast translator over a scripted model (plans, brackets, clean-up, cache, batching) and one
// run over a tiny generated model with our runner.
#include "engine/translator.h"

#include "nmt/python.h"
#include "nmt/runner.h"
#include "platform/processes.h"
#include "spm_fixture.h"
#include "support/log_capture.h"
#include "text/prepare.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <future>
#include <stdexcept>

// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in the global
// namespace, where QString itself lives. Without it a failed comparison would not show the strings
// as plain text, nor the elements of a QStringList.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tirven::engine {
namespace {

namespace fs = std::filesystem;
using testing::SpmFolder;

// Decodes each source back to English and answers with the target pieces of answer(English);
// records the English inputs and options of every call.
class ScriptedModel : public PieceModel {
public:
    // A constructor can't report failure through an ASSERT, so a tokenizer that doesn't load
    // becomes an exception and fails the test that builds the model.
    explicit ScriptedModel(const fs::path& tok_dir) {
        if (!src_.Load((tok_dir / "source.spm").string()).ok() || !tgt_.Load((tok_dir / "target.spm").string()).ok())
            throw std::runtime_error("spm");
    }

    // Gets one decoded sentence per source. The "tr:" mark makes visible in a result where each
    // translated sentence begins, and which text came through without the model.
    std::function<std::string(const std::string&)> answer = [](const std::string& en) { return "tr:" + en; };
    // Runs before the call is recorded or answered, so a test can hold the model in the middle of
    // a translation.
    std::function<void()> on_call = [] {};
    std::vector<QStringList> calls;
    std::vector<PieceBatch> batches;
    std::vector<nmt::SearchOptions> options;

    // The marker tokens are left out before decoding, because they are no part of the sentence,
    // while batches keeps them for tests that check the exact pieces. The answer is cut with the
    // target tokenizer, so the translator can join its pieces back into the scripted text.
    PieceBatch translate_batch(const PieceBatch& sources, const nmt::SearchOptions& o) override {
        on_call();
        batches.push_back(sources);
        options.push_back(o);
        // Opens the list for this call first; calls.back() below then means this call, and one
        // without sources would still be counted.
        calls.emplace_back();
        PieceBatch out;
        for (const auto& s : sources) {
            std::vector<std::string> pieces;
            for (const auto& p : s)
                if (p != ">>tur<<" && p != "</s>") pieces.push_back(p);
            std::string en;
            src_.Decode(pieces, &en);
            calls.back() << QString::fromStdString(en);
            std::vector<std::string> target;
            tgt_.Encode(answer(en), &target);
            out.push_back(target);
        }
        return out;
    }
    // Flattens the calls in order, for tests that care which sentences reached the model but not
    // how they were grouped.
    QStringList inputs() const {
        QStringList all;
        for (const auto& c : calls) all << c;
        return all;
    }
    // Drops the records only. The scripted answer and on_call stay, and so does the translator's
    // cache, which lives outside the model.
    void forget() {
        calls.clear();
        batches.clear();
        options.clear();
    }

private:
    sentencepiece::SentencePieceProcessor src_, tgt_;
};

// The tokenizer folder is shared by the whole suite, but each test gets its own model and
// translator. Every test therefore starts with a cache that holds just the warm-up line.
class TranslatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new SpmFolder;
        auto pieces = testing::spm_pieces(folder->path() / "source.spm");
        // The vocabulary is the union of source and target pieces, plus the language token, which
        // comes from neither set. That token has to be in vocab.json for the translator to put it
        // in front of a sentence; TranslatorPrefix covers a vocabulary without it.
        pieces.merge(testing::spm_pieces(folder->path() / "target.spm"));
        pieces.insert(">>tur<<");
        folder->write_vocab(pieces);
    }
    static void TearDownTestSuite() { delete folder; }

    TranslatorTest() {
        auto m = std::make_unique<ScriptedModel>(folder->path());
        // Taken before the move, since m is empty afterwards. The translator owns the model, so
        // this pointer is good for as long as tr lives.
        model = m.get();
        tr = std::make_unique<Translator>(folder->path(), std::move(m), 3);
    }
    QStringList many(const QStringList& texts) { return tr->translate_many(texts).texts; }

    static SpmFolder* folder;
    ScriptedModel* model = nullptr;
    std::unique_ptr<Translator> tr;
};
SpmFolder* TranslatorTest::folder = nullptr;

// Half the count, rounded down and kept within 1 to 4: 7 gives 3, 1 gives 1 and 64 gives 4. A
// count of 0, which the standard library reports when it can't tell, gives 2.
TEST(TranslatorThreads, HalfTheProcessorsBetweenOneAndFour) {
    const std::pair<unsigned, int> cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}, {8, 4}, {64, 4}, {0, 2}};
    for (const auto& [processors, want] : cases) EXPECT_EQ(translator_threads(std::nullopt, processors), want) << processors;
    // A setting of 0 counts as no setting, so 8 processors give 4. A positive setting is taken as
    // it is: 6 threads on 2 processors are not cut down.
    EXPECT_EQ(translator_threads(0, 8), 4);
    EXPECT_EQ(translator_threads(6, 2), 6);
}

TEST_F(TranslatorTest, WarmUpAndTheModelCall) {
    // The constructor has already sent one line through the model, before the test asks for
    // anything.
    ASSERT_EQ(model->calls.size(), 1u);
    EXPECT_EQ(model->calls[0], QStringList{"Hello, how are you?"});
    const auto& entry = model->batches[0][0];
    EXPECT_EQ(entry.front(), ">>tur<<");
    EXPECT_EQ(entry.back(), "</s>");
    const auto& o = model->options[0];
    EXPECT_EQ(o.beam, 2);
    EXPECT_EQ(o.max_decoding_length, 160);
    EXPECT_FLOAT_EQ(o.repetition_penalty, 1.1f);
    EXPECT_EQ(o.no_repeat_ngram_size, 4);
    EXPECT_EQ(o.max_batch_size, 16);
    EXPECT_EQ(tr->threads(), 3);

    // The same line again is answered from the cache. A time of exactly 0.0 is how a caller can
    // tell that the model did not run.
    const auto warm = tr->translate("Hello, how are you?");
    EXPECT_EQ(warm.text, "tr:Hello, how are you?");
    EXPECT_EQ(warm.ms, 0.0) << "the warm-up line stays cached";
    EXPECT_EQ(model->calls.size(), 1u);

    // An empty list is not the same as a list with one empty text: it never reaches the model.
    const auto empty = tr->translate_many({});
    EXPECT_TRUE(empty.texts.isEmpty());
    EXPECT_EQ(empty.ms, 0.0);
    EXPECT_EQ(model->calls.size(), 1u);

    const auto fresh = tr->translate_many({"Stay on me, rookie."});
    EXPECT_GT(fresh.ms, 0.0);
}

TEST_F(TranslatorTest, EmptyTextIsOneEmptySentence) {
    model->forget();
    // The empty text still goes to the model as one sentence made of the two marker tokens alone,
    // so it gets an answer like any other.
    EXPECT_EQ(many({""}), QStringList{"tr:"});
    EXPECT_EQ(model->batches.at(0), (PieceBatch{{">>tur<<", "</s>"}}));
}

TEST(TranslatorPrefix, OnlyWhenTheVocabularyHasIt) {
    SpmFolder plain;  // vocab.json without ">>tur<<"
    auto m = std::make_unique<ScriptedModel>(plain.path());
    auto* model = m.get();
    Translator tr(plain.path(), std::move(m), 1);
    // Removes the warm-up call, so that batches.at(0) is the call for the empty text.
    model->forget();
    tr.translate("");
    EXPECT_EQ(model->batches.at(0), (PieceBatch{{"</s>"}}));
}

TEST_F(TranslatorTest, BracketsAreTakenOffAndPutBack) {
    struct Case {
        QString text;
        QStringList inputs;  // what reaches the model
        QString want;
    };
    // An opening bracket at the start and a closing one at the end come off together, even when
    // their kinds differ, and the same two characters go back on. Spaces just inside are dropped.
    // Only the outermost pair goes, so "[Go]]" leaves "Go]". Text such as "(a) and (b)", whose
    // first and last brackets belong to different groups, stays whole. "()" has nothing inside and
    // stays whole too, while "( )" holds a space and becomes an empty sentence in brackets.
    const Case cases[] = {
        {"[Hello.]", {"Hello."}, "[tr:Hello.]"},
        {"[ Move, move! ]", {"Move, move!"}, "[tr:Move, move!]"},
        {"[Hello there.)", {"Hello there."}, "[tr:Hello there.)"},
        {"(Stay. Move!]", {"Stay.", "Move!"}, "(tr:Stay. tr:Move!]"},
        {"[Go]]", {"Go]"}, "[tr:Go]]"},
        {"(a) and (b)", {"(a) and (b)"}, "tr:(a) and (b)"},
        {"(Laughs) Hello", {"(Laughs) Hello"}, "tr:(Laughs) Hello"},
        {"()", {"()"}, "tr:()"},
        {"[]", {"[]"}, "tr:[]"},
        {"( )", {""}, "(tr:)"},
    };
    // The cache lives on from case to case. Each case needs sentences that no earlier one used, or
    // the model would not be asked and the recorded inputs would be short.
    for (const auto& c : cases) {
        model->forget();
        EXPECT_EQ(many({c.text}), QStringList{c.want}) << c.text.toStdString();
        EXPECT_EQ(model->inputs(), c.inputs) << c.text.toStdString();
    }
    model->forget();
    EXPECT_EQ(many({"Hello.", "[Hello.]"}), (QStringList{"tr:Hello.", "[tr:Hello.]"}));
    EXPECT_TRUE(model->calls.empty()) << "both the sentence and the bracketed text were cached";
}

TEST_F(TranslatorTest, EachSentenceIsTranslatedOnceInOneCall) {
    model->forget();
    // Seven sentences in four texts, but only two different ones. The model gets those two in the
    // order of their first appearance, and each text is then put together from the shared answers
    // with a space between sentences.
    const auto out = many({"Go. Go.", "Go.", "Stop now. Go.", "Go. Go."});
    EXPECT_EQ(out, (QStringList{"tr:Go. tr:Go.", "tr:Go.", "tr:Stop now. tr:Go.", "tr:Go. tr:Go."}));
    ASSERT_EQ(model->calls.size(), 1u);
    EXPECT_EQ(model->calls[0], (QStringList{"Go.", "Stop now."}));

    model->forget();
    // "Stop now. Go. Go." is a new text, so no whole-text entry can answer it; it is built from
    // the two sentences cached above.
    const auto again = tr->translate_many({"Stop now. Go. Go.", "Go."});
    EXPECT_EQ(again.texts, (QStringList{"tr:Stop now. tr:Go. tr:Go.", "tr:Go."}));
    EXPECT_EQ(again.ms, 0.0) << "every sentence came from the cache";
    EXPECT_TRUE(model->calls.empty());
}

TEST_F(TranslatorTest, TheModelGetsTheIdiomRewriteAndTheCacheTheSentence) {
    const QString sentence = "Engage!";
    const QString rewritten = text::game_idioms(sentence);
    ASSERT_NE(rewritten, sentence) << "needs a sentence that the idiom table changes";
    model->forget();
    // The scripted answer echoes what the model was given, so the rewritten text shows in the
    // result as well as in the recorded input.
    EXPECT_EQ(many({sentence}), QStringList{"tr:" + rewritten});
    EXPECT_EQ(model->inputs(), QStringList{rewritten});
}

// Checks the clean-up function alone, with no model. It takes the English sentence along with the
// output because the bracket and rank rules depend on what the English says.
TEST(CleanTranslation, DashesFinalGroupsAndTheRank) {
    struct Case {
        // The rank rule needs "Private" as a word of its own, with this capital, before a
        // capitalised name. "private Stone", "Private stone" and "XPrivate Stone" all leave the
        // output as it is.
        const char* sentence;
        const char* out;
        const char* want;
    };
    // A leading run of hyphens, en dashes and white space goes, even the minus of "-5 derece", but
    // a dash inside the text stays. A bracket group at the end goes if the English has no bracket
    // and some text stands before it, whether or not it is closed; of "a (b) (c) " only "(c)" is
    // lost. "Özel" becomes "Er" where it starts a word and one space and a capital follow, with Ö
    // and İ counted as capitals, so "Özel kuvvetler" is left alone.
    const Case cases[] = {
        {"Yes.", "- Evet.", "Evet."},
        {"Yes.", "-– Evet.", "Evet."},
        {"Yes.", " \t– - –Evet. ", "Evet."},
        {"Minus five.", "-5 derece", "5 derece"},
        {"Yes.", "Evet - tamam", "Evet - tamam"},
        {"Really.", "Merhaba (gerçekten)", "Merhaba"},
        {"Really.", "Merhaba (gerçek", "Merhaba"},
        {"Really.", "Merhaba\u00a0(a\nb", "Merhaba"},
        {"Really.", "a (b (d)", "a"},
        {"Really.", "a (b) c", "a (b) c"},
        {"Really.", "a (b) (c) ", "a (b)"},
        {"Laughs.", "(Gülüyor)", "(Gülüyor)"},
        {"Really (yes).", "Merhaba (gerçekten)", "Merhaba (gerçekten)"},
        {"Private Stone, get down!", "Özel Stone, eğil!", "Er Stone, eğil!"},
        {"Private Stone, get down!", "Özel kuvvetler ve Özel Ömer, Özel İnce", "Özel kuvvetler ve Er Ömer, Er İnce"},
        {"Private Stone, get down!", "aÖzel Stone, Özel  Stone, ÖzelStone", "aÖzel Stone, Özel  Stone, ÖzelStone"},
        {"Go, Private Stone!", "(Özel Stone)", "(Er Stone)"},
        {"private Stone, get down!", "Özel Stone, eğil!", "Özel Stone, eğil!"},
        {"Private stone, get down!", "Özel Stone, eğil!", "Özel Stone, eğil!"},
        {"XPrivate Stone", "Özel Stone", "Özel Stone"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clean_translation(QString::fromUtf8(c.sentence), QString::fromUtf8(c.out)), QString::fromUtf8(c.want))
            << c.sentence << " / " << c.out;
}

TEST_F(TranslatorTest, CleanUpAppliesToEachSentence) {
    // Both answers start with a dash, and the first ends in a group that the English lacks. On the
    // joined text the second dash and the group would stand in the middle and survive, so the
    // expected result comes out only if each sentence is cleaned before joining.
    model->answer = [](const std::string& en) -> std::string {
        if (en.find("Stone") != std::string::npos) return "- Özel Stone, eğil! (hemen)";
        return "- Tamam.";
    };
    EXPECT_EQ(many({"Private Stone, get down! Fine."}), QStringList{"Er Stone, eğil! Tamam."});
}

TEST_F(TranslatorTest, CacheDropsTheLeastRecentlyUsedAt800) {
    const QString warm = "Hello, how are you?";
    QStringList lines;
    // One-sentence texts, all different, so each adds a single entry: 1 + 799 = 800, exactly full
    // with nothing dropped yet.
    for (int i = 1; i <= 799; ++i) lines << QStringLiteral("Line %1.").arg(i);
    many(lines);  // with the warm-up line: 800 entries, the warm-up line oldest
    model->forget();

    many({warm});  // a whole-text hit: now the newest
    many({"New one."});
    many({warm, "Line 2."});
    EXPECT_EQ(model->inputs(), QStringList{"New one."}) << "line 1 went, the warm-up line and line 2 stayed";
    many({"Line 1."});
    EXPECT_EQ(model->inputs(), (QStringList{"New one.", "Line 1."}));

    // Line 3 went for line 1; oldest now: line 4. A sentence hit keeps its place, so the new
    // sentence evicts it before the line is put together, which then takes the English sentence.
    model->forget();
    EXPECT_EQ(many({"Line 4. Fresh."}), QStringList{"Line 4. tr:Fresh."});
    EXPECT_EQ(model->inputs(), QStringList{"Fresh."});
    many({"Line 4.", "Line 3."});
    EXPECT_EQ(model->inputs(), (QStringList{"Fresh.", "Line 4.", "Line 3."}));
}

TEST_F(TranslatorTest, BeamAndCacheChangesWaitForTheNextCallWithoutBlocking) {
    // Two signals fix the order of events without sleeping: entered tells the test that the model
    // call has begun, and release lets that call finish.
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    model->on_call = [&] {
        entered.set_value();
        released.wait();
    };
    // The launch policy matters. A deferred task would not start until running.get(), and the wait
    // for entered below would never end.
    auto running = std::async(std::launch::async, [&] { return many({"Slow line."}); });
    entered.get_future().wait();
    // If either of these waited for the lock, the test would hang here, because the running call
    // is let go only after both have returned.
    tr->set_beam(1);  // both return while the call above holds the lock
    tr->clear_cache();
    release.set_value();
    EXPECT_EQ(running.get(), QStringList{"tr:Slow line."});
    // Has to be replaced before the next call: setting the entered promise a second time would
    // throw.
    model->on_call = [] {};
    EXPECT_EQ(model->options.back().beam, 2) << "the running call keeps its beam";

    model->forget();
    // The running call finished after clear_cache(), yet its answer is gone as well. The clearing
    // is carried out when the next call starts, so it also takes what was stored in the meantime.
    many({"Slow line."});
    ASSERT_EQ(model->calls.size(), 1u) << "the cache was emptied before this call";
    EXPECT_EQ(model->options.back().beam, 1);
}

TEST_F(TranslatorTest, ModelFailureLeavesTheCall) {
    model->answer = [](const std::string&) -> std::string { throw std::runtime_error("model failed"); };
    // The model's exception reaches the caller unchanged in type.
    EXPECT_THROW(many({"Broken."}), std::runtime_error);
    model->answer = [](const std::string& en) { return "tr:" + en; };
    // The same text is used again on purpose: it also shows that the failed attempt left nothing
    // in the cache.
    EXPECT_EQ(many({"Broken."}), QStringList{"tr:Broken."}) << "the lock was released";
}

// One spm model as both source.spm and target.spm, so that every piece of the generated model decodes.
// A model file cut short: the user reads which file and what to do; the runner's words go to the log.
TEST(TranslatorOnTinyModel, ABrokenModelFileIsNamedInTurkish) {
    // The generator script needs the Python environment of the project; where that is not set up,
    // the test is skipped and does not fail.
    const auto python = nmt::testing::source_dir() / ".venv/bin/python";
    if (!fs::exists(python)) GTEST_SKIP() << python << " is missing: run scripts/setup";
    SpmFolder folder;
    const auto model_dir = folder.path() / "model";
    platform::run_captured({python.string(), (nmt::testing::source_dir() / "tests/engine/tiny_marian.py").string(),
                            (folder.path() / "vocab.json").string(), model_dir.string(), "--seed", "7"},
                           std::chrono::minutes(2));
    // Half of the file stays in place, so what fails is reading a file that exists, not finding
    // it.
    fs::resize_file(model_dir / "model.bin", fs::file_size(model_dir / "model.bin") / 2);
    // Has to exist before the translator is built, since the log line is written while the
    // constructor runs.
    testing::LogCapture log;
    try {
        Translator tr(folder.path(), model_dir, 1);
        ADD_FAILURE() << "a model cut in half loaded";
    } catch (const std::runtime_error& e) {
        // Compared in full, so the runner's wording can't slip into the text the user sees.
        EXPECT_EQ(std::string(e.what()),
                  "model dosyası bozuk: " + (model_dir / "model.bin").string() +
                      ". Program klasöründe scripts/fetch-models komutunu çalıştır; dosyayı yeniden indirir.");
    }
    // The path stands twice: once from the engine's own line and once at the start of the runner's
    // message.
    EXPECT_TRUE(log.contains("ERROR engine: model dosyası okunamadı: " + (model_dir / "model.bin").string() + ": " +
                             (model_dir / "model.bin").string() + ": "))
        << "the runner's own words";
}

TEST(TranslatorOnTinyModel, RunsTokenizerRunnerAndCleanUpTogether) {
    const auto python = nmt::testing::source_dir() / ".venv/bin/python";
    if (!fs::exists(python)) GTEST_SKIP() << python << " is missing: run scripts/setup";
    SpmFolder folder;
    // The vocabulary below is built from target.spm alone, so English has to be cut by that same
    // tokenizer. Pieces of the other one might have no entry in vocab.json.
    fs::copy_file(folder.path() / "target.spm", folder.path() / "source.spm", fs::copy_options::overwrite_existing);
    auto pieces = testing::spm_pieces(folder.path() / "target.spm");
    pieces.insert(">>tur<<");
    folder.write_vocab(pieces);
    const auto model_dir = folder.path() / "model";
    platform::run_captured({python.string(), (nmt::testing::source_dir() / "tests/engine/tiny_marian.py").string(),
                            (folder.path() / "vocab.json").string(), model_dir.string(), "--seed", "7"},
                           std::chrono::minutes(2));

    Translator tr(folder.path(), model_dir, 2);
    const QString line = "Hello there. Hello again.";
    // Two texts with three sentences, one of them in brackets, so joining, bracket handling and
    // batching are all on the path.
    const auto out = tr.translate_many({line, "[Move, move, move!]"});
    EXPECT_GT(out.ms, 0.0);
    // More than three characters rules out texts of empty answers: two joined by a space would
    // have length 1, and a bare pair of brackets 2.
    for (const auto& t : out.texts) EXPECT_GT(t.size(), 3) << t.toStdString();

    // The same sentences straight through the tokenizer and the runner.
    const MarianTok tok(folder.path());
    nmt::Runner runner(model_dir, 2);
    // Left at the defaults, so the comparison holds while these lead to the same result as the
    // options the translator passes.
    nmt::SearchOptions o;
    // Repeats the translator's steps by hand: idioms, pieces, language token, search, joining,
    // clean-up. The clean-up gets the original sentence, not the rewritten one. Each sentence goes
    // in a call of its own, so equal results also show that batching changes no answer.
    const auto direct = [&](const QString& sentence) {
        auto source = tok.tokens(text::game_idioms(sentence).toStdString());
        source.insert(source.begin(), ">>tur<<");
        const auto best = runner.translate_batch({source}, o).at(0);
        return clean_translation(sentence, QString::fromStdString(tok.detok(best)));
    };
    EXPECT_EQ(out.texts,
              (QStringList{direct("Hello there.") + " " + direct("Hello again."), "[" + direct("Move, move, move!") + "]"}));
    EXPECT_EQ(tr.translate("Hello, how are you?").text, direct("Hello, how are you?"));

    tr.set_beam(1);
    // "Hello there." is in the cache from the first call; without this the answer found with the
    // old beam would come back.
    tr.clear_cache();
    // The lambda holds o by reference, so direct() searches with the new beam too.
    o.beam = 1;
    EXPECT_EQ(tr.translate("Hello there.").text, direct("Hello there."));
}

// The README's stand-in for the translation model: bench/nmt/random_model.py --shape mid over a
// data file, converted by our converter, answers with Turkish-looking lines of subtitle length
// (every answer was one piece when the shape took the big model's end bias).
TEST(TranslatorOnStandInModel, MidShapeAnswersWithSubtitleLengths) {
    const auto python = nmt::testing::source_dir() / ".venv/bin/python";
    if (!fs::exists(python)) GTEST_SKIP() << python << " is missing: run scripts/setup";
    const testing::TempDir dir;
    const QStringList english = {"We have to leave before the storm reaches the valley.",
                                 "Where were you last night?",
                                 "Don't worry about me.",
                                 "The king's guard will be here by morning.",
                                 "Keep your voice down, they can hear everything.",
                                 "That's not what I meant, and you know it.",
                                 "Listen to me carefully. This is important.",
                                 "I can't believe you actually did it.",
                                 "Is anyone there? Hello?",
                                 "Give me the key, and nobody gets hurt.",
                                 "Thank you. I won't forget this.",
                                 "Why would she lie to us about the letter?",
                                 "Stay close. The forest is dangerous at night.",
                                 "Come on, we don't have much time left!",
                                 "My father built this house with his own hands.",
                                 "What are you waiting for? Go!",
                                 "Well, that could have gone better.",
                                 "The doctor says she'll be fine in a few days."};
    // Paired with the English by index: both lists need the same length and order, or the data
    // file would join unrelated lines.
    const QStringList turkish = {"Fırtına vadiye ulaşmadan ayrılmalıyız.",
                                 "Dün gece neredeydin?",
                                 "Benim için endişelenme.",
                                 "Kralın muhafızları sabaha burada olacak.",
                                 "Sesini alçalt, her şeyi duyabiliyorlar.",
                                 "Demek istediğim bu değildi, sen de biliyorsun.",
                                 "Beni dikkatle dinle. Bu önemli.",
                                 "Bunu gerçekten yaptığına inanamıyorum.",
                                 "Orada kimse var mı? Merhaba?",
                                 "Anahtarı ver, kimse zarar görmesin.",
                                 "Teşekkürler. Bunu unutmayacağım.",
                                 "Mektup hakkında bize neden yalan söylesin?",
                                 "Yakın dur. Orman geceleri tehlikelidir.",
                                 "Hadi, fazla vaktimiz kalmadı!",
                                 "Babam bu evi kendi elleriyle yaptı.",
                                 "Neyi bekliyorsun? Git!",
                                 "Eh, daha iyi gidebilirdi.",
                                 "Doktor birkaç gün içinde iyileşeceğini söylüyor."};
    QString data;
    for (qsizetype i = 0; i < english.size(); ++i) data += english[i] + "\t" + turkish[i] + "\n";
    testing::write_file(dir / "data.tsv", data.toStdString());
    const auto out = dir / "standin";
    platform::run_captured({python.string(), (nmt::testing::source_dir() / "bench/nmt/random_model.py").string(), out.string(),
                            "--shape", "mid", "--data", (dir / "data.tsv").string()},
                           std::chrono::minutes(3));
    platform::run_captured({NMT_CONVERT, (out / "hf").string(), (out / "ct2").string()}, std::chrono::minutes(3));
    // Stops here if the conversion left no model, as everything below needs one.
    ASSERT_TRUE(fs::exists(out / "ct2" / "model.bin"));

    Translator tr(out / "tok", out / "ct2", 2);
    std::vector<qsizetype> words;
    QSet<QString> distinct;
    for (const QString& line : english) {
        const QString t = tr.translate(line).text;
        // Empty parts are skipped, so doubled spaces add no words and an empty answer counts as 0.
        words.push_back(t.split(u' ', Qt::SkipEmptyParts).size());
        distinct.insert(t);
    }
    std::sort(words.begin(), words.end());
    // With 18 lines this is index 9 of the sorted counts, the upper of the two middle values.
    const qsizetype median = words[words.size() / 2];
    EXPECT_GE(median, 4);
    EXPECT_LE(median, 40);
    // 18 / 6 allows up to three answers of one word.
    EXPECT_LE(std::count(words.begin(), words.end(), 1), english.size() / 6) << "one-word answers";
    // 18 * 8 / 10 is 14 in whole numbers, so a model that gives nearly every line the same answer
    // fails.
    EXPECT_GE(distinct.size(), english.size() * 8 / 10);
}

}  // namespace
}  // namespace tirven::engine
