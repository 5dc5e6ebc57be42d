/*
 * Checks the Markdown reader and writer for the planner's four kinds of file: week files, rough
 * month files, the repeats file and the eventually lists file. Writers are compared byte for byte
 * with fixtures, and readers are checked in every line ending. Round trips show that rule ids,
 * tags named twice, free text and lists past the cap survive. Several tests pass the PlanLayout
 * filled by a decode call to the matching encode call, so the order is: decode with a layout,
 * edit, then encode with that same layout. The last test carries a ThingLines cache through many
 * writes and expects each write to match a fresh render.
 */
#include "markdown.h"

#include "support/markdowntesting.h"
#include "support/plannertesting.h"

#include <gtest/gtest.h>

namespace {

// The Monday that opens ISO week 5 of 2024, the week the 2024-W05.md fixture holds.
const Day week5 = day("2024-01-29");
// Year 2024, month 5, the month the 2024-05.md fixture holds.
const MonthKey may{2024, 5};

// Fixtures are bytes; the encoders return QString, so fixtures are read as UTF-8 before comparing.
QString text(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

// The same file as another editor might save it.
QList<QString> twins(const QString& lf)
{
    // The input must use LF line ends only; a CRLF already in it would become CR CR LF here.
    QString crlf = lf;
    crlf.replace("\n", "\r\n");
    QString cr = lf;
    cr.replace(u'\n', u'\r');
    // Five spellings: LF, CRLF, bare CR, and LF and CRLF each led by a U+FEFF byte order mark.
    return {lf, crlf, cr, QChar(0xFEFF) + lf, QChar(0xFEFF) + crlf};
}

} // namespace

// Each encoder must reproduce its fixture exactly, and each file-name function must give that
// fixture's name.
TEST(PlanFiles, WritesTheWorkedExamplesByteForByte)
{
    const Planner plan = examplePlan();
    EXPECT_EQ(Markdown::weekFileName(week5), "2024-W05.md");
    EXPECT_EQ(Markdown::encodeWeek(week5, plan), text(fixture("2024-W05.md")));
    EXPECT_EQ(Markdown::encodeRepeats(plan.repeats), text(fixture("repeats.md")));
    EXPECT_EQ(Markdown::encodeLists(plan.lists), text(fixture("eventually.md")));
    EXPECT_EQ(Markdown::monthFileName(may), "2024-05.md");
    EXPECT_EQ(Markdown::encodeMonth(may, plan.months[may]), text(fixture("2024-05.md")));
    EXPECT_EQ(Markdown::listsFileName(), "eventually.md");
    EXPECT_EQ(Markdown::repeatsFileName(), "repeats.md");
}

TEST(PlanFiles, ReadsTheWorkedExamplesInEveryLineEnding)
{
    // Ids are compared away, since things that are read need not carry the ids the example plan
    // holds.
    const Planner expected = idless(examplePlan());
    for (const QString& week : twins(text(fixture("2024-W05.md")))) {
        // A fresh Planner for each spelling, so nothing read from the previous one can make this
        // one pass.
        Planner plan;
        Markdown::decodeWeek(week, week5, plan);
        EXPECT_EQ(idless(plan).days, expected.days);
        // Applied rule ids are not thing ids, so they are compared as read.
        EXPECT_EQ(plan.appliedRepeats, expected.appliedRepeats);
    }
    for (const QString& repeats : twins(text(fixture("repeats.md"))))
        EXPECT_EQ(Markdown::decodeRepeats(repeats), expected.repeats);
    for (const QString& lists : twins(text(fixture("eventually.md")))) {
        QList<EventuallyList> read = Markdown::decodeLists(lists);
        // Only things carry ids; list names are compared as read.
        for (auto& l : read)
            l.things = withoutIds(l.things);
        EXPECT_EQ(read, expected.lists);
    }
    for (const QString& month : twins(text(fixture("2024-05.md"))))
        EXPECT_EQ(withoutIds(Markdown::decodeMonth(month)), expected.months[may]);
}

// An empty week still writes its title and all seven day headings; month and repeats write their
// title and a blank line, lists only the title line.
TEST(PlanFiles, WritesTheEmptyForms)
{
    const Planner empty;
    EXPECT_EQ(Markdown::encodeWeek(week5, empty),
              "# 2024 week 5\n\n## mon 2024-01-29\n\n## tue 2024-01-30\n\n## wed 2024-01-31\n\n## thu 2024-02-01\n\n"
              "## fri 2024-02-02\n\n## sat 2024-02-03\n\n## sun 2024-02-04\n");
    EXPECT_EQ(Markdown::encodeMonth(may, {}), "# 2024-05, roughly\n\n");
    EXPECT_EQ(Markdown::encodeRepeats({}), "# repeats\n\n");
    EXPECT_EQ(Markdown::encodeLists({}), "# eventually\n");
    // An applied set that is present but empty writes no comment.
    Planner applied;
    // The week has an entry in the map, but the set in it is empty.
    applied.appliedRepeats[week5] = {};
    EXPECT_EQ(Markdown::encodeWeek(week5, applied), Markdown::encodeWeek(week5, empty));
}

// 2024-12-30 is the Monday of ISO week 1 of 2025, so the file name and title use 2025 while the
// day headings keep calendar dates.
TEST(PlanFiles, NamesWeeksByTheirIsoWeekYear)
{
    const Day monday = day("2024-12-30");
    EXPECT_EQ(Markdown::weekFileName(monday), "2025-W01.md");
    const QStringList lines = Markdown::encodeWeek(monday, Planner{}).split(u'\n');
    EXPECT_EQ(lines[0], "# 2025 week 1");
    EXPECT_EQ(lines[2], "## mon 2024-12-30");
    EXPECT_EQ(lines[14], "## sun 2025-01-05");
    EXPECT_EQ(Markdown::weekFileName(day("2021-01-04")), "2021-W01.md");
    // ISO year 2020 has 53 weeks, and 2020-12-28 falls in the last of them.
    EXPECT_EQ(Markdown::weekFileName(day("2020-12-28")), "2020-W53.md");
    // Years below 1000 are padded to four digits.
    EXPECT_EQ(Markdown::monthFileName(MonthKey{987, 4}), "0987-04.md");
}

// Reading a week file replaces only the seven days of that week and its applied set; 2024-02-05
// belongs to the next week and stays.
TEST(PlanFiles, WeekFileReplacesItsWeekOnly)
{
    Planner plan;
    plan.days[week5] = {thing("old monday")};
    plan.days[day("2024-02-04")] = {thing("old sunday")};
    plan.days[day("2024-02-05")] = {thing("next week")};
    plan.appliedRepeats[week5] = {"old"};
    Markdown::decodeWeek(u"", week5, plan);
    EXPECT_EQ(describe(plan), "2024-02-05[next week]");
    EXPECT_TRUE(plan.appliedRepeats.isEmpty());

    // A day heading is "## ", any words, then an ISO date within the week. Other notations, dates
    // outside the week, impossible dates, things before any heading or under an empty heading, and
    // "#" headings all read as nothing. A repeated day heading adds to the same day.
    struct Case { const char* text; const char* plan; };
    const Case cases[] = {
        {"## wed 2024-01-31\n- [ ] only wednesday\n", "2024-01-31[only wednesday]"},
        {"## 2024-01-31\n- [ ] bare date\n", "2024-01-31[bare date]"},
        {"## any words at all 2024-01-31\n- [ ] words\n", "2024-01-31[words]"},
        {"## wed 31.01.2024\n- [ ] other notation\n", ""},
        {"## wed 2024-02-07\n- [ ] another week\n", ""},
        {"## wed 2024-02-30\n- [ ] no such day\n", ""},
        {"- [ ] before any heading\n## \n- [ ] under an empty heading\n", ""},
        {"## mon 2024-01-29\n- [ ] a\n## mon 2024-01-29\n- [ ] b\n", "2024-01-29[a b]"},
        {"## mon 2024-01-29\n\n## tue 2024-01-30\n- [ ] t\n", "2024-01-30[t]"},
        {"#  mon 2024-01-29\n- [ ] one hash\n", ""},
    };
    // Each case reads into its own Planner; describe gives "" for a plan with no things.
    for (const auto& c : cases) {
        Planner p;
        Markdown::decodeWeek(QString::fromUtf8(c.text), week5, p);
        EXPECT_EQ(describe(p), c.plan) << c.text;
    }
}

// The comment counts only at column 0 and before the first day heading. A later comment replaces
// an earlier one. An empty heading does not end the search.
TEST(PlanFiles, ReadsTheAppliedRulesComment)
{
    struct Case { const char* text; std::optional<QSet<QString>> applied; };
    const Case cases[] = {
        {"<!-- repeats: b,a,,c-->", QSet<QString>{"a", "b", "c"}},
        {"<!-- repeats:  a , \tb -->", QSet<QString>{"a", "b"}},
        {"<!-- repeats: -->", QSet<QString>{}},
        {" <!-- repeats: a -->", std::nullopt},
        {"<!-- repeats: a -->\n<!-- repeats: z -->", QSet<QString>{"z"}},
        {"## mon 2024-01-29\n<!-- repeats: a -->", std::nullopt},
        {"## \n<!-- repeats: a -->", QSet<QString>{"a"}},
        // The sets read last are shared: a comment naming more, fewer or the same ids
        // in another order, twice, or with the comment's end inside.
        {"<!-- repeats: a,b,c,d -->", QSet<QString>{"a", "b", "c", "d"}},
        {"<!-- repeats: c,a,b -->", QSet<QString>{"a", "b", "c"}},
        {"<!-- repeats: a,a,b,  -->", QSet<QString>{"a", "b"}},
        {"<!-- repeats: a,b,b -->", QSet<QString>{"a", "b"}},
        {"<!-- repeats: a,b,x -->", QSet<QString>{"a", "b", "x"}},
        {"<!-- repeats: a-->b,c -->", QSet<QString>{"ab", "c"}},
        {"<!-- repeats: a,b --> trailing", QSet<QString>{"a", "b  trailing"}},
    };
    for (const auto& c : cases) {
        Planner p;
        Markdown::decodeWeek(QString::fromUtf8(c.text), week5, p);
        // std::nullopt when the week has no entry, which tells "no comment" apart from a comment
        // with no ids.
        EXPECT_EQ(p.appliedRepeats.contains(week5) ? std::optional(p.appliedRepeats[week5]) : std::nullopt, c.applied) << c.text;
    }
    Planner p;
    p.appliedRepeats[week5] = {"b", "a", "c"};
    // The ids are written sorted, on the line right after the title.
    EXPECT_EQ(Markdown::encodeWeek(week5, p).split(u'\n')[1], "<!-- repeats: a,b,c -->");
}

// The ids hold a comma, the comment's own end, padding, a leading "%:" that looks like an encoded
// id, and non-ASCII text.
TEST(PlanFiles, RuleIdsTheCommentCannotHoldPlainlySurviveItsRoundTrip)
{
    // Were one lost, the next re-read would apply its rule to the week a second time.
    const QSet<QString> applied{"a,b", "x-->y", " padded ", "%:looks encoded", "plain", "naïve"};
    Planner p;
    p.appliedRepeats[week5] = applied;
    const QString text = Markdown::encodeWeek(week5, p);
    // Ordinary ids, the non-ASCII one included, are written unchanged and sort last, so they end
    // the comment.
    EXPECT_TRUE(text.contains(",naïve,plain -->")) << "ordinary ids stay as they are: " << text.toStdString();
    Planner back;
    Markdown::decodeWeek(text, week5, back);
    // value() gives an empty set for a missing week, so a lost comment fails here.
    EXPECT_EQ(back.appliedRepeats.value(week5), applied) << text.toStdString();
}

// Things above the first heading belong to no list. Names are lower-cased. Only the first six
// lists are read, so the thing under "seven" is not read.
TEST(PlanFiles, ReadsListsInOrderUpToTheCap)
{
    const QString eight = "- [ ] above every heading\n## One\n- [ ] a\n## To Read\n## three\n## four\n## five\n## six\n"
                          "## seven\n- [ ] lost\n## eight\n";
    const QList<EventuallyList> lists = Markdown::decodeLists(eight);
    QStringList names;
    for (const auto& l : lists)
        names.append(l.name);
    EXPECT_EQ(names, (QStringList{"one", "to read", "three", "four", "five", "six"}));
    EXPECT_EQ(titles(lists[0].things), QStringList{"a"});
    // A file with only its title holds no lists.
    EXPECT_TRUE(Markdown::decodeLists(u"# eventually\n").isEmpty());
    // A repeated name makes a second list rather than joining the first.
    EXPECT_EQ(Markdown::decodeLists(u"## same\n## same\n").size(), 2);

    // Names are written as they stand, on one line; the reader lower-cases them.
    const QList<EventuallyList> named{{"Work\nStuff", {}}};
    // A line break in a name is written as a space.
    EXPECT_EQ(Markdown::encodeLists(named), "# eventually\n\n## Work Stuff\n");
    EXPECT_EQ(Markdown::decodeLists(Markdown::encodeLists(named)), (QList<EventuallyList>{{"work stuff", {}}}));
}

// A long lists file reads its lists on a few threads: each list must still get its own
// things, in order, and each section its own kept lines, as a short file does.
TEST(PlanFiles, ALongListsFileReadsAsItsListsDoOneByOne)
{
    QString text = QStringLiteral("# eventually\n\nfree text at the top\n");
    const QStringList names{"one", "two", "three", "four", "five", "six", "seven"};
    for (const QString& name : names) {
        text += QStringLiteral("\n## %1\n").arg(name);
        for (int i = 0; i < 600; ++i) {
            text += QStringLiteral("- [ ] %1 %2 {green}\n    - [x] step of %1 %2\n").arg(name).arg(i);
            // i % 97 == 0 holds for i = 0, 97, …, 582, so each list gets seven free lines among
            // its things.
            if (i % 97 == 0)
                text += QStringLiteral("* kept in %1 after %2\n").arg(name).arg(i);
        }
    }
    PlanLayout layout;
    const QList<EventuallyList> lists = Markdown::decodeLists(text, &layout);
    // Seven lists are written, but only the cap's worth is read.
    ASSERT_EQ(lists.size(), Planner::listCap);
    for (qsizetype l = 0; l < lists.size(); ++l) {
        SCOPED_TRACE(names[l].toStdString());
        EXPECT_EQ(lists[l].name, names[l]);
        ASSERT_EQ(lists[l].things.size(), 600);
        EXPECT_EQ(lists[l].things[599].title, names[l] + QStringLiteral(" 599"));
        EXPECT_EQ(lists[l].things[42].steps.first().title, QStringLiteral("step of %1 42").arg(names[l]));
        // Alone in a file of its own, the list reads the same.
        const qsizetype from = text.indexOf(QStringLiteral("## ") + names[l]);
        // The last list read still has a next name, "seven"; only a list with no next name would
        // run to the end.
        const qsizetype to = l + 1 < names.size() ? text.indexOf(QStringLiteral("## ") + names[l + 1]) : text.size();
        const QList<EventuallyList> alone = Markdown::decodeLists(QStringView(text).sliced(from, to - from));
        ASSERT_EQ(alone.size(), 1);
        EXPECT_EQ(withoutIds(alone.first().things), withoutIds(lists[l].things));
    }
    // Written back as it was read, every kept line stands where it stood.
    EXPECT_EQ(Markdown::encodeLists(lists, &layout), text);
}

// A long list is read in pieces on threads, each cut before a line that starts a thing
// of its own: lines that join the thing before them across free text, a blank line or
// a line that is no thing must still join it, whichever piece they fall in.
TEST(PlanFiles, ALongListReadInPiecesReadsAsWhole)
{
    QStringList lines;
    for (int i = 0; i < 200; ++i) {
        // Each group holds a thing with a step, free text, an indented step, a "- [ ] {zz}" line
        // that is no thing, a note, a second thing, a blank line and another note. That makes two
        // things per group, 400 in all.
        lines += {QStringLiteral("- [ ] thing %1 {green}").arg(i), QStringLiteral("    - [x] step of %1").arg(i),
                  QStringLiteral("* free text after %1").arg(i), QStringLiteral("    - [ ] a step after the free text"),
                  QStringLiteral("- [ ] {zz}"), QStringLiteral("    > a note after a line that is no thing"),
                  QStringLiteral("- [ ] second %1 {red} {lavender}").arg(i), QString(),
                  QStringLiteral("    > a note after a blank line")};
    }
    const QString text = QStringLiteral("# eventually\n\n## long\n") + lines.join(u'\n') + u'\n';
    PlanLayout layout;
    const QList<EventuallyList> lists = Markdown::decodeLists(text, &layout);
    ASSERT_EQ(lists.size(), 1);
    // Reading all the lines as one piece is the reference the pieced read must match.
    const QList<Thing> whole = Markdown::decodeThings(lines);
    ASSERT_EQ(whole.size(), 400);
    EXPECT_EQ(withoutIds(lists.first().things), withoutIds(whole));
    // whole[398] is the first thing of the last group: its own step plus the step after the free
    // text, and the note after the line that is no thing.
    EXPECT_EQ(whole[398].steps.size(), 2);
    EXPECT_EQ(whole[398].note, QStringLiteral("a note after a line that is no thing"));
    // Written back, each line the reader left still follows the thing it followed.
    const QStringList written = Markdown::encodeLists(lists, &layout).split(u'\n');
    // The line that is no thing is kept as text, once for each group.
    EXPECT_EQ(written.count(QStringLiteral("- [ ] {zz}")), 200);
    for (int i = 0; i < 200; ++i) {
        // Each free line must still lie between its group's first thing and its second thing.
        const qsizetype kept = written.indexOf(QStringLiteral("* free text after %1").arg(i));
        ASSERT_GT(kept, written.indexOf(QStringLiteral("- [ ] thing %1 {green}").arg(i))) << i;
        ASSERT_LT(kept, written.indexOf(QStringLiteral("- [ ] second %1 {red} {lavender}").arg(i))) << i;
    }
}

// In a month file, things count under any heading and before the first one; empty text gives no
// things.
TEST(PlanFiles, ReadsMonthThingsUnderAnyHeading)
{
    const QList<Thing> things = Markdown::decodeMonth(u"# 2024-05, roughly\n\n- [ ] a\n## a heading\n- [x] b\n    - [ ] step\n");
    EXPECT_EQ(titles(things), (QStringList{"a", "b"}));
    EXPECT_EQ(things[1].steps.size(), 1);
    EXPECT_TRUE(Markdown::decodeMonth(u"").isEmpty());
}

// A rule line is "- " at column 0, a title, then kind, since and id tags in any order, with an
// optional mark. A line that lacks any of the three, has no title, or is indented or unspaced
// gives no rule.
TEST(PlanFiles, ReadsRepeatLinesThatNameEverything)
{
    struct Case { const char* line; std::optional<RepeatRule> rule; };
    // The rule the first case expects: id 4f0c2a, title "water", weekly, starting on the week5
    // Monday, with no mark.
    const RepeatRule weekly{"4f0c2a", "water", RepeatKind::Weekly, week5, std::nullopt};
    const Case cases[] = {
        {"- water {weekly} {since:2024-01-29} {id:4f0c2a}", weekly},
        {"- water {id:4f0c2a} {since:2024-01-29} {weekly}", weekly},
        // A brace group that names nothing is the user's text, kept in the title.
        {"- water {weekly} {since:2024-01-29} {id:4f0c2a} {red} {unknown}", RepeatRule{"4f0c2a", "water {unknown}", RepeatKind::Weekly, week5, Mark::Red}},
        {"- {plants} {weekly} {since:2024-01-29} {id:4f0c2a}", RepeatRule{"4f0c2a", "{plants}", RepeatKind::Weekly, week5, std::nullopt}},
        // Of two tags of one kind the one nearer the title wins, an invalid date included.
        {"- water {daily} {since:2024-01-29} {id:4f0c2a} {weekly}", RepeatRule{"4f0c2a", "water", RepeatKind::Daily, week5, std::nullopt}},
        {"- water {weekly} {since:2024-02-30} {since:2024-01-29} {id:4f0c2a}", std::nullopt},
        {"- water {weekly} {since:2024-02-30} {id:4f0c2a}", std::nullopt},
        {"- water {weekly} {id:4f0c2a}", std::nullopt},
        {"- water {since:2024-01-29} {id:4f0c2a}", std::nullopt},
        {"- water {weekly} {since:2024-01-29}", std::nullopt},
        {" - water {weekly} {since:2024-01-29} {id:4f0c2a}", std::nullopt},
        {"- {weekly} {since:2024-01-29} {id:4f0c2a}", std::nullopt},
        {"-water {weekly} {since:2024-01-29} {id:4f0c2a}", std::nullopt},
        {"- water", std::nullopt},
    };
    for (const auto& c : cases) {
        const QList<RepeatRule> rules = Markdown::decodeRepeats(QString::fromUtf8(c.line));
        // Each case is a one-line file, so only the first rule read is compared.
        EXPECT_EQ(rules.isEmpty() ? std::nullopt : std::optional(rules.first()), c.rule) << c.line;
    }
}

TEST(PlanFiles, RuleTitlesAndIdsSurviveARoundTrip)
{
    QList<RepeatRule> rules;
    int n = 0;
    // The titles hold brace groups, tag-like text, an empty title and a line break; each rule also
    // gets a lavender mark.
    for (const char* title : {"water the plants", "call {mum}", "x {daily}", "{weekly}", "{}", "", "ends {}", "two\nlines"}) {
        rules.append(RepeatRule{QStringLiteral("r%1").arg(n++), QString::fromUtf8(title), RepeatKind::Monthly, week5, Mark::Lavender});
    }
    // An id with a brace group in it must survive as well.
    rules.append(RepeatRule{"odd id {x}", "odd id", RepeatKind::Weekdays, week5, std::nullopt});
    QList<RepeatRule> expected = rules;
    // A line break in a title is written as a space, as for list names.
    expected[7].title = "two lines";
    EXPECT_EQ(Markdown::decodeRepeats(Markdown::encodeRepeats(rules)), expected);
    // The written order is title, kind, since, id, then mark.
    EXPECT_TRUE(Markdown::encodeRepeats(rules).contains("- water the plants {monthly} {since:2024-01-29} {id:r0} {lavender}\n"));
}

// Only "##" followed by blanks starts a section. "# one" and "##two" stay lines of the untitled
// top section. Names are trimmed, and the final newline leaves an empty last line.
TEST(PlanFiles, SplitsSectionsAtDoubleHashesOnly)
{
    const QList<MarkdownSection> sections = Markdown::sections(u"top\n# one\n##two\n##   spaced \t\nin\n\n## \nlast\n");
    const QList<MarkdownSection> expected{
        {"", {"top", "# one", "##two"}},
        {"spaced", {"in", ""}},
        {"", {"last", ""}},
    };
    EXPECT_EQ(sections, expected);
}

TEST(PlanFiles, KeepsTagsThatNameAFieldTwice)
{
    // Written by hand: a second mark, a second move count, a second link. The first of
    // each field counts; the others stay on the line, after the thing's own tags, in
    // every file and wherever the thing moves inside it.
    const QString file = "# 2024 week 5\n\n## mon 2024-01-29\n- [ ] call {green} {red}\n- [ ] post {zz} {z3} {from:a} {from:b}\n"
                         "\n## tue 2024-01-30\n\n## wed 2024-01-31\n- [ ] other\n\n## thu 2024-02-01\n\n## fri 2024-02-02\n"
                         "\n## sat 2024-02-03\n\n## sun 2024-02-04\n";
    PlanLayout layout;
    // This overload returns the week as content instead of writing into a Planner.
    WeekContent week = Markdown::decodeWeek(file, week5, &layout);
    ASSERT_EQ(week.days[0].size(), 2);
    EXPECT_EQ(week.days[0][0].mark, Mark::Green);
    EXPECT_EQ(week.days[0][1].zs, 2);
    EXPECT_EQ(week.days[0][1].link, "a");

    // Tick Wednesday's thing, move Monday's first thing to Thursday, and re-mark the thing left on
    // Monday.
    week.days[2].first().done = true;
    week.days[3].append(week.days[0].takeFirst());
    week.days[0].first().mark = Mark::Lavender;
    const QString written = Markdown::encodeWeek(week5, week, &layout);
    // The thing's own tags come first: {zz} for two moves, the new mark, the first link. The
    // repeated tags follow in their read order.
    EXPECT_TRUE(written.contains("## mon 2024-01-29\n- [ ] post {zz} {lavender} {from:a} {z3} {from:b}\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("## wed 2024-01-31\n- [x] other\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("## thu 2024-02-01\n- [ ] call {green} {red}\n")) << written.toStdString();
    // Writing again with the same layout changes nothing.
    EXPECT_EQ(Markdown::encodeWeek(week5, week, &layout), written);
    const WeekContent back = Markdown::decodeWeek(written, week5);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(withoutIds(back.days[i]), withoutIds(week.days[i])) << i;

    PlanLayout month;
    QList<Thing> things = Markdown::decodeMonth(u"# 2024-05, roughly\n\n- [ ] a {red} {green}\n- [ ] b\n", &month);
    // Dropping b drops its line, while a keeps its repeated tags.
    things.removeLast();
    EXPECT_EQ(Markdown::encodeMonth(may, things, &month), "# 2024-05, roughly\n\n- [ ] a {red} {green}\n");
    PlanLayout lists;
    QList<EventuallyList> read = Markdown::decodeLists(u"# eventually\n\n## eventually\n- [ ] a {z} {z9}\n", &lists);
    // A thing added after reading is written with no extra tags.
    read.first().things.append(thing("b"));
    EXPECT_EQ(Markdown::encodeLists(read, &lists), "# eventually\n\n## eventually\n- [ ] a {z} {z9}\n- [ ] b\n");
}

TEST(PlanFiles, ARemovedListLeavesItsLinesAfterTheListBeforeAndTheListsPastTheSixthAsText)
{
    const QString file = "# eventually\n\n## one\n- [ ] a\nabout a\n\n## two\nfree text\n- [ ] b\nafter b\n- [ ] c\n"
                         "\n## three\n\n## four\n\n## five\n\n## six\n\n## seven\n- [ ] hidden\n";
    PlanLayout layout;
    QList<EventuallyList> lists = Markdown::decodeLists(file, &layout);
    ASSERT_EQ(lists.size(), 6);
    // Drop list two: its free lines join the end of list one, and the seventh list gets a marker
    // line and stays text.
    lists.removeAt(1);
    const QString written = Markdown::encodeLists(lists, &layout);
    EXPECT_EQ(written, "# eventually\n\n## one\n- [ ] a\nabout a\nfree text\nafter b\n\n## three\n\n## four\n\n"
                       "## five\n\n## six\n\n## seven\n<!-- kept as text: lists past the sixth -->\n- [ ] hidden\n");
    EXPECT_EQ(Markdown::encodeLists(lists, &layout), written);
    const QList<EventuallyList> back = Markdown::decodeLists(written);
    // The seventh list is now text, so five lists read back.
    EXPECT_EQ(back.size(), 5);
    EXPECT_EQ(withoutIds(back.first().things), withoutIds(lists.first().things));

    // With room again, a new list is written before the kept text and read as a list.
    PlanLayout again;
    // A fresh layout from the written file, with one list added to make six.
    QList<EventuallyList> more = Markdown::decodeLists(written, &again);
    more.append(EventuallyList{"added", {}});
    const QString grown = Markdown::encodeLists(more, &again);
    // The added list goes before the kept text, and the marker line is gone.
    EXPECT_TRUE(grown.endsWith("## six\n\n## added\n\n## seven\n- [ ] hidden\n")) << grown.toStdString();
    EXPECT_EQ(Markdown::decodeLists(grown).size(), 6);

    // A line that the thing before would take for its note opens the list instead.
    PlanLayout quoted;
    // Here the removed list opens with a quoted line that, placed after "a", would read as a's
    // note.
    QList<EventuallyList> two = Markdown::decodeLists(u"# eventually\n\n## one\n- [ ] a\n\n## two\n    > quoted\n- [ ] b\n", &quoted);
    two.removeLast();
    // The quoted line goes to the head of list one, before its first thing.
    EXPECT_EQ(Markdown::encodeLists(two, &quoted), "# eventually\n\n## one\n    > quoted\n- [ ] a\n\n");
}

TEST(PlanFiles, AHeadingOfBlanksAndLineBreaksNamesNoList)
{
    PlanLayout layout;
    // \v is a line break to QString but not to the line splitter, so the heading holds only blanks
    // and line breaks.
    const QString file = QStringLiteral("# eventually\n\n## \v \v\n- [ ] a\n\n## real\n- [ ] b\n");
    QList<EventuallyList> lists = Markdown::decodeLists(file, &layout);
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.first().name, "real");
    // The unnamed section and its thing are kept as text, so the file is written back unchanged.
    EXPECT_EQ(Markdown::encodeLists(lists, &layout), file);
}

// A writer given the lines it rendered before writes what a fresh one writes, edit
// after edit, whichever field the edit changed; and it keeps the lines of the file's
// own things only.
TEST(PlanFiles, LinesRenderedBeforeWriteWhatRenderingAfreshWrites)
{
    Planner plan = examplePlan();
    // Two things without an id share one key; the lines must still be each one's own.
    plan.days[day("2024-02-02")] = {thing("no id"), thing("no id either", [](Thing& t) { t.done = true; })};
    // Every other thing gets its own id, so each has a cache key of its own.
    const auto giveIds = [](QList<Thing>& things) {
        for (Thing& t : things)
            t.id = QUuid::createUuid();
    };
    giveIds(plan.days[week5]);
    giveIds(plan.days[day("2024-01-31")]);
    giveIds(plan.lists[0].things);
    giveIds(plan.months[may]);

    // Each edit changes one field, so a cached line that misses any field shows up as a mismatch.
    const QList<std::pair<const char*, std::function<void(Thing&)>>> edits = {
        {"title", [](Thing& t) { t.title += " again"; }},
        {"done", [](Thing& t) { t.done = !t.done; }},
        {"moves", [](Thing& t) { t.zs += 1; }},
        {"mark", [](Thing& t) { t.mark = Mark::Lavender; }},
        {"repeat", [](Thing& t) { t.repeatID = QStringLiteral("9a9a9a"); }},
        {"link", [](Thing& t) { t.link = QStringLiteral("https://example.com/{odd}"); }},
        {"reminder", [](Thing& t) { t.remind = TimeOfDay{7, 45}; }},
        {"note id", [](Thing& t) { t.noteID = QStringLiteral("note-1"); }},
        {"sync id", [](Thing& t) { t.syncID = SyncID(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")); }},
        {"step added", [](Thing& t) { t.steps.append(Step{"post it", false}); }},
        {"step ticked", [](Thing& t) { t.steps.first().done = !t.steps.first().done; }},
        {"note", [](Thing& t) { t.note = "first line\nsecond line"; }},
        {"note gone", [](Thing& t) { t.note.clear(); }},
    };
    ThingLines week;
    ThingLines month;
    ThingLines lists;
    // Each file is written once with the cache and once without; the two must match.
    const auto writeAll = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(Markdown::encodeWeek(week5, Markdown::weekOf(week5, plan), nullptr, &week),
                  Markdown::encodeWeek(week5, plan));
        EXPECT_EQ(Markdown::encodeMonth(may, plan.months[may], nullptr, &month),
                  Markdown::encodeMonth(may, plan.months[may]));
        EXPECT_EQ(Markdown::encodeLists(plan.lists, nullptr, &lists), Markdown::encodeLists(plan.lists));
    };
    writeAll("nothing");
    for (const auto& [field, edit] : edits) {
        // Things with ids are edited through update; the two on 2024-02-02 have no id to find them
        // by, so they are edited in place.
        plan.update(plan.days[week5][1].id, edit);
        plan.update(plan.months[may][0].id, edit);
        plan.update(plan.lists[0].things[0].id, edit);
        for (Thing& t : plan.days[day("2024-02-02")])
            edit(t);
        writeAll(field);
    }

    // A thing that left the file leaves its lines behind.
    plan.days[day("2024-02-05")].append(plan.days[week5].takeLast());
    writeAll("a thing moved to the next week");
    plan.lists[0].things.clear();
    writeAll("a list emptied");
    EXPECT_EQ(week.size(), 3);  // two things with ids and one key for those without
    // An emptied list leaves nothing in its cache.
    EXPECT_EQ(lists.size(), 0);

    // The tags a line named twice go after the lines each time, never into them.
    PlanLayout layout;
    QList<Thing> things = Markdown::decodeMonth(u"# 2024-05, roughly\n\n- [ ] a {red} {green}\n- [ ] b\n", &layout);
    // With both a layout and a cache, the repeated tags follow the cached line and are not stored
    // in it, so a second write gives the same text.
    const QString first = Markdown::encodeMonth(may, things, &layout, &month);
    EXPECT_EQ(first, "# 2024-05, roughly\n\n- [ ] a {red} {green}\n- [ ] b\n");
    EXPECT_EQ(Markdown::encodeMonth(may, things, &layout, &month), first);
}
