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

class TranslatorApi {
public:
    virtual ~TranslatorApi() = default;
    // All segments of one line in one call; serialised by the translator's own lock.
    virtual Translation translate_many(const QStringList& texts) = 0;
    virtual int threads() const = 0;
    // Ends what the translator started (the language-model server); never throws.
    virtual void close() noexcept {}
};

}  // namespace tirven::engine
