// The board's calendar events: reads may answer out of order, and only the newest
// one's result is taken; what a read left out goes to the footnote.
#include "boardevents.h"
#include "footnotenews.h"
#include "modelchanges.h"
#include "transitionscope.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

const Day wednesday{2026, 3, 4};

// A calendar whose reads answer when the test says so.
struct HeldReads {
    QList<std::function<void(const CalendarEvents&)>> pending;
    CalendarEventRead read()
    {
        return [this](const QList<Day>&, QObject*, std::function<void(const CalendarEvents&)> done) {
            pending.append(std::move(done));
        };
    }
};

CalendarEvents eventsSaying(const QString& line, const QStringList& tooLarge = {})
{
    return CalendarEvents{EventLines{{wednesday, {line}}}, tooLarge};
}

} // namespace

TEST(BoardEvents, OnlyTheNewestReadsAnswerIsTaken)
{
    struct Case {
        const char* name;
        // What happens after a first read started and before it answers.
        std::function<void(BoardEvents&, HeldReads&)> meanwhile;
        EventLines expected;
        QStringList expectedSkipped;
    };
    const QList<Case> cases{
        {"the newer read answers first",
         [](BoardEvents& events, HeldReads& reads) {
             events.refresh({wednesday}, true);
             reads.pending[1](eventsSaying("10:00 newer"));
         },
         EventLines{{wednesday, {"10:00 newer"}}}, {}},
        {"the newer read answers last",
         [](BoardEvents& events, HeldReads& reads) {
             events.refresh({wednesday}, true);
             reads.pending[0](eventsSaying("9:00 older", {"big.ics"}));
             reads.pending[1](eventsSaying("10:00 newer"));
         },
         EventLines{{wednesday, {"10:00 newer"}}}, {}},
        {"the calendar is turned off", [](BoardEvents& events, HeldReads&) { events.refresh({wednesday}, false); },
         EventLines{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelTransitions notice;
        TransitionScope scope(notice);
        FootnoteNews news(scope, std::chrono::hours(1));
        HeldReads reads;
        BoardEvents events(scope, reads.read(), QTimeZone::utc(), news);
        events.refresh({wednesday}, true);
        c.meanwhile(events, reads);
        // The first read answers last of all, too late.
        reads.pending[0](eventsSaying("9:00 older", {"big.ics"}));
        EXPECT_EQ(events.lines(), c.expected);
        EXPECT_EQ(news.skippedCalendars(), c.expectedSkipped);
    }
}

// One read's events and the calendars it left out arrive as one operation.
TEST(BoardEvents, AReadsEventsAndWhatItLeftOutAreOneNotice)
{
    ModelTransitions notice;
    TransitionScope scope(notice);
    FootnoteNews news(scope, std::chrono::hours(1));
    HeldReads reads;
    BoardEvents events(scope, reads.read(), QTimeZone::utc(), news);
    QList<QByteArrayList> told;
    QObject::connect(&notice, &ModelTransitions::ended, [&](const ModelChanges& changes) {
        QByteArrayList names;
        for (const ModelChanges::Signal& signal : changes.changed())
            names.append(signal.name());
        told.append(names);
    });
    events.refresh({wednesday}, true);
    reads.pending[0](eventsSaying("9:00 standup", {"big.ics"}));
    EXPECT_EQ(told, (QList<QByteArrayList>{{"skippedFilesChanged", "eventsChanged"}}));
    EXPECT_EQ(news.skippedCalendars(), QStringList{"big.ics"});
}
