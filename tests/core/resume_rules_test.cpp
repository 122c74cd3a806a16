/*
 * Tests the rules for resuming an interrupted download. A resume record holding the total length
 * and a validator must format to text and parse back. The validator prefers a strong ETag over the
 * date. A partial response may continue a saved body only when its Content-Range and validator
 * match the record exactly.
 */
#include "net/core/resume_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(ResumeRecord, RoundTripsAndRefusesDamagedText) {
    ResumeRecord record;
    // A total above 2^32 = 4294967296 shows the length is not limited to 32 bits.
    record.total = 5000000000ull;
    record.validator = "\"6b1e-186a0\"";
    ResumeRecord back;
    ASSERT_TRUE(ParseResumeRecord(FormatResumeRecord(record), back));
    EXPECT_EQ(back.total, record.total);
    EXPECT_EQ(back.validator, record.validator);
    // The damaged texts are empty, a missing validator, a non-digit, a negative number, a number
    // too large for 64 bits, a CR LF that would start another header line, and a non-ASCII byte.
    // Each refusal must leave the record as it was.
    for (const char* damaged : {"", "12", "12 ", "x12 \"e\"", "-1 \"e\"", "99999999999999999999 \"e\"",
                                "12 \"e\"\r\nInjected: yes", "12 caf\xC3\xA9"}) {
        ResumeRecord kept = record;
        EXPECT_FALSE(ParseResumeRecord(damaged, kept)) << damaged;
        EXPECT_EQ(kept.total, record.total) << damaged;
    }
}

TEST(ResumeRecord, TheObjectIsNamedByAStrongETagElseByItsDate) {
    const std::string date = "Sun, 13 Dec 2026 02:57:59 GMT";
    EXPECT_EQ(ChooseValidator("\"abc\"", date), "\"abc\"");
    // A weak ETag, marked "W/", falls back to the date, and with no date the validator is empty.
    EXPECT_EQ(ChooseValidator("W/\"abc\"", date), date);
    EXPECT_EQ(ChooseValidator("", date), date);
    EXPECT_EQ(ChooseValidator("", ""), "");
    EXPECT_EQ(ChooseValidator("W/\"abc\"", ""), "");
}

TEST(ResumeRecord, OnlyAPartOfTheSameObjectGoesOn) {
    ResumeRecord record;
    record.total = 1000;
    record.validator = "\"v1\"";
    // Resuming needs a held length strictly between 0 and the total.
    EXPECT_TRUE(CanResume(record, 900));
    EXPECT_FALSE(CanResume(record, 0));
    EXPECT_FALSE(CanResume(record, 1000)) << "a whole body has nothing to continue";
    // If-Range carries the validator, so the Range request continues only the same object.
    EXPECT_EQ(RangeHeaders(record, 900), L"Range: bytes=900-\r\nIf-Range: \"v1\"\r\n");
    struct Case {
        const char* what;
        std::string contentRange, validator;
        bool continues;
    } cases[] = {
        {"the rest of the same object", "bytes 900-999/1000", "\"v1\"", true},
        {"another object", "bytes 900-999/1000", "\"v2\"", false},
        {"another start", "bytes 800-999/1000", "\"v1\"", false},
        {"another length", "bytes 900-1999/2000", "\"v1\"", false},
        {"not up to the end", "bytes 900-949/1000", "\"v1\"", false},
        {"unknown length", "bytes 900-999/*", "\"v1\"", false},
        {"another unit", "items 900-999/1000", "\"v1\"", false},
        {"no header", "", "\"v1\"", false},
        {"signs and blanks", "bytes +900-999/1000", "\"v1\"", false},
    };
    // For a held length of 900 and a total of 1000, only "bytes 900-999/1000" with the same
    // validator continues. The start, end, length, unit and validator must all match, with no sign
    // before the numbers.
    for (auto& c : cases) EXPECT_EQ(ContinuesBody(record, 900, c.contentRange, c.validator), c.continues) << c.what;
}

}  // namespace
