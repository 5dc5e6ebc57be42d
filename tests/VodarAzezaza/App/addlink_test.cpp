/*
 * Tests for AddLink: reading a link into a request of things, hand-off, day and list target
 * without side effects, dropping links on things that cannot be opened, and refusing a batch whole
 * once any size cap is passed. Each test runs a table of cases, with SCOPED_TRACE naming the
 * failing one.
 */
#include "addlink.h"

#include <gtest/gtest.h>

#include <functional>

TEST(AddLink, ReadingALinkSaysWhatItAsksForAndChangesNothing)
{
    const Day april{2026, 4, 10};
    // The read field says whether AddLink::read should give a request; the other fields are
    // checked only when it does.
    struct Row {
        const char* name;
        QString link;
        bool read;
        QStringList titles;
        bool handoff;
        std::optional<Day> day;
        bool toList;
    };
    // Rows that should be accepted build on this prefix, while the rejected ones change the
    // scheme, drop the query, or grow past AddLink::maxText.
    const QString add = "vodarazezaza://add?";
    const auto none = std::nullopt;
    // The last row adds maxText characters after the prefix, so the whole link is over maxText and
    // is refused even though its title is fine.
    const QList<Row> rows{
        {"a title for a day", add + "title=milk&day=2026-04-10", true, {"milk"}, false, april, false},
        {"a title for the list", add + "title=milk&list=1", true, {"milk"}, false, none, true},
        {"the hand-off names no things of its own", add + "handoff=1&title=milk", true, {}, true, none, false},
        {"a blank title is an add link without things", add + "title=%20", true, {}, false, none, false},
        {"another scheme", "https://add?title=milk", false, {}, false, none, false},
        {"no query", "vodarazezaza://add", false, {}, false, none, false},
        {"too long in all", add + "title=milk&x=" + QString(AddLink::maxText, u'x'), false, {}, false, none, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<AddLink> request = AddLink::read(row.link);
        ASSERT_EQ(request.has_value(), row.read);
        // A refused link has no request, so there is nothing more to compare.
        if (!request)
            continue;
        QStringList titles;
        for (const PembyThing& thing : request->things)
            titles.append(thing.title);
        EXPECT_EQ(titles, row.titles);
        EXPECT_EQ(request->handoff, row.handoff);
        EXPECT_EQ(request->day, row.day);
        EXPECT_EQ(request->toList, row.toList);
    }
}

TEST(AddLink, OnlyLinksThePlannerOpensAreKept)
{
    // Four default things: the fourth gets no link and must still have none afterwards.
    QList<PembyThing> things(4);
    things[0].link = QStringLiteral("https://shop.example/milk");
    things[1].link = QStringLiteral("javascript:alert(1)");
    // The https scheme is fine here, but prefix plus maxFrom characters runs past maxFrom, so this
    // link is dropped too.
    things[2].link = QStringLiteral("https://example.org/") + QString(AddLink::maxFrom, u'x');
    // keepOpenableLinks works on the list in place; the test reads the results back from it.
    AddLink::keepOpenableLinks(things);
    EXPECT_EQ(things[0].link, "https://shop.example/milk");
    EXPECT_EQ(things[1].link, std::nullopt);
    EXPECT_EQ(things[2].link, std::nullopt);
    EXPECT_EQ(things[3].link, std::nullopt);
    EXPECT_TRUE(isOwnLink(QUrl("vodarazezaza://add?title=x")));
    EXPECT_FALSE(isOwnLink(QUrl("https://example.org")));
}

// Whatever way things come in, they are held to what the add link takes: a thousand at
// most, each title within a thousand characters, each note within a hundred thousand,
// and at most a thousand steps of such titles; past any of it, none is added.
TEST(AddLink, ThingsPastWhatAWayInTakesAreRefusedWhole)
{
    // Builds a thing with only its title set, leaving the note and steps empty.
    const auto thing = [](const QString& title) {
        PembyThing t;
        t.title = title;
        return t;
    };
    struct Case {
        const char* name;
        // Each case builds its list only when it runs, so the table itself holds no large lists.
        std::function<QList<PembyThing>()> things;
        std::optional<QString> refused;
    };
    const Case cases[] = {
        {"a thousand things, at their bounds",
         [&] {
             // Every field sits exactly at its cap, which shows the caps are inclusive: this case
             // must come back unrefused.
             QList<PembyThing> things(AddLink::maxThings, thing(QString(AddLink::maxTitle, u'x')));
             things[0].note = QString(AddLink::maxNote, u'n');
             things[0].steps = QList<PembyStep>(AddLink::maxSteps, PembyStep{QString(AddLink::maxTitle, u's'), false});
             return things;
         },
         std::nullopt},
        {"one thing more", [&] { return QList<PembyThing>(AddLink::maxThings + 1, thing("x")); },
         "More than 1,000 things at once. Nothing added."},
        {"a title one character longer",
         [&] { return QList<PembyThing>{thing("a"), thing(QString(AddLink::maxTitle + 1, u'x'))}; },
         "A title over 1,000 characters. Nothing added."},
        {"a note one character longer",
         [&] {
             PembyThing t = thing("a");
             t.note = QString(AddLink::maxNote + 1, u'n');
             return QList<PembyThing>{t};
         },
         "A note over 100,000 characters. Nothing added."},
        {"one step more",
         [&] {
             PembyThing t = thing("a");
             t.steps = QList<PembyStep>(AddLink::maxSteps + 1, PembyStep{"s", false});
             return QList<PembyThing>{t};
         },
         "More than 1,000 steps to a thing. Nothing added."},
        {"a step's title one character longer",
         [&] {
             PembyThing t = thing("a");
             t.steps = {PembyStep{QString(AddLink::maxTitle + 1, u's'), false}};
             return QList<PembyThing>{t};
         },
         "A step over 1,000 characters. Nothing added."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // pastTheCaps gives std::nullopt when the batch fits, otherwise the message for the cap
        // that was passed.
        EXPECT_EQ(AddLink::pastTheCaps(c.things()), c.refused);
    }
}
