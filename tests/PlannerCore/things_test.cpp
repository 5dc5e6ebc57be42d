#include "things.h"

#include "support/plannertesting.h"

#include <gtest/gtest.h>

TEST(TimeOfDayTest, ParsesStrictTimes)
{
    struct Case { const char* text; std::optional<TimeOfDay> time; };
    const Case cases[] = {
        {"07:30", TimeOfDay{7, 30}},
        {"9:5", TimeOfDay{9, 5}},
        {"12::30", TimeOfDay{12, 30}},
        {":12:30:", TimeOfDay{12, 30}},
        {"+7:30", TimeOfDay{7, 30}},
        {"00:00", TimeOfDay{0, 0}},
        {"23:59", TimeOfDay{23, 59}},
        {"24:00", std::nullopt},
        {"12:60", std::nullopt},
        {"-1:30", std::nullopt},
        {"12:30:00", std::nullopt},
        {"noon", std::nullopt},
        {"7", std::nullopt},
        {" 7:30", std::nullopt},
        {"7:30 ", std::nullopt},
        {"7.5:30", std::nullopt},
        {":", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeOfDay::parse(QString::fromLatin1(c.text)), c.time) << c.text;
}

TEST(TimeOfDayTest, ClampsAndFormats)
{
    EXPECT_EQ(TimeOfDay::clamped(24, 75), (TimeOfDay{23, 59}));
    EXPECT_EQ(TimeOfDay::clamped(25, -3), (TimeOfDay{23, 0}));
    EXPECT_EQ(TimeOfDay::clamped(-1, 30), (TimeOfDay{0, 30}));
    EXPECT_EQ((TimeOfDay{9, 5}).toString(), "09:05");
    EXPECT_EQ(TimeOfDay::parse(u"07:30")->toString(), "07:30");
}

TEST(ThingsTest, RawValuesAreExactLowerCaseWords)
{
    EXPECT_EQ(markFromRawValue(u"red"), Mark::Red);
    EXPECT_EQ(markFromRawValue(u"Red"), std::nullopt);
    EXPECT_EQ(markFromRawValue(u" red"), std::nullopt);
    EXPECT_EQ(markFromRawValue(u""), std::nullopt);
    QStringList marks;
    for (const Mark m : allMarks) {
        marks.append(markRawValue(m));
        EXPECT_EQ(markFromRawValue(markRawValue(m)), m);
    }
    EXPECT_EQ(marks, (QStringList{"lavender", "green", "red"}));

    QStringList kinds;
    for (const RepeatKind k : allRepeatKinds) {
        kinds.append(repeatKindRawValue(k));
        EXPECT_EQ(repeatKindFromRawValue(repeatKindRawValue(k)), k);
    }
    EXPECT_EQ(kinds, (QStringList{"daily", "weekdays", "weekly", "monthly"}));
    EXPECT_EQ(repeatKindFromRawValue(u"Weekly"), std::nullopt);
}

TEST(ThingsTest, StepsSummaryCountsDoneSteps)
{
    Thing t = Thing::make("pack");
    EXPECT_EQ(t.stepsSummary(), std::nullopt);
    t.steps = {{"a", true}, {"b", false}, {"c", true}};
    EXPECT_EQ(t.stepsSummary(), "2/3");
    t.steps.clear();
    for (int i = 0; i < 12; ++i)
        t.steps.append({"s", i < 10});
    EXPECT_EQ(t.stepsSummary(), "10/12");
}

TEST(ThingsTest, NewThingsAreEmptyButForTitleAndFreshId)
{
    const Thing a = Thing::make("a"), b = Thing::make("a");
    EXPECT_FALSE(a.id.isNull());
    EXPECT_NE(a.id, b.id);
    Thing expected;
    expected.id = a.id;
    expected.title = "a";
    EXPECT_EQ(a, expected);
}

TEST(ThingsTest, PlacesAreEqualByKindAndPayload)
{
    const Day d{2024, 1, 10};
    EXPECT_EQ(Place::onDay(d), Place::onDay(Day{2024, 1, 10}));
    EXPECT_NE(Place::onDay(d), Place::onDay(d.adding(1)));
    EXPECT_EQ(Place::inList(2), Place::inList(2));
    EXPECT_NE(Place::inList(0), Place::inList(1));
    // Payloads at their defaults must not make different kinds equal.
    EXPECT_NE(Place::inList(0), Place::onDay(Day{}));
    EXPECT_NE(Place::inMonth(MonthKey{}), Place::onDay(Day{}));
    EXPECT_NE(Place::inMonth(MonthKey{2024, 1}), Place::inMonth(MonthKey{2024, 2}));
    EXPECT_EQ(Place::onDay(d).day(), d);
    EXPECT_EQ(Place::inList(0).day(), std::nullopt);
    EXPECT_EQ(Place::inMonth(MonthKey{2024, 1}).day(), std::nullopt);
}

// A sync id is its text: each reads back exactly as given, and two are equal (and hash
// alike) exactly when their texts are, whether the id was kept as a UUID or as text.
TEST(SyncIDTest, ReadsBackAsGivenAndComparesAsText)
{
    const QStringList texts{
        "3f2a9c4e-1b7d-4e0a-9c3f-5d6e7f8a9b0c",    // small letters
        "3F2A9C4E-1B7D-4E0A-9C3F-5D6E7F8A9B0C",    // the same UUID in capitals
        "3f2a9c4e-1B7D-4e0a-9c3f-5d6e7f8a9b0c",    // mixed: kept as text
        "{3f2a9c4e-1b7d-4e0a-9c3f-5d6e7f8a9b0c}",  // braced
        "12345678-1234-1234-1234-123456789012",    // no letters at all
        "3f2a9c4e-1b7d-4e0a-bc3f-5d6e7f8a9b0c",    // the other digits of its variant
        "3f2a9c4e-1b7d-4e0a-dc3f-5d6e7f8a9b0c",    // a UUID of other variants
        "3F2A9C4E-1B7D-4E0A-DC3F-5D6E7F8A9B0C",
        "3f2a9c4e-1b7d-4e0a-5c3f-5d6e7f8a9b0c",
        "3f2a9c4e-1b7d-4e0a-1c3f-5d6e7f8a9b0c",
        "00000000-0000-0000-0000-000000000000",
        "3f2a9c4e-1b7d-4e0a-9c3f-5d6e7f8a9b0",     // one digit short
        "3f2a9c4e-1b7d-4e0a-9c3f-5d6e7f8a9b0g",    // not hex
        "3f2a9c4e 1b7d 4e0a 9c3f 5d6e7f8a9b0c",    // no hyphens
        "ABC",
        "",
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const SyncID id(text);
        EXPECT_EQ(id.toString(), text);
        EXPECT_EQ(id.size(), text.size());
        EXPECT_EQ(SyncID(QStringView(text)), id);
        for (const QString& other : texts) {
            SCOPED_TRACE(other.toStdString());
            EXPECT_EQ(SyncID(other) == id, other == text);
            if (other == text) {
                EXPECT_EQ(qHash(SyncID(other), 7), qHash(id, 7));
            }
        }
    }
    EXPECT_EQ(SyncID(), SyncID(QString()));
    EXPECT_EQ(SyncID(), SyncID(QStringLiteral("")));
    // A moved id reads as it did where it went; what it left can be given another.
    for (const QString& text : texts) {
        SyncID from(text);
        SyncID to(std::move(from));
        EXPECT_EQ(to.toString(), text);
        SyncID other(QStringLiteral("other"));
        other = std::move(to);
        EXPECT_EQ(other.toString(), text);
        from = SyncID(QStringLiteral("again"));
        EXPECT_EQ(from.toString(), QStringLiteral("again"));
    }
}

// Every character at every place of a UUID's text: an id reads back as given whichever
// character broke the pattern, and equals the unbroken one only when it is that one.
TEST(SyncIDTest, AnyCharacterAnywhereReadsBackAsGiven)
{
    QList<char16_t> characters;
    for (char16_t c = 0; c < 0x300; ++c)
        characters.append(c);
    // Digits, letters and hyphens of other scripts, and what folds or widens to ASCII.
    characters += {0x0660, 0x0669, 0x0966, 0x2010, 0x2011, 0x2212, 0x212A, 0xFE63, 0xFF0D, 0xFF10, 0xFF19, 0xFF21, 0xFF26,
                   0xFF41, 0xFF46, 0xD800, 0xDC00, 0xFFFF, 0x8030, 0x8041, 0x8061, 0xFF30, 0xFF61};
    for (const QString& original : {QStringLiteral("3f2a9c4e-1b7d-4e0a-9c3f-5d6e7f8a9b0c"),
                                   QStringLiteral("3F2A9C4E-1B7D-4E0A-9C3F-5D6E7F8A9B0C")}) {
        const SyncID unbroken(original);
        for (qsizetype at = 0; at < original.size(); ++at) {
            for (const char16_t c : std::as_const(characters)) {
                QString text = original;
                text[at] = QChar(c);
                const SyncID id(text);
                ASSERT_EQ(id.toString(), text) << "at " << at << ", U+" << std::hex << unsigned(c);
                ASSERT_EQ(id == unbroken, text == original) << "at " << at << ", U+" << std::hex << unsigned(c);
            }
        }
    }
}

namespace {

// A compact optional made from each state answers every question as the std::optional
// it was made from: alone, against each other state (as itself, as a std::optional, as
// a value, either way round), and assigned over by each other state.
template <class Compact, class T>
void answersAsStdOptional(const QList<std::optional<T>>& states, const T& otherwise)
{
    for (const std::optional<T>& a : states) {
        const Compact x = a;
        EXPECT_EQ(x.has_value(), a.has_value());
        EXPECT_EQ(bool(x), bool(a));
        EXPECT_EQ(std::optional<T>(x), a);
        EXPECT_EQ(x.value_or(otherwise), a.value_or(otherwise));
        EXPECT_EQ(x == std::nullopt, a == std::nullopt);
        for (const std::optional<T>& b : states) {
            SCOPED_TRACE(testing::Message() << "states " << states.indexOf(a) << " and " << states.indexOf(b));
            const Compact y = b;
            EXPECT_EQ(x == y, a == b);
            EXPECT_EQ(x != y, a != b);
            EXPECT_EQ(x == b, a == b);
            EXPECT_EQ(b == x, a == b);
            if (b) {
                EXPECT_EQ(x == *b, a == *b);
                EXPECT_EQ(*b == x, a == *b);
            }
            Compact z = x;
            z = y;
            EXPECT_EQ(std::optional<T>(z), b);
            EXPECT_EQ(std::optional<T>(x), a);
            z.reset();
            EXPECT_FALSE(z.has_value());
            EXPECT_EQ(std::optional<T>(y), b);
        }
    }
}

} // namespace

TEST(CompactOptionalTest, AnswersAsStdOptional)
{
    // The empty text is a text: only none is none.
    answersAsStdOptional<OptionalText, QString>({std::nullopt, QString(), "", "a", "ab", "ab"}, "z");
    answersAsStdOptional<CompactOptional<Mark>, Mark>({std::nullopt, Mark::Lavender, Mark::Green, Mark::Red}, Mark::Red);
    answersAsStdOptional<CompactOptional<TimeOfDay>, TimeOfDay>(
        {std::nullopt, TimeOfDay{0, 0}, TimeOfDay{0, 59}, TimeOfDay{23, 0}, TimeOfDay{23, 59}}, TimeOfDay{12, 0});
    // Every form a sync id takes, each assigned over each: the text ones share a string.
    answersAsStdOptional<CompactOptional<SyncID>, SyncID>(
        {std::nullopt, SyncID(), SyncID(QStringLiteral("ABC")), SyncID(QStringLiteral("ABC")),
         SyncID(QStringLiteral("3f2a9c4e-1b7d-4e0a-9c3f-5d6e7f8a9b0c")),
         SyncID(QStringLiteral("3F2A9C4E-1B7D-4E0A-9C3F-5D6E7F8A9B0C")),
         SyncID(QStringLiteral("3f2a9c4e-1B7D-4e0a-9c3f-5d6e7f8a9b0c")),
         SyncID(QStringLiteral("3f2a9c4e-1b7d-4e0a-dc3f-5d6e7f8a9b0c"))},
        SyncID(QStringLiteral("other")));
}

TEST(CompactOptionalTest, NoTimeOfTheDayReadsAsNone)
{
    for (int hour = 0; hour < 24; ++hour) {
        for (int minute = 0; minute < 60; ++minute) {
            const CompactOptional<TimeOfDay> time = TimeOfDay::clamped(hour, minute);
            ASSERT_TRUE(time.has_value()) << hour << ":" << minute;
            EXPECT_EQ(time->hour, hour);
            EXPECT_EQ(time->minute, minute);
        }
    }
}
