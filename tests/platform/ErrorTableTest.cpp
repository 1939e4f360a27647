/*
 * Walks the error table by enum value, checks a fixed list of numbers and texts, then fills
 * details into texts. The same facts are asked for through the free functions (ErrorKindName,
 * ErrorOf, ErrorTextOf) and through AutomationError, so the table and the exception cannot drift
 * apart unnoticed. The tests share no state and can run in any order.
 */
#include "platform/ErrorTable.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

#include <sonabrix/AutomationError.h>
#include <sonabrix/ErrorKind.h>

namespace sonabrix {
namespace {

// Every kind has a row of its own: its own name, a text, a number.
TEST(ErrorTable, EveryKindHasARowOfItsOwn) {
    std::set<std::string> names;
    // Marks the end of the enum. A kind added behind InvalidWriterSetting takes the value kLast +
    // 1, which the second loop expects to be unknown, so this line has to move with it.
    constexpr auto kLast = static_cast<int32_t>(ErrorKind::InvalidWriterSetting);
    for (int32_t value = 0; value <= kLast; ++value) {
        const auto kind = static_cast<ErrorKind>(value);
        SCOPED_TRACE(value);
        EXPECT_TRUE(names.insert(ErrorKindName(kind)).second) << ErrorKindName(kind);
        EXPECT_EQ(ErrorOf(kind).kind, kind);
        // Comparing two truths checks both directions: value 0 must have no text and number 0, and
        // every other kind must have both.
        EXPECT_EQ(value == 0, ErrorOf(kind).text.empty());
        EXPECT_EQ(value == 0, ErrorNumberOf(kind) == 0);
    }
    // One value on either side of the range: both must be caught before the table is indexed and
    // come back as Internal, while the name says "unknown".
    for (const int32_t beyond : {-1, kLast + 1}) {
        const auto kind = static_cast<ErrorKind>(beyond);
        EXPECT_STREQ(ErrorKindName(kind), "unknown");
        EXPECT_EQ(ErrorOf(kind).kind, ErrorKind::Internal);
        EXPECT_EQ(AutomationError(kind).kind(), ErrorKind::Internal);
    }
}

// The numbers and texts hosts have always seen stay as they were, though causes share them.
TEST(ErrorTable, KeepsTheNumbersAndTextsHostsKnow) {
    const struct {
        ErrorKind kind;
        int32_t number;
        const char* text;
        ErrorSubject subject;
    } known[] = {
        {ErrorKind::FileMissing, 1, "File doen't exist", ErrorSubject::Source},
        {ErrorKind::FormatNotSupported, 1, "Format not supported", ErrorSubject::Source},
        {ErrorKind::CouldNotOpenFile, 1, "Could not open file", ErrorSubject::Source},
        {ErrorKind::EmptySourceName, 1, "Empty source file", ErrorSubject::Source},
        {ErrorKind::CantOpenSource, 1, "Can't open source file", ErrorSubject::Source},
        {ErrorKind::CantInitConversion, 5, "Can't init conversion", ErrorSubject::Source},
        {ErrorKind::CantInitFormats, 6, "Can't init formats conversion", ErrorSubject::Destination},
        {ErrorKind::CantWrite, 9, "Can't write destination file", ErrorSubject::Destination},
        {ErrorKind::ConversionInProgress, 10, "Conversion in progress", ErrorSubject::None},
        {ErrorKind::CouldNotEnumCodecs, 25, "Could not enum codecs.", ErrorSubject::None},
        {ErrorKind::MissingObject, 91, "Object variable or With block variable not set",
         ErrorSubject::None},
    };
    for (const auto& k : known) {
        SCOPED_TRACE(k.text);
        const AutomationError e(k.kind);
        EXPECT_EQ(e.kind(), k.kind);
        EXPECT_EQ(e.number(), k.number);
        EXPECT_EQ(e.description(), k.text);
        EXPECT_EQ(ErrorSubjectOf(k.kind), k.subject);
    }
}

// Marks take the details in order; a mark without one stays empty, a detail without a mark is
// dropped.
TEST(ErrorTable, FillsTheMarksWithTheDetails) {
    EXPECT_EQ(ErrorTextOf(ErrorKind::UnknownFormat, {"PCM", "7 Bit"}),
              "tag \"PCM\" has no format \"7 Bit\"");
    EXPECT_EQ(ErrorTextOf(ErrorKind::UnknownFormat, {"PCM"}), "tag \"PCM\" has no format \"\"");
    EXPECT_EQ(ErrorTextOf(ErrorKind::FileMissing, {"extra"}), "File doen't exist");
    // A detail that itself reads "{}" has to come out unchanged, not be taken for a further mark.
    EXPECT_EQ(ErrorTextOf(ErrorKind::UnknownTag, {"{}"}), "no installed tag is named \"{}\"");
    // The lambda hands the caught error out by value, so the checks run after the handler. Throw
    // must not return here, as the lambda has no other return value to give.
    const AutomationError thrown = [] {
        try {
            Throw(ErrorKind::UnknownTag, {"nosuch"});
        } catch (const AutomationError& e) {
            return e;
        }
    }();
    EXPECT_EQ(thrown.kind(), ErrorKind::UnknownTag);
    EXPECT_EQ(thrown.number(), 5);
    EXPECT_EQ(thrown.description(), "no installed tag is named \"nosuch\"");
}

} // namespace
} // namespace sonabrix
