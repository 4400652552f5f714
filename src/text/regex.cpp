/*
 * Wraps QRegularExpression so that callers get one fixed meaning of white space and a subject the
 * engine accepts. compile passes the pattern through translate before the engine sees it, and the
 * matching functions pass their text through valid_utf16 first. Their results therefore come from
 * the repaired text, and a pattern built without compile misses the white-space rules.
 */
#include "text/regex.h"

#include "text/ustr.h"

namespace tirven::text::re {

namespace {

QString hex(char32_t c) {
    return QStringLiteral("\\x{%1}").arg(uint(c), 0, 16);
}

// The members of \s, for use inside a character class.
QString space_members() {
    QString out;
    for (const auto& [first, last] : ustr::SPACE_RANGES) {
        out += hex(first);
        if (last != first) out += u'-' + hex(last);
    }
    return out;
}

// Writes \s and \S as explicit classes: the engine's \s lacks U+001C to U+001F and has U+180E.
QString translate(const QString& pattern) {
    // Built on first use, so it is ready for patterns that other files compile during start-up.
    static const QString members = space_members();
    QString out;
    bool in_class = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // An escape is taken as a pair, so "\[" doesn't open a class, and an "s" after an escaped
        // backslash isn't read as white space.
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar e = pattern[++i];
            if (e == u's') {
                // Inside a class the members are added bare, since a second "[" would itself be a
                // member.
                out += in_class ? members : u'[' + members + u']';
            } else if (e == u'S') {
                // A negated set can't be written as members of a class. The check acts in debug
                // builds only.
                Q_ASSERT_X(!in_class, "re::translate", "\\S inside a class");
                out += QStringLiteral("[^") + members + u']';
            } else {
                out += c;
                out += e;
            }
            continue;
        }
        if (c == u'[' && !in_class) {
            in_class = true;
            out += c;
            // A "]" right after "[" or "[^" is a member.
            if (i + 1 < pattern.size() && pattern[i + 1] == u'^') out += pattern[++i];
            if (i + 1 < pattern.size() && pattern[i + 1] == u']') out += pattern[++i];
            continue;
        }
        if (c == u']' && in_class) in_class = false;
        out += c;
    }
    return out;
}

}  // namespace

QRegularExpression compile(const QString& pattern, bool ignore_case) {
    QRegularExpression::PatternOptions opts = QRegularExpression::UseUnicodePropertiesOption;
    if (ignore_case) opts |= QRegularExpression::CaseInsensitiveOption;
    // "(*LF)" counts only at the very start of a pattern, so it goes on after the translation. It
    // makes the line feed the one newline for "." and "$".
    QRegularExpression re(QStringLiteral("(*LF)") + translate(pattern), opts);
    re.optimize();
    Q_ASSERT_X(re.isValid(), "re::compile", qPrintable(pattern + QStringLiteral(": ") + re.errorString()));
    return re;
}

// The engine refuses a subject with a lone surrogate. Each is replaced by one unit, so length and
// positions stay the same.
QString valid_utf16(const QString& text) {
    const qsizetype n = text.size();
    auto lone = [&](qsizetype i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) return !(i + 1 < n && text[i + 1].isLowSurrogate());
        if (c.isLowSurrogate()) return !(i > 0 && text[i - 1].isHighSurrogate());
        return false;
    };
    QString out;
    for (qsizetype i = 0; i < n; ++i) {
        if (!lone(i)) continue;
        // The copy is made at the first lone surrogate; a null out means that none was found.
        if (out.isNull()) out = text;
        out[i] = QChar::ReplacementCharacter;
    }
    return out.isNull() ? text : out;
}

QString squeeze(const QString& text) {
    // A single white-space character stays as it is, even a tab.
    static const QRegularExpression spaces = compile(QStringLiteral("\\s{2,}"));
    return sub(spaces, text, QStringLiteral(" "));
}

// templ may refer to groups, as "\1" does, while the overload with a function inserts its result
// literally.
QString sub(const QRegularExpression& re, const QString& text, const QString& templ) {
    QString s = valid_utf16(text);
    return s.replace(re, templ);
}

QString sub(const QRegularExpression& re, const QString& text, const Replacer& fn) {
    const QString s = valid_utf16(text);
    auto it = re.globalMatch(s);
    if (!it.hasNext()) return s;
    QString out;
    qsizetype last = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The offsets of a match belong to s, so the text between matches is copied from there.
        out += QStringView(s).mid(last, m.capturedStart() - last);
        out += fn(m);
        last = m.capturedEnd();
    }
    out += QStringView(s).mid(last);
    return out;
}

QRegularExpressionMatch search(const QRegularExpression& re, const QString& text) {
    return re.match(valid_utf16(text));
}

QStringList findall(const QRegularExpression& re, const QString& text) {
    QStringList out;
    for (auto it = re.globalMatch(valid_utf16(text)); it.hasNext();) out.append(it.next().captured(0));
    return out;
}

QStringList split(const QRegularExpression& re, const QString& text) {
    return valid_utf16(text).split(re);
}

}  // namespace tirven::text::re
