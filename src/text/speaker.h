#pragma once
// Speaker names: labels of their own, all-capitals prefixes and names already known.
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tirven::text {

struct SpeakerSplit {
    std::optional<QString> speaker;
    QString text;

    bool operator==(const SpeakerSplit&) const = default;
};

// Splits an all-capitals name and its colon ("MARA: Move out") off the start of a line.
SpeakerSplit split_speaker(const QString& text);

namespace detail {

// Is the text of one box a speaker label?
bool is_name(const QString& text);
// Does token, read by OCR where a name is expected, stand for name?
bool name_like(const QString& token, const QString& name);
// A known name at the start of the line, and the text after it; known may be null.
SpeakerSplit strip_known(const QString& text, const QSet<QString>* known);
// The names of known, longest first.
QStringList longest_first(const QSet<QString>& known);
// Does the text after a name begin like speech: upper case or an opening character first (the empty text passes)?
bool starts_speech(const QString& rest);

}  // namespace detail

}  // namespace tirven::text
