// The footnote's and the toast's news: each piece says its change once, on the signal
// the footnote follows for it, and only when it ends up different.
#include "footnotenews.h"
#include "modelchanges.h"
#include "transitionscope.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

// Each table case names a setter's set and clear, plus the signal the footnote listens to for that
// piece. Several pieces share saveErrorChanged. The same rules are checked for every piece: a
// repeated set is silent; a clear and re-set inside one TransitionScope guard is silent; a real
// clear emits again.
TEST(FootnoteNews, EachPieceSaysOnlyItsChangeOnTheSignalTheFootnoteFollows)
{
    ModelTransitions notice;
    TransitionScope scope(notice);
    FootnoteNews news(scope, std::chrono::hours(1));
    struct Case {
        const char* name;
        // A pointer to a member signal, so QSignalSpy can watch whichever signal the case names.
        void (FootnoteNews::*signal)();
        std::function<void()> set;
        std::function<void()> clear;
    };
    // A file notice built from its message and an empty second part, enough for setFileNotice to
    // see a change.
    const PlannerStore::Notice merged{QStringLiteral("took in 2026-W11.md from a sync tool's copy"), {}};
    const QList<Case> cases{
        {"save error", &FootnoteNews::saveErrorChanged, [&] { news.setSaveError(QStringLiteral("Couldn't save")); },
         [&] { news.setSaveError(std::nullopt); }},
        {"file notice", &FootnoteNews::saveErrorChanged, [&] { news.setFileNotice(merged); },
         [&] { news.setFileNotice(std::nullopt); }},
        {"held roll-over", &FootnoteNews::saveErrorChanged, [&] { news.setRollOverHeld(QStringLiteral("2026-W11.md")); },
         [&] { news.setRollOverHeld(std::nullopt); }},
        {"recovery file", &FootnoteNews::saveErrorChanged, [&] { news.setRecoveryFile(QStringLiteral("/tmp/unsaved.txt")); },
         [&] { news.setRecoveryFile(std::nullopt); }},
        {"sync error", &FootnoteNews::syncErrorChanged, [&] { news.setSyncError(QStringLiteral("locked")); },
         [&] { news.setSyncError(std::nullopt); }},
        {"skipped plan files", &FootnoteNews::skippedFilesChanged, [&] { news.setSkippedPlanFiles({"2026-W11.md"}); },
         [&] { news.setSkippedPlanFiles({}); }},
        {"skipped calendars", &FootnoteNews::skippedFilesChanged, [&] { news.setSkippedCalendars({"big.ics"}); },
         [&] { news.setSkippedCalendars({}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both spies are made inside the loop, so each case counts from zero on the same
        // FootnoteNews.
        QSignalSpy told(&news, c.signal);
        QSignalSpy notices(&notice, &ModelTransitions::ended);
        c.set();
        // Setting the same value twice must emit once: only an actual difference is news.
        c.set();
        EXPECT_EQ(told.count(), 1);
        {
            // Put up and taken down in one operation: nothing to tell.
            const TransitionScope::Guard operation(scope);
            // Inside the guard the clear and the re-set cancel out. The piece ends where it
            // started, so nothing is told when the guard closes.
            c.clear();
            c.set();
        }
        EXPECT_EQ(told.count(), 1);
        c.clear();
        EXPECT_EQ(told.count(), 2);
        // ModelTransitions::ended must total two over the case, matching the signal's two real
        // changes. The repeated set and the guarded round trip add none.
        EXPECT_EQ(notices.count(), 2);
    }
}
