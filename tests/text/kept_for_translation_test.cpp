/*
 * Checks which segments go on to translation. Foreign lines, interface text and sound tags are
 * dropped, and the rest keep their order, speaker and wording. Web addresses are cut out first
 * unless the caller asks to keep them.
 */
#include "text/kept_for_translation.h"

#include "text/printers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tirven::text;
using namespace Qt::StringLiterals;

namespace {

const std::optional<QString> NONE;
const std::optional<QString> ANA = u"Ana"_s;

}  // namespace

TEST(KeptForTranslation, KeepsSubtitleLinesInOrderWithTheirSpeakersAndUnpreparedText) {
    const std::vector<Segment> read{
        {ANA, u"Stay close!"_s},
        {NONE, u"Kapıyı kapat, soğuk giriyor."_s},  // Turkish: foreign
        {NONE, u"HP 100/100"_s},                    // interface text
        {NONE, u"(sighs)"_s},                       // a sound tag only
        {NONE, u"WE ARE GOING IN NOW"_s},           // prepared in sentence case, kept as read
        {ANA, u"We have to leave."_s},
    };
    const std::vector<Segment> want{{ANA, u"Stay close!"_s}, {NONE, u"WE ARE GOING IN NOW"_s}, {ANA, u"We have to leave."_s}};
    EXPECT_EQ(kept_for_translation(read), want);
    // None of these lines has an address, so the option must make no difference.
    EXPECT_EQ(kept_for_translation(read, WebAddresses::Kept), want);
}

TEST(KeptForTranslation, WebAddressesAreTakenOutUnlessKept) {
    const std::vector<Segment> read{
        {NONE, u"Meet me at www.example.com tonight."_s}, {ANA, u"https://example.com/join"_s},  // nothing left: dropped
    };
    // Cutting the address out must also close the gap to one space. The second segment was nothing
    // but an address, so it disappears whole.
    EXPECT_EQ(kept_for_translation(read), (std::vector<Segment>{{NONE, u"Meet me at tonight."_s}}));
    EXPECT_EQ(kept_for_translation(read, WebAddresses::Kept).front(), read.front());
}

TEST(KeptForTranslation, NothingReadKeepsNothing) {
    EXPECT_TRUE(kept_for_translation({}).empty());
    // Keeping addresses does not let an empty text through.
    EXPECT_TRUE(kept_for_translation(std::vector<Segment>{{NONE, u""_s}}, WebAddresses::Kept).empty());
}
