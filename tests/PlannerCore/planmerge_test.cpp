/*
 * Checks planmerge's merges of things, weeks, lists and repeat rules from a common base, our copy
 * and their copy. Things are written in a short text form that parse reads and shortly prints, so
 * each case states all four versions on one line. Things are matched by sync id, and hand-written
 * lines are matched without one. Each merge returns its content and the titles it lost from each
 * side. With no base, the Newer value picks the winner wherever a field differs, and nothing is
 * removed.
 */
#include "planmerge.h"

#include "support/plannertesting.h"

#include <gtest/gtest.h>

namespace {

// Things in short: "milk:A" is milk with sync id A, "milk:A+" the same ticked off,
// "milk" a line written by hand (no sync id).
QList<Thing> parse(const QString& text)
{
    QList<Thing> out;
    for (QString token : text.split(u' ', Qt::SkipEmptyParts)) {
        // A thing with an empty title; the title is set from the token below.
        Thing t = Thing::make(QString());
        // A trailing "+" means ticked off and is cut before the colon is looked for.
        if (token.endsWith(u'+')) {
            t.done = true;
            token.chop(1);
        }
        // Text after the first colon is the sync id; with no colon the thing has none.
        const qsizetype colon = token.indexOf(u':');
        t.title = colon < 0 ? token : token.left(colon);
        if (colon >= 0)
            t.syncID = SyncID(token.mid(colon + 1));
        out.append(t);
    }
    return out;
}

QString shortly(const QList<Thing>& things)
{
    QStringList out;
    for (const Thing& t : things)
        out.append(t.title + (t.syncID ? u':' + t.syncID->toString() : QString()) + (t.done ? QStringLiteral("+") : QString()));
    return out.join(u' ');
}

// A week in short: "mon a:A b:B | wed c:C"; days not named are empty.
WeekContent parseWeek(const QString& text)
{
    // Parts are split at "|"; the first word of each is a day name and the rest that day's things.
    static const QStringList names{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    WeekContent week;
    for (const QString& part : text.split(u'|', Qt::SkipEmptyParts)) {
        const QString day = part.trimmed().section(u' ', 0, 0);
        week.days[size_t(names.indexOf(day))] = parse(part.trimmed().section(u' ', 1));
    }
    return week;
}

QString shortlyWeek(const WeekContent& week)
{
    // Empty days are left out, matching how parseWeek leaves days not named empty.
    static const QStringList names{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    QStringList parts;
    for (int i = 0; i < 7; ++i) {
        if (!week.days[size_t(i)].isEmpty())
            parts.append(names[i] + u' ' + shortly(week.days[size_t(i)]));
    }
    return parts.join(QStringLiteral(" | "));
}

// One row of the table of thing merges below.
struct Case {
    const char* name;
    const char* base;  // nullptr: no base (a sync tool's copy)
    const char* ours;
    const char* theirs;
    const char* merged;
    // Titles from our side that the merge did not keep.
    QStringList lostOurs;
    QStringList lostTheirs;
    // Matters only without a base, where it picks which side wins a field that differs.
    planmerge::Newer newer = planmerge::Newer::Ours;
};

} // namespace

TEST(PlanMerge, PutsTheThingsOfTwoVersionsTogetherBySyncId)
{
    using planmerge::Newer;
    const Case cases[] = {
        {"nothing changed", "a:A b:B", "a:A b:B", "a:A b:B", "a:A b:B", {}, {}},
        {"their tick is taken", "a:A b:B", "a:A b:B", "a:A b:B+", "a:A b:B+", {}, {}},
        {"each side's tick of another thing", "a:A b:B", "a:A+ b:B", "a:A b:B+", "a:A+ b:B+", {}, {}},
        {"the same tick on both sides", "a:A", "a:A+", "a:A+", "a:A+", {}, {}},
        {"different fields of one thing", "a:A", "a:A+", "apples:A", "apples:A+", {}, {}},
        {"added on both sides: theirs first, then ours", "a:A", "a:A o:O", "a:A t:T", "a:A t:T o:O", {}, {}},
        {"added in the middle keeps its place", "a:A b:B", "a:A o:O b:B", "a:A b:B t:T", "a:A o:O b:B t:T", {}, {}},
        {"removed there, unchanged here: goes", "a:A b:B", "a:A b:B", "a:A", "a:A", {}, {}},
        {"removed here, unchanged there: goes", "a:A b:B", "a:A", "a:A b:B", "a:A", {}, {}},
        {"removed there, changed here: stays", "a:A b:B", "a:A b:B+", "a:A", "a:A b:B+", {}, {}},
        {"removed here, changed there: the removal stands, theirs is named", "a:A b:B", "a:A", "a:A b:B+", "a:A", {},
         {"b"}},
        {"the same field changed both ways: ours wins", "a:A", "apples:A", "avocados:A", "apples:A", {}, {"avocados"}},
        {"their order, our addition", "a:A b:B c:C", "a:A b:B c:C o:O", "c:C a:A b:B", "c:C a:A b:B o:O", {}, {}},
        {"our order, their addition", "a:A b:B c:C", "c:C a:A b:B", "a:A b:B c:C t:T", "c:C a:A b:B t:T", {}, {}},
        {"a hand-written line added there stays as written", "a:A", "a:A", "a:A h", "a:A h", {}, {}},
        {"a hand-written line we gave an id keeps it", "a:A h", "a:A h:H", "a:A h t", "a:A h:H t", {}, {}},
        {"a hand-written line edited there is taken as edited", "h", "h:H", "h+", "h+", {}, {}},
        {"an id given twice in one file is one line each", "a:A", "a:A", "a:A a:A", "a:A a:A", {}, {}},
        {"a line whose id was taken out by hand keeps it", "a:A b:B", "a:A b:B", "a:A b", "a:A b:B", {}, {}},
        // Without a base nothing is removed; where a field differs the newer side wins.
        {"without a base, theirs newer", nullptr, "a:A b:B", "a:A+ c:C", "a:A+ c:C b:B", {"a"}, {}, Newer::Theirs},
        {"without a base, ours newer", nullptr, "a:A b:B", "a:A+ c:C", "a:A b:B c:C", {}, {"a"}, Newer::Ours},
        {"without a base, a hand-written line on both is one", nullptr, "h a:A", "h", "h a:A", {}, {}, Newer::Theirs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null base pointer asks for the merge without a base.
        const QList<Thing> base = c.base ? parse(QString::fromUtf8(c.base)) : QList<Thing>();
        const auto merged = planmerge::things(c.base ? &base : nullptr, parse(QString::fromUtf8(c.ours)),
                                              parse(QString::fromUtf8(c.theirs)), c.newer);
        EXPECT_EQ(shortly(merged.content), QString::fromUtf8(c.merged));
        EXPECT_EQ(merged.lost.ours, c.lostOurs);
        EXPECT_EQ(merged.lost.theirs, c.lostTheirs);
    }
}

// A thing both sides hold keeps our local id, and a thing only they hold keeps theirs.
TEST(PlanMerge, AThingBothHoldKeepsOurIdAndSaysWhichOfTheirsChanged)
{
    const QList<Thing> base = parse("a:A b:B");
    const QList<Thing> ours = parse("a:A b:B");
    const QList<Thing> theirs = parse("a:A+ b:B t:T");
    const auto merged = planmerge::things(&base, ours, theirs);
    ASSERT_EQ(merged.content.size(), 3);
    EXPECT_EQ(merged.content[0].id, ours[0].id);
    EXPECT_EQ(merged.content[1].id, ours[1].id);
    EXPECT_EQ(merged.content[2].id, theirs[2].id);
    // theirIds maps their id to ours for each thing both hold, whether or not it changed.
    EXPECT_EQ(merged.theirIds, (QHash<QUuid, QUuid>{{theirs[0].id, ours[0].id}, {theirs[1].id, ours[1].id}}));
}

// A thing keeps its sync id when it moves between days, so a move merges like any other field
// change.
TEST(PlanMerge, AWeeksThingsMoveBetweenDaysAndItsAppliedRulesMerge)
{
    const struct {
        const char* name;
        const char* base;
        const char* ours;
        const char* theirs;
        const char* merged;
        QStringList lostTheirs;
    } cases[] = {
        {"moved there, added here", "mon a:A", "mon a:A | tue o:O", "wed a:A", "tue o:O | wed a:A", {}},
        {"moved here, ticked there", "mon a:A", "fri a:A", "mon a:A+", "fri a:A+", {}},
        {"moved both ways: ours stands", "mon a:A", "tue a:A", "wed a:A", "tue a:A", {"a"}},
        {"moved from a day there, its day edited here", "mon a:A b:B", "mon a:A b:B c:C", "mon b:B | sun a:A",
         "mon b:B c:C | sun a:A", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WeekContent base = parseWeek(QString::fromUtf8(c.base));
        const auto merged = planmerge::week(&base, parseWeek(QString::fromUtf8(c.ours)), parseWeek(QString::fromUtf8(c.theirs)));
        EXPECT_EQ(shortlyWeek(merged.content), QString::fromUtf8(c.merged));
        EXPECT_EQ(merged.lost.theirs, c.lostTheirs);
        // None of these cases drops anything from our side.
        EXPECT_TRUE(merged.lost.ours.isEmpty());
    }

    // A rule applied on either side stays applied; one a side dropped goes. Without a
    // comment on either side there is none.
    WeekContent base;
    base.applied = QSet<QString>{"r1", "r3"};
    WeekContent ours = base;
    ours.applied->insert("r2");
    WeekContent theirs;
    theirs.applied = QSet<QString>{"r3", "r4"};
    // r1 was dropped by them and goes; r2 was added by us and r4 by them, and r3 stays.
    EXPECT_EQ(planmerge::week(&base, ours, theirs).content.applied, (QSet<QString>{"r2", "r3", "r4"}));
    // Without a base nothing is dropped, so the result is the union of both sides.
    EXPECT_EQ(planmerge::week(nullptr, ours, theirs).content.applied, (QSet<QString>{"r1", "r2", "r3", "r4"}));
    // With no set on either side the result has none, not an empty set.
    EXPECT_EQ(planmerge::week(nullptr, WeekContent{}, WeekContent{}).content.applied, std::nullopt);
}

TEST(PlanMerge, ListsMergeByNameUpToTheCap)
{
    const auto lists = [](std::initializer_list<std::pair<const char*, const char*>> named) {
        QList<EventuallyList> out;
        for (const auto& [name, things] : named)
            out.append(EventuallyList{QString::fromUtf8(name), parse(QString::fromUtf8(things))});
        return out;
    };
    const auto shortlyLists = [](const QList<EventuallyList>& ls) {
        QStringList out;
        for (const EventuallyList& l : ls)
            out.append(l.name + QStringLiteral(": ") + shortly(l.things));
        return out.join(QStringLiteral("; "));
    };

    {
        SCOPED_TRACE("a list added there, a thing added here");
        const auto base = lists({{"eventually", "a:A"}});
        const auto merged =
            planmerge::lists(&base, lists({{"eventually", "a:A o:O"}}), lists({{"eventually", "a:A"}, {"books", "t:T"}}));
        EXPECT_EQ(shortlyLists(merged.content), "eventually: a:A o:O; books: t:T");
        EXPECT_TRUE(merged.lost.isEmpty());
    }
    {
        // Our rename of x to y keeps a under y, while their addition keeps x with the thing they
        // added.
        SCOPED_TRACE("renamed here, added to there: both kept");
        const auto base = lists({{"x", "a:A"}});
        const auto merged = planmerge::lists(&base, lists({{"y", "a:A"}}), lists({{"x", "a:A t:T"}}));
        EXPECT_EQ(shortlyLists(merged.content), "x: t:T; y: a:A");
    }
    {
        SCOPED_TRACE("removed there with its things");
        const auto base = lists({{"eventually", "a:A"}, {"books", "b:B"}});
        const auto merged = planmerge::lists(&base, base, lists({{"eventually", "a:A"}}));
        EXPECT_EQ(shortlyLists(merged.content), "eventually: a:A");
    }
    {
        // They added a seventh list; the merge stops at the cap, so its thing is named as lost.
        SCOPED_TRACE("past the cap ours are kept, theirs named");
        const auto six = lists({{"1", ""}, {"2", ""}, {"3", ""}, {"4", ""}, {"5", ""}, {"6", ""}});
        auto theirs = six;
        theirs.append(EventuallyList{"7", parse("s:S")});
        const auto merged = planmerge::lists(&six, six, theirs);
        EXPECT_EQ(merged.content.size(), Planner::listCap);
        EXPECT_EQ(merged.content.last().name, "6");
        EXPECT_EQ(merged.lost.theirs, QStringList{"s"});
    }
}

// The title comes from their edit and the kind from ours, since each side changed a different
// field of r1; r2 is theirs alone.
TEST(PlanMerge, RulesMergeByIdFieldByField)
{
    const auto rule = [](const char* id, const char* title, RepeatKind kind) {
        return RepeatRule{QString::fromUtf8(id), QString::fromUtf8(title), kind, day("2024-01-01"), std::nullopt};
    };
    const QList<RepeatRule> base{rule("r1", "water plants", RepeatKind::Daily)};
    const QList<RepeatRule> ours{rule("r1", "water plants", RepeatKind::Weekly)};
    const QList<RepeatRule> theirs{rule("r1", "water the plants", RepeatKind::Daily), rule("r2", "stretch", RepeatKind::Daily)};
    const auto merged = planmerge::rules(&base, ours, theirs);
    EXPECT_EQ(merged.content,
              (QList<RepeatRule>{rule("r1", "water the plants", RepeatKind::Weekly), rule("r2", "stretch", RepeatKind::Daily)}));
    EXPECT_TRUE(merged.lost.isEmpty());
}
