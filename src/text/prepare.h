#pragma once
// English text made ready for the translation model: clean-up, sentences and game idioms.
#include <QString>
#include <QStringList>

namespace tirven::text {

// Sound tags, brackets and stray punctuation removed, "!" read as "l" repaired, capitals made sentence case.
// May be empty (a line of tags only).
QString prepare_for_mt(const QString& text);
// "Wait for mel" -> "Wait for me!" when the word without its final "l" is a common word.
QString fix_bang(const QString& text);
// Sentence case for a line with at least three words in capitals; other text unchanged.
QString fix_caps(const QString& text);
// Game slang and military phrases rewritten into plain English.
QString game_idioms(const QString& text);
// Sentences in order, not cut after titles such as "Lt."; empty for a blank text.
QStringList split_sentences(const QString& text);

}  // namespace tirven::text
