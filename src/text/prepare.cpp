/*
 * English lines are rewritten by ordered substitutions, each working on the result of the one
 * before, so the order is part of the rules. prepare_for_mt removes tags and brackets and calls
 * fix_bang and fix_caps on the way; game_idioms and split_sentences are separate entry points that
 * it doesn't call. fix_caps and game_idioms both go through capitalize_sentences, because each can
 * leave a sentence with a small first letter. The patterns and word lists are constants built
 * once.
 */
#include "text/prepare.h"

#include "text/plausible.h"
#include "text/regex.h"
#include "text/ustr.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>

namespace tirven::text {

using namespace Qt::StringLiterals;

namespace {

// Lower case only, and one or two words: "[door opens]" and "(sighs)" are tags, while "[Go now]"
// is speech that merely loses its brackets later.
const QRegularExpression SOUND_TAG = re::compile(uR"(\[\s*[a-z]+(?:\s[a-z]+)?\s*\]|\(\s*[a-z]+(?:\s[a-z]+)?\s*\))"_s);
const QRegularExpression BRACKETS = re::compile(uR"([\[\]])"_s);
const QRegularExpression DOT_AFTER_MARK = re::compile(uR"(([!?])\.)"_s);
const QRegularExpression BANG_WORD = re::compile(uR"(\b([A-Za-z']+l)(\]|\)|\s|$))"_s);
const QRegularExpression SENT_START = re::compile(uR"((^|[.!?]\s+)([a-z]))"_s);
const QRegularExpression LONE_I = re::compile(uR"(\bi\b)"_s);
// Matches the white space alone, so the mark stays with its sentence. The next sentence must begin
// with a capital or a digit, after an optional quote or bracket, so "Wait... what?" stays whole.
const QRegularExpression SENT_SPLIT = re::compile(uR"((?<=[.!?])\s+(?=["'\[(]?[A-Z0-9]))"_s);

const QSet<QString> COMMON{
    u"a"_s,       u"about"_s,   u"after"_s,   u"again"_s,    u"all"_s,    u"am"_s,      u"ammo"_s,    u"an"_s,      u"and"_s,
    u"any"_s,     u"anyone"_s,  u"are"_s,     u"around"_s,   u"as"_s,     u"at"_s,      u"away"_s,    u"back"_s,    u"back!"_s,
    u"bad"_s,     u"be"_s,      u"because"_s, u"been"_s,     u"before"_s, u"behind"_s,  u"being"_s,   u"best"_s,    u"better"_s,
    u"big"_s,     u"boss"_s,    u"both"_s,    u"brother"_s,  u"buddy"_s,  u"but"_s,     u"by"_s,      u"call"_s,    u"came"_s,
    u"can"_s,     u"can't"_s,   u"car"_s,     u"clear"_s,    u"come"_s,   u"contact"_s, u"could"_s,   u"cover"_s,   u"dad"_s,
    u"day"_s,     u"did"_s,     u"didn't"_s,  u"do"_s,       u"does"_s,   u"don't"_s,   u"done"_s,    u"door"_s,    u"down"_s,
    u"down!"_s,   u"dude"_s,    u"each"_s,    u"else"_s,     u"enemy"_s,  u"even"_s,    u"ever"_s,    u"every"_s,   u"everyone"_s,
    u"eye"_s,     u"eyes"_s,    u"face"_s,    u"far"_s,      u"fast"_s,   u"find"_s,    u"fine"_s,    u"fire"_s,    u"first"_s,
    u"for"_s,     u"found"_s,   u"from"_s,    u"front"_s,    u"gate"_s,   u"get"_s,     u"give"_s,    u"go"_s,      u"go!"_s,
    u"god"_s,     u"going"_s,   u"gone"_s,    u"good"_s,     u"got"_s,    u"great"_s,   u"grenade"_s, u"guy"_s,     u"guys"_s,
    u"had"_s,     u"has"_s,     u"have"_s,    u"he"_s,       u"hear"_s,   u"help"_s,    u"her"_s,     u"here"_s,    u"him"_s,
    u"his"_s,     u"hit"_s,     u"hold"_s,    u"home"_s,     u"how"_s,    u"hurry"_s,   u"i"_s,       u"i'm"_s,     u"if"_s,
    u"in"_s,      u"inside"_s,  u"into"_s,    u"is"_s,       u"it"_s,     u"it's"_s,    u"its"_s,     u"just"_s,    u"keep"_s,
    u"kill"_s,    u"know"_s,    u"last"_s,    u"leave"_s,    u"left"_s,   u"let"_s,     u"let's"_s,   u"like"_s,    u"look"_s,
    u"lost"_s,    u"made"_s,    u"make"_s,    u"man"_s,      u"me"_s,     u"mine"_s,    u"mom"_s,     u"more"_s,    u"move"_s,
    u"move!"_s,   u"moving"_s,  u"much"_s,    u"must"_s,     u"my"_s,     u"need"_s,    u"never"_s,   u"new"_s,     u"next"_s,
    u"no"_s,      u"nobody"_s,  u"not"_s,     u"now"_s,      u"now!"_s,   u"of"_s,      u"off"_s,     u"oh"_s,      u"ok"_s,
    u"okay"_s,    u"on"_s,      u"one"_s,     u"only"_s,     u"open"_s,   u"or"_s,      u"other"_s,   u"our"_s,     u"out"_s,
    u"out!"_s,    u"outside"_s, u"over"_s,    u"people"_s,   u"place"_s,  u"please"_s,  u"quick"_s,   u"quiet"_s,   u"ready"_s,
    u"reload"_s,  u"right"_s,   u"run"_s,     u"run!"_s,     u"safe"_s,   u"said"_s,    u"say"_s,     u"see"_s,     u"shit"_s,
    u"shoot"_s,   u"should"_s,  u"sir"_s,     u"sister"_s,   u"sniper"_s, u"so"_s,      u"some"_s,    u"someone"_s, u"son"_s,
    u"stay"_s,    u"stop"_s,    u"take"_s,    u"talk"_s,     u"tank"_s,   u"target"_s,  u"tell"_s,    u"than"_s,    u"that"_s,
    u"the"_s,     u"them"_s,    u"then"_s,    u"there"_s,    u"these"_s,  u"they"_s,    u"thing"_s,   u"think"_s,   u"this"_s,
    u"those"_s,   u"time"_s,    u"to"_s,      u"together"_s, u"too"_s,    u"truck"_s,   u"two"_s,     u"up"_s,      u"up!"_s,
    u"us"_s,      u"very"_s,    u"wait"_s,    u"want"_s,     u"was"_s,    u"watch"_s,   u"way"_s,     u"we"_s,      u"well"_s,
    u"were"_s,    u"what"_s,    u"when"_s,    u"where"_s,    u"which"_s,  u"who"_s,     u"why"_s,     u"will"_s,    u"with"_s,
    u"without"_s, u"yeah"_s,    u"yes"_s,     u"you"_s,      u"your"_s,
};

// Compared without the dot but with case: "Lt." holds a sentence open, "lt." does not.
const QSet<QString> ABBR{
    u"Adm"_s, u"Capt"_s, u"Cmdr"_s, u"Col"_s, u"Cpl"_s, u"Dr"_s,  u"Gen"_s, u"Jr"_s, u"Lieut"_s, u"Lt"_s,  u"Maj"_s,
    u"Mr"_s,  u"Mrs"_s,  u"Ms"_s,   u"No"_s,  u"Pfc"_s, u"Pvt"_s, u"Sgt"_s, u"Sr"_s, u"St"_s,    u"etc"_s, u"vs"_s,
};

struct Idiom {
    QRegularExpression pattern;
    re::Replacer replace;
};

// The returned function holds its own copy of text and inserts it as it is, so a backslash in it
// has no special meaning.
re::Replacer literal(const QString& text) {
    return [text](const QRegularExpressionMatch&) { return text; };
}

// The pattern lets just these three verbs into group 1. Another verb there needs an entry here
// too, or value() gives an empty string and the verb vanishes. "Pushed up" becomes "advanced up".
QString push_verb(const QRegularExpressionMatch& m) {
    static const QHash<QString, QString> verbs{
        {u"push"_s, u"advance"_s}, {u"pushing"_s, u"advancing"_s}, {u"pushed"_s, u"advanced"_s}};
    return verbs.value(ustr::lower(m.captured(1))) + u' ' + m.captured(2);
}

// Every rule ignores case unless its pattern turns that off with "(?-i)".
QList<Idiom> idioms(std::initializer_list<std::pair<QString, re::Replacer>> rules) {
    QList<Idiom> out;
    for (const auto& [pattern, replace] : rules) out.append({re::compile(pattern, true), replace});
    return out;
}

// Applied from top to bottom, so a narrow rule must stand before a wide one that would use up its
// words. "Buddy's gonna" comes before "gonna", which would turn it into "Buddy's going to" and
// hide it. "^Gotta" comes before "gotta", so "Gotta go" becomes "You have to go" and not "Have to
// go".
const QList<Idiom> IDIOMS = idioms({
    {uR"((?-i)\bEngage[!.])"_s, literal(u"Attack!"_s)},
    {uR"(^Oh,? man[!.])"_s, literal(u"Unbelievable!"_s)},
    {uR"(\byou guys\b)"_s, literal(u"you"_s)},
    {uR"(\b(totally |really )?freaked out\b)"_s, literal(u"got really scared"_s)},
    {uR"(\bthat was a close one\b)"_s, literal(u"we barely made it"_s)},
    {uR"(\byou (have to|gotta|must) be kidding me[.!]?)"_s, literal(u"are you kidding me?"_s)},
    {uR"(\bzippity doo dah\b)"_s, literal(u"hooray"_s)},
    {uR"(\bBuddy's gonna\b)"_s, literal(u"Our friend is going to"_s)},
    {uR"(\bDugout's\b)"_s, literal(u"The shelter is"_s)},
    {uR"(\bNow fall in\b)"_s, literal(u"Now get in line"_s)},
    {uR"(\bfall in\b(?=\s*[.!]|$))"_s, literal(u"get in line"_s)},
    {uR"(\b(push|pushing|pushed) (across|through|up|forward|into)\b)"_s, push_verb},
    {uR"(\bhaze\b)"_s, literal(u"bully"_s)},
    {uR"(\bhazing\b)"_s, literal(u"bullying"_s)},
    {uR"(\bI'?m locked in\b)"_s, literal(u"I'm focused"_s)},
    {uR"(^No shit[.!])"_s, literal(u"Seriously."_s)},
    {uR"(\byou lost\?)"_s, literal(u"are you lost?"_s)},
    {uR"(\bwatch your six\b)"_s, literal(u"watch your back"_s)},
    {uR"(\bon your six\b)"_s, literal(u"behind you"_s)},
    {uR"(\bRoger that\b)"_s, literal(u"Understood"_s)},
    {uR"(\bCopy that\b)"_s, literal(u"Understood"_s)},
    {uR"(^Gotta\b)"_s, literal(u"You have to"_s)},
    {uR"(\bgotta\b)"_s, literal(u"have to"_s)},
    {uR"(\bgonna\b)"_s, literal(u"going to"_s)},
    {uR"(\bwanna\b)"_s, literal(u"want to"_s)},
    {uR"(\bkinda\b)"_s, literal(u"kind of"_s)},
    {uR"(\bain't\b)"_s, literal(u"is not"_s)},
    {uR"(\by'all\b)"_s, literal(u"you all"_s)},
    {uR"(\bc'mon\b)"_s, literal(u"come on"_s)},
    {uR"(\b'em\b)"_s, literal(u"them"_s)},
});

// Group 1 holds the mark and white space and is put back unchanged. A letter after an ellipsis is
// raised too: "Wait... what" becomes "Wait... What".
QString capitalize_sentences(const QString& text) {
    return re::sub(SENT_START, text, [](const QRegularExpressionMatch& m) { return m.captured(1) + m.captured(2).toUpper(); });
}

}  // namespace

QString prepare_for_mt(const QString& text) {
    // The tag leaves a space, so the words around it don't run together.
    QString t = re::sub(SOUND_TAG, text, u" "_s);
    // Runs while the brackets are still there, since a closing one marks the end of a word. "[Help
    // mel]." becomes "[Help me!].", then "Help me!." and at last "Help me!", so the brackets must
    // also go before the dot rule.
    t = fix_bang(t);
    t = re::sub(BRACKETS, t, QString());
    t = re::sub(DOT_AFTER_MARK, t, uR"(\1)"_s);
    // Commas go from the ends as well, so "[sighs], no" becomes "no".
    t = ustr::strip(re::squeeze(t), u" ,");
    return t.isEmpty() ? t : fix_caps(t);
}

QString fix_bang(const QString& text) {
    return re::sub(BANG_WORD, text, [](const QRegularExpressionMatch& m) {
        const QString word = m.captured(1);
        const QString base = word.chopped(1);
        // A word that is common with its "l", such as "call", stays. So does "goal", because "goa"
        // is not in the list.
        if (!COMMON.contains(ustr::lower(word)) && COMMON.contains(ustr::lower(base))) return base + u'!' + m.captured(2);
        return m.captured(0);
    });
}

QString fix_caps(const QString& text) {
    const QStringList words = re::findall(detail::WORD, text);
    const auto capitals = std::count_if(words.begin(), words.end(), [](const QString& w) {
        // A lone "I" or "A" is a capital in ordinary text too, so it doesn't count towards the
        // three.
        return ustr::len(ustr::strip(w, QStringView(&APOS, 1))) >= 2 && ustr::isupper(w);
    });
    if (capitals < 3) return text;
    // Runs wholly in capitals are lowered, abbreviations included; mixed-case runs stay as they
    // are.
    QString t = re::sub(detail::WORD, text, [](const QRegularExpressionMatch& m) {
        const QString run = m.captured(0);
        return ustr::isupper(run) ? ustr::lower(run) : run;
    });
    t = capitalize_sentences(t);
    return re::sub(LONE_I, t, u"I"_s);
}

QString game_idioms(const QString& text) {
    QString t = text;
    for (const Idiom& idiom : IDIOMS) t = re::sub(idiom.pattern, t, idiom.replace);
    // When no rule changed anything, small letters at sentence starts are left alone as well.
    return t == text ? text : capitalize_sentences(t);
}

QStringList split_sentences(const QString& text) {
    QStringList parts;
    QString buf;
    // A piece has no white space at its ends, so the last word of the buffer is the piece's.
    for (const QString& piece : re::split(SENT_SPLIT, ustr::strip(text))) {
        buf = buf.isEmpty() ? piece : buf + u' ' + piece;
        const QStringList toks = ustr::split(piece);
        const QString last = toks.isEmpty() ? QString() : toks.back();
        // "Lt. Dan is here. Go!" comes in as "Lt.", "Dan is here." and "Go!". The first piece
        // waits in the buffer and joins the second, which leaves two sentences.
        if (ABBR.contains(ustr::rstrip(last, u".")) && last.endsWith(u'.')) continue;
        parts.append(buf);
        buf.clear();
    }
    // A text that ends in an abbreviation, such as "Ask the Sgt.", is still in the buffer here.
    if (!buf.isEmpty()) parts.append(buf);
    // A blank text splits into one empty piece, which must not come back as a sentence.
    parts.removeIf([](const QString& p) { return ustr::strip(p).isEmpty(); });
    return parts;
}

}  // namespace tirven::text
