// The search: what it finds where, in which order, and where a hit leads.
#include "appmodel.h"
#include "boardselection.h"
#include "modelharness.h"
#include "plannersettings.h"
#include "plansearch.h"

#include <gtest/gtest.h>

namespace {

QStringList titlesOf(const QList<SearchHit>& hits)
{
    QStringList titles;
    for (const SearchHit& hit : hits)
        titles.append(hit.thing.title);
    return titles;
}

} // namespace

TEST(PlanSearch, ReadsEveryWeekAndRevealShowsTheHit)
{
    ModelHarness h;
    const Day far{2025, 6, 11};
    h.put("2025-W24.md", weekFile(far.monday(), {{far, {"- [ ] find the needle"}}}));
    AppModel& m = h.start();
    m.search().setSearchText("needle");
    ASSERT_TRUE(m.search().hits().isEmpty());

    m.search().beginSearch();
    EXPECT_TRUE(m.search().isSearching());
    const QList<SearchHit> hits = m.search().hits();
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(m.undoStack().size(), 0);
    EXPECT_FALSE(m.store().loadedWeeks().contains(far.monday())) << "read to be searched, not loaded";

    m.search().reveal(hits.first().place, hits.first().thing.id);
    EXPECT_FALSE(m.search().isSearching());
    EXPECT_EQ(m.mode(), Mode::Week);
    EXPECT_TRUE(m.weekDays().contains(far));
    EXPECT_EQ(m.selection().ids(), QSet<QUuid>{hits.first().thing.id});
    EXPECT_TRUE(m.store().loadedWeeks().contains(far.monday()));
    const QList<SearchHit> inPlan{SearchHit{Place::onDay(far), *m.planner().thing(hits.first().thing.id)}};
    EXPECT_EQ(m.search().hits(), inPlan) << "found once, in the plan now";

    // A month: month mode at that month.
    const QUuid later = *m.add("roughly then", Place::inMonth({2026, 5}));
    m.search().setSearching(true);
    m.search().reveal(Place::inMonth({2026, 5}), later);
    EXPECT_EQ(m.mode(), Mode::Month);
    EXPECT_EQ(m.anchor(), (Day{2026, 5, 1}));
    EXPECT_EQ(m.selection().ids(), QSet<QUuid>{later});
    EXPECT_EQ(m.selection().anchor(), later);

    // A list: the week board with the lists shown.
    m.settings().setShowLists(false);
    const QUuid listed = *m.add("someday", Place::inList(0));
    m.search().reveal(Place::inList(0), listed);
    EXPECT_EQ(m.mode(), Mode::Week);
    EXPECT_TRUE(m.settings().showLists());
    EXPECT_EQ(h.settings().value("showLists"), "true");
    EXPECT_EQ(m.selection().ids(), QSet<QUuid>{listed});
}

// What is loaded and what the search read beside the plan come as one list: days latest
// first, then months latest first, then the lists; `most` takes the first of them all.
TEST(PlanSearch, HitsFromThePlanAndFromWhatItReadComeInOneOrder)
{
    ModelHarness h;
    const Day past{2025, 6, 11};
    h.put("2025-W24.md", weekFile(past.monday(), {{past, {"- [ ] milk, last june"}}}));
    h.put("2025-07.md", "- [ ] milk, july roughly\n");
    AppModel& m = h.start();
    m.add("milk, today", Place::onDay(h.today));
    m.add("milk, someday", Place::inList(0));
    m.add("milk, may roughly", Place::inMonth({2026, 5}));
    m.search().setSearchText("milk");
    m.search().beginSearch();

    const QStringList all{"milk, today", "milk, last june", "milk, may roughly", "milk, july roughly", "milk, someday"};
    EXPECT_EQ(titlesOf(m.search().hits()), all);
    EXPECT_EQ(titlesOf(m.search().hits(2)), all.mid(0, 2));
    EXPECT_EQ(titlesOf(m.search().hits(4)), all.mid(0, 4));
}

// The search's properties go out after the model's own in the operation's one notice,
// as the search declares, whichever was set first.
TEST(PlanSearch, ItsSignalsFollowTheModelsInTheNotice)
{
    ModelHarness h;
    AppModel& m = h.start();
    const QUuid id = *m.add("far away", Place::inMonth({2026, 9}));
    m.search().setSearching(true);
    QList<QByteArray> told;
    QObject::connect(&m.transitions(), &ModelTransitions::ended, [&](const ModelChanges& changes) {
        for (const ModelChanges::Signal& signal : changes.changed())
            told.append(signal.name());
    });
    m.search().reveal(Place::inMonth({2026, 9}), id);
    ASSERT_TRUE(told.contains("isSearchingChanged"));
    ASSERT_TRUE(told.contains("modeChanged"));
    EXPECT_LT(told.indexOf("modeChanged"), told.indexOf("selectionChanged"));
    EXPECT_LT(told.indexOf("selectionChanged"), told.indexOf("isSearchingChanged"));
    EXPECT_EQ(told.last(), "isSearchingChanged");
}
