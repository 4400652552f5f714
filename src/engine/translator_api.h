#pragma once
// The interface that the fast (neural) and the quality (language-model) translator share.
#include <QString>
#include <QStringList>

namespace tirven::engine {

// Turkish texts, one per English text, and the milliseconds of model work (0 when all were cached).
struct Translation {
    QStringList texts;
    double ms = 0.0;
};

struct TextTranslation {
    QString text;
    double ms = 0.0;
};

class TranslatorApi {
public:
    virtual ~TranslatorApi() = default;
    // All segments of one line in one call; serialised by the translator's own lock.
    virtual Translation translate_many(const QStringList& texts) = 0;
    virtual int threads() const = 0;
    // Ends what the translator started (the language-model server); never throws.
    virtual void close() noexcept {}
    // Beam size from the next call on; returns at once, also while a call runs. No effect on a
    // translator without beam search.
    virtual void set_beam(int) {}
    // Empties the cache before the next call; returns at once, also while a call runs.
    virtual void clear_cache() {}

    // One text through translate_many.
    TextTranslation translate(const QString& text) {
        const auto t = translate_many({text});
        return {t.texts.value(0), t.ms};
    }
};

}  // namespace tirven::engine
