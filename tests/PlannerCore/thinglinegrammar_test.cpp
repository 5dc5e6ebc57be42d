/*
 * Tests the one-line Markdown form of a Thing. Markdown::encode writes a checkbox line with
 * trailing brace tags, then indented step lines and "> " note lines, and Markdown::decodeThings
 * reads such lines back. Markdown::splitTags and Markdown::tagValue are tested on their own as the
 * pieces of that reading. The cases check the worked example, tolerant reading of hand-written
 * lines, tag order and count forms, percent form for values that could not stand in a tag, and the
 * "{}" guard kept on titles that would otherwise be misread. They also check that one rewrite
 * brings a title to a form that rewrites to itself.
 */
#include "markdown.h"

#include "support/markdowntesting.h"
#include "support/plannertesting.h"
#include "textutil.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Takes the thing by value, so an expected thing can be built in one expression from plain(...)
// plus a change.
Thing with(Thing t, const std::function<void(Thing&)>& change)
{
    change(t);
    return t;
}

// decodeThings gives every thing a fresh, non-null id, so ids are cleared here before comparing
// with things built by plain(), whose id is null.
QList<Thing> read(const QStringList& lines)
{
    return withoutIds(Markdown::decodeThings(lines));
}

// A thing that survives comes back as a one-element list equal to it; any extra or lost line shows
// as a different count.
QList<Thing> roundTrip(const Thing& thing)
{
    return read(Markdown::encode(thing));
}

// Lower case here; the note-id test also checks that an upper-case copy is kept exactly as
// written.
const QString noteUuid = QStringLiteral("0b5e3f0e-6c4d-4b8a-9e1f-2a3b4c5d6e7f");
const QString syncUuid = QStringLiteral("8F14E45F-CEEA-467F-A0E6-2B2F3C4D5E6F");

} // namespace

// Tag order on the line is count, mark, then time; steps and note follow, indented by four spaces.
TEST(ThingLineGrammar, WritesAndReadsTheWorkedExample)
{
    // A count of 2 is written as "{zz}": counts 1 to 3 repeat the z, and 4 and above write z and
    // the number.
    const Thing dentist = with(plain("book the dentist"), [](Thing& t) {
        t.zs = 2;
        t.mark = Mark::Green;
        // Written zero-padded as "{at:09:30}".
        t.remind = TimeOfDay{9, 30};
        t.steps = {{"find the number", true}, {"call before noon", false}};
        // Each note line gets its own "    > " line; the line break itself is not written.
        t.note = "ask about Friday\nbring the card";
    });
    const QStringList lines{
        "- [ ] book the dentist {zz} {green} {at:09:30}",
        "    - [x] find the number",
        "    - [ ] call before noon",
        "    > ask about Friday",
        "    > bring the card",
    };
    EXPECT_EQ(Markdown::encode(dentist), lines);
    EXPECT_EQ(read(lines), QList<Thing>{dentist});

    // Reading the same lines twice makes two things with different, non-null ids, which is why the
    // helpers drop ids before comparing.
    const QList<Thing> twice = Markdown::decodeThings(lines + lines);
    ASSERT_EQ(twice.size(), 2);
    EXPECT_NE(twice[0].id, twice[1].id);
    EXPECT_FALSE(twice[0].id.isNull());
}

TEST(ThingLineGrammar, ReadsThingLinesTolerantly)
{
    struct Case { QStringList lines; QList<Thing> things; };
    // Only a line starting "- " counts, with or without a box, and "[X]" reads as done. A tag
    // needs a blank before it, so "glued{red}" stays in the title. A line holding nothing but tags
    // gives no thing. Counts accept z repeated, a number, or "+n": {z0} is no count, and too large
    // a number is capped at 1,000,000. Times may be unpadded, but 24:00 is not a time. Empty
    // {every:} and {from:} give empty strings, not absent fields. Other line breaks become a space
    // in titles and steps and a line break in notes; trailing ones and control characters go.
    const Case cases[] = {
        {{"- [X] shouted", "- [x] quiet", "- plain bullet"}, {plain("shouted", true), plain("quiet", true), plain("plain bullet")}},
        {{"* star", "-glued", "1. numbered", "> quoted", "# heading", "[ ] no dash"}, {}},
        // A checkbox with nothing after it holds no thing, and no step under a thing.
        {{"- [ ]", "- [x]", "\t- [X]  ", "- [ ] a", "    - [ ]", "    - [x]"}, {plain("a")}},
        {{"- [ ] title {red} {z5} {sync:ABC}"}, {with(plain("title"), [](Thing& t) { t.mark = Mark::Red; t.zs = 5; t.syncID = QStringLiteral("ABC"); })}},
        {{"- [ ] glued{red}"}, {plain("glued{red}")}},
        {{"- [ ] {red}", "- [ ]  {sync:ABC} "}, {}},
        {{"  \t- [ ] surrounded by blanks \t "}, {plain("surrounded by blanks")}},
        // Of two tags of one kind, the one nearer the title wins.
        {{"- [ ] two marks {red} {green}"}, {with(plain("two marks"), [](Thing& t) { t.mark = Mark::Red; })}},
        {{"- [ ] a {zzz}", "- [ ] b {z0}", "- [ ] c {zq}", "- [ ] d {z12}", "- [ ] e {z+4}"},
         {with(plain("a"), [](Thing& t) { t.zs = 3; }), plain("b"), plain("c {zq}"),
          with(plain("d"), [](Thing& t) { t.zs = 12; }), with(plain("e"), [](Thing& t) { t.zs = 4; })}},
        // A count that one more move would overflow is capped; a negative one is no
        // count, so it stays the user's text.
        {{"- [ ] f {z2147483647}", "- [ ] g {z-3}", "- [ ] {z-5}"},
         {with(plain("f"), [](Thing& t) { t.zs = 1'000'000; }), plain("g {z-3}"), plain("{z-5}")}},
        {{"- [ ] h {at:7:5}", "- [ ] i {at:24:00}", "- [ ] j {at:noon}"},
         {with(plain("h"), [](Thing& t) { t.remind = TimeOfDay{7, 5}; }), plain("i {at:24:00}"), plain("j {at:noon}")}},
        {{"- [ ] k {unknown} {every:} {from:}"},
         {with(plain("k {unknown}"), [](Thing& t) { t.repeatID = ""; t.link = ""; })}},
        // Brace groups that are no tags are the user's own text and stay in the title,
        // in their place, around the tags that are read.
        {{"- [ ] call {mum}"}, {plain("call {mum}")}},
        {{"- [ ] call {mum} {red} {after} {z}"},
         {with(plain("call {mum} {after}"), [](Thing& t) { t.mark = Mark::Red; t.zs = 1; })}},
        {{"- [ ] {mum}", "- [ ] {red}"}, {plain("{mum}")}},
        // A line break of another kind inside a line reads as the writer would write it.
        {{"- [ ] a\vb\u2028", "    - [ ] s\u2029t\v", "    > n\vm"},
         {with(plain("a b"), [](Thing& t) { t.steps = {{"s t", false}}; t.note = "n\nm"; })}},
        // So does a control character, which the writer never writes.
        {{QStringLiteral("- [ ] nul\0here\x1b {red}"), QStringLiteral("    - [ ] st\x07""ep\u009c")},
         {with(plain("nulhere"), [](Thing& t) { t.mark = Mark::Red; t.steps = {{"step", false}}; })}},
    };
    // The failure message joins the case's lines with " | " so the failing input shows on one
    // line.
    for (const auto& c : cases)
        EXPECT_EQ(read(c.lines), c.things) << c.lines.join(" | ").toStdString();
}

TEST(ThingLineGrammar, ReadsStepsAndNotesUnderTheLastThing)
{
    struct Case { QStringList lines; QList<Thing> things; };
    // A step needs four spaces or a tab; two spaces make a new thing. A step without a box is
    // open, and blanks beyond the one after the box are kept. A first line indented like a step is
    // still a thing, since there is nothing to hang it on. Other indented lines are skipped. The
    // "> " needs no space and its padding is trimmed. Blank lines and steps do not end a note, and
    // only leading empty note lines are dropped.
    const Case cases[] = {
        {{"- [ ] a", "\t- [x] tabbed step", "    - step not done", "    - [ ]   leading blanks kept"},
         {with(plain("a"), [](Thing& t) { t.steps = {{"tabbed step", true}, {"step not done", false}, {"  leading blanks kept", false}}; })}},
        {{"- [ ] a", "  - [ ] two spaces make a thing"}, {plain("a"), plain("two spaces make a thing")}},
        {{"- [ ] a", "    neither step nor note", "    * star"}, {plain("a")}},
        {{"    - [ ] indented first", "    - [ ] its step"},
         {with(plain("indented first"), [](Thing& t) { t.steps = {{"its step", false}}; })}},
        {{"- [ ] a", "    >no space", "    >   padded   "}, {with(plain("a"), [](Thing& t) { t.note = "no space\npadded"; })}},
        // A leading empty note line adds nothing; later ones are kept.
        {{"- [ ] a", "    > ", "    > x", "    > ", "    > y"}, {with(plain("a"), [](Thing& t) { t.note = "x\n\ny"; })}},
        {{"- [ ] a", "    > note of a", "- [ ] b", "    - [x] step of b"},
         {with(plain("a"), [](Thing& t) { t.note = "note of a"; }), with(plain("b"), [](Thing& t) { t.steps = {{"step of b", true}}; })}},
        {{"- [ ] a", "", "    > after a blank line"}, {with(plain("a"), [](Thing& t) { t.note = "after a blank line"; })}},
        // Note lines between steps, and after a blank line, all make the one note.
        {{"- [ ] a", "    > one", "    - [ ] s", "    > two", "", "    > three"},
         {with(plain("a"), [](Thing& t) { t.steps = {{"s", false}}; t.note = "one\ntwo\nthree"; })}},
        {{"- [ ] a", "    >", "", "    > x"}, {with(plain("a"), [](Thing& t) { t.note = "x"; })}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.lines), c.things) << c.lines.join(" | ").toStdString();
}

TEST(ThingLineGrammar, KeepsOnlyNoteIdsThatAreUuidsAndTheRestAsText)
{
    // Only text that parses as a UUID fills noteID, in either case, kept as written. Paths, empty
    // values, percent form and other text stay in the title at their place, as the "e" line shows
    // with a non-UUID tag after a good one.
    const QStringList lines{
        "- [ ] a {note:" + noteUuid + "}",
        "- [ ] b {note:../../x}",
        "- [ ] c {note:}",
        "- [ ] d {note%:..%2F..%2Fx}",
        "- [ ] e {note:" + noteUuid.toUpper() + "} {note:not-a-uuid}",
    };
    const QList<Thing> things = read(lines);
    ASSERT_EQ(things.size(), 5);
    EXPECT_EQ(things[0].noteID, noteUuid);
    EXPECT_EQ(things[1].noteID, std::nullopt);
    EXPECT_EQ(things[2].noteID, std::nullopt);
    EXPECT_EQ(things[3].noteID, std::nullopt);
    EXPECT_EQ(things[4].noteID, noteUuid.toUpper());
    // What names no note file is the user's own text ("{note:shopping}"), not a field.
    EXPECT_EQ(titles(things), (QStringList{"a", "b {note:../../x}", "c {note:}", "d {note%:..%2F..%2Fx}", "e {note:not-a-uuid}"}));
    // "{note:shopping}" stays the user's text and is written back unchanged, so a second read
    // gives the same thing.
    const QList<Thing> shopping = read({"- [ ] buy eggs {note:shopping}"});
    ASSERT_EQ(shopping.size(), 1);
    EXPECT_EQ(shopping[0].title, "buy eggs {note:shopping}");
    EXPECT_EQ(read(Markdown::encode(shopping[0])), shopping);
}

TEST(ThingLineGrammar, WritesTagsInTheirOrderAndOnlyWhenSet)
{
    // Every optional field is set here, so the expected line shows the full order: count, mark,
    // every, from, at, note, sync.
    const Thing everything = with(plain("all", true), [](Thing& t) {
        t.zs = 4;
        t.mark = Mark::Lavender;
        t.repeatID = "4f0c2a";
        t.link = "https://example.com/x?a=1";
        t.remind = TimeOfDay{7, 5};
        t.noteID = noteUuid;
        t.syncID = syncUuid;
    });
    EXPECT_EQ(Markdown::encode(everything),
              QStringList{"- [x] all {z4} {lavender} {every:4f0c2a} {from:https://example.com/x?a=1} {at:07:05} {note:"
                          + noteUuid + "} {sync:" + syncUuid + "}"});
    // A thing with nothing set gets no tags at all.
    EXPECT_EQ(Markdown::encode(plain("bare")), QStringList{"- [ ] bare"});
    // An empty line inside a note is still written, as "    > " with its trailing blank, so the
    // blank line survives a read.
    EXPECT_EQ(Markdown::encode(with(plain("n"), [](Thing& t) { t.note = "a\n\nb"; })),
              (QStringList{"- [ ] n", "    > a", "    > ", "    > b"}));

    struct Count { int zs; const char* tag; };
    // Traces the count forms: 0 gives no tag, 1 gives "{z}", 3 gives "{zzz}", 4 gives "{z4}" and
    // 120 gives "{z120}". Each must read back to the same count.
    for (const Count c : {Count{0, ""}, Count{1, " {z}"}, Count{2, " {zz}"}, Count{3, " {zzz}"}, Count{4, " {z4}"}, Count{120, " {z120}"}}) {
        const Thing t = with(plain("t"), [&](Thing& t) { t.zs = c.zs; });
        EXPECT_EQ(Markdown::encode(t), QStringList{QStringLiteral("- [ ] t") + c.tag}) << c.zs;
        EXPECT_EQ(roundTrip(t), QList<Thing>{t});
    }
}

// A sync id is written back as it was read, in whatever case its letters had: the
// store's row and the sibling apps know it by that text.
TEST(ThingLineGrammar, SyncIDsAreWrittenBackAsRead)
{
    // Lower, upper and mixed case, a percent-form value holding braces, an empty value and a
    // percent-form "}" must each come back as the identical line. That means the writer also picks
    // the same plain or percent form.
    for (const char* line : {"- [ ] a {sync:3f2a9c4e-1b7d-4e0a-9c3f-5d6e7f8a9b0c}",
                             "- [ ] a {sync:3F2A9C4E-1B7D-4E0A-9C3F-5D6E7F8A9B0C}",
                             "- [ ] a {sync:3f2a9c4e-1B7D-4e0a-9c3f-5d6e7f8a9b0c}",
                             "- [ ] a {sync%:%7B3f2a9c4e-1b7d-4e0a-9c3f-5d6e7f8a9b0c%7D}",
                             "- [ ] a {sync:}", "- [ ] a {sync%:a%7Db}"}) {
        const QList<Thing> things = read({line});
        ASSERT_EQ(things.size(), 1) << line;
        // Even "{sync:}" sets the field, to an empty string, unlike "{note:}" which sets nothing.
        ASSERT_TRUE(things[0].syncID) << line;
        EXPECT_EQ(Markdown::encode(things[0]), QStringList{line});
    }
}

TEST(ThingLineGrammar, EveryFieldSurvivesARoundTrip)
{
    const Thing full = with(plain("full thing", true), [](Thing& t) {
        t.zs = 7;
        t.mark = Mark::Red;
        // Steps holding braces, a box or a quote mark must stay steps with that text, not turn
        // into tags, things or note lines.
        t.steps = {{"first", true}, {"a {b}", false}, {"ends {}", true}, {"[ ] box", false}, {"> not a note", false}};
        // The note holds an empty line, a tab, double blanks and tag-like text, which must all
        // come back unchanged.
        t.note = "line one\n\nin\tside  it\nlast {red}";
        t.repeatID = "4f0c2a";
        t.link = "vodarazezaza://thing/1";
        t.remind = TimeOfDay{23, 59};
        t.noteID = noteUuid;
        t.syncID = syncUuid;
    });
    // Each tricky title is tried bare and with tags after it, since tags change where a trailing
    // brace group sits.
    QList<Thing> cases{full};
    // Titles the grammar would misread, and ordinary ones, with and without tags.
    for (const char* title : {"call {mum}", "x {sync:ABC}", "water the plants {daily}", "{red}", "{}", "", "x {}",
                              "x {} {}", "trailing guard  {}", "a {b c}", "glued{x}", "[ ] box", "- [x] inner", "> quote",
                              "100% {done}", "tab\tinside", "ünïcödé {ß}", "{a} {b} {c}", "}", "{", "x {", "a}b{c}"}) {
        cases.append(plain(QString::fromUtf8(title)));
        cases.append(with(plain(QString::fromUtf8(title)), [](Thing& t) { t.mark = Mark::Green; t.syncID = syncUuid; }));
    }
    // Links and other values that could not stand in a tag as they are.
    for (const char* link : {"", "plain", "with space", "%20 literal", "a%b", "x} {red}", "{", "}", "{}", "line\nbreak",
                             "cr\rhere", "tab\there", "nbsp\u00a0here", "%", "%%41", "from:x", "https://a.b/?q={x}&y=1 2",
                             "emoji 🗓 and é"}) {
        cases.append(with(plain("linked"), [&](Thing& t) { t.link = QString::fromUtf8(link); }));
        // repeatID and syncID are given the same values, so their tags face the same escaping as
        // the link.
        cases.append(with(plain("every"), [&](Thing& t) { t.repeatID = QString::fromUtf8(link); t.syncID = QString::fromUtf8(link); }));
    }
    for (const Thing& thing : cases)
        EXPECT_EQ(roundTrip(thing), QList<Thing>{thing}) << Markdown::encode(thing).join(" | ").toStdString();
}

TEST(ThingLineGrammar, OrdinaryTextIsWrittenAsItStands)
{
    struct Case { const char* title; const char* link; const char* line; };
    // A brace group that names no field is written as it stands. A title ending in a group that
    // would read as a tag, or in "{}", or with two blanks before a group, gets a trailing "{}"
    // guard. A link stays plain unless it has a blank or a brace, then it takes "from%:" with %20,
    // %25, %7B and %7D. A plain "%20" in a link is kept as it stands.
    const Case cases[] = {
        {"buy stamps", nullptr, "- [ ] buy stamps"},
        {"100% {done", nullptr, "- [ ] 100% {done"},
        {"a {b c}", nullptr, "- [ ] a {b c}"},
        {"glued{x}", nullptr, "- [ ] glued{x}"},
        {"buy stamps", "https://example.com/a%20b?c=d", "- [ ] buy stamps {from:https://example.com/a%20b?c=d}"},
        // A brace group that names no field reads back as it stands; only what would
        // be misread gets the guard.
        {"call {mum}", nullptr, "- [ ] call {mum}"},
        {"buy eggs {note:shopping}", nullptr, "- [ ] buy eggs {note:shopping}"},
        {"{z-5}", nullptr, "- [ ] {z-5}"},
        {"call  {mum}", nullptr, "- [ ] call  {mum} {}"},
        {"x {red}", nullptr, "- [ ] x {red} {}"},
        {"x {sync:ABC}", nullptr, "- [ ] x {sync:ABC} {}"},
        {"x {}", nullptr, "- [ ] x {} {}"},
        {"", nullptr, "- [ ] {}"},
        {"{}", nullptr, "- [ ] {} {}"},
        {"linked", "https://x.org/a b", "- [ ] linked {from%:https://x.org/a%20b}"},
        {"linked", "50% {off}", "- [ ] linked {from%:50%25%20%7Boff%7D}"},
    };
    for (const auto& c : cases) {
        Thing t = plain(QString::fromUtf8(c.title));
        if (c.link)
            t.link = QString::fromUtf8(c.link);
        EXPECT_EQ(Markdown::encode(t), QStringList{QString::fromUtf8(c.line)}) << c.title;
    }
}

TEST(ThingLineGrammar, KeepsEveryFieldOnItsLine)
{
    // Breaks of every kind, including CR LF, CR, U+2028, U+0085 and LF, plus a NUL, in title,
    // step, note and link.
    const Thing t = with(plain(QStringLiteral("one\r\ntwo\rthree\u2028four\u0085five\nsix\0")), [](Thing& t) {
        t.steps = {{QStringLiteral("step\nwith\u2029breaks\0"), false}};
        t.note = "a\rb\r\nc\u2028d\ne";
        t.link = "x\ny";
    });
    const QStringList lines = Markdown::encode(t);
    // No written line may hold a line break or a stray control character, or the file's line
    // structure would change.
    for (const QString& line : lines)
        EXPECT_FALSE(std::any_of(line.begin(), line.end(), [](QChar c) {
            return pemby::isLineBreak(c) || pemby::isStrayControl(c);
        })) << line.toStdString();
    const QList<Thing> back = read(lines);
    ASSERT_EQ(back.size(), 1);
    // Each break in a title becomes one space, with CR LF counted once, and the NUL is dropped.
    EXPECT_EQ(back[0].title, "one two three four five six");
    EXPECT_EQ(back[0].steps, (QList<Step>{{"step with breaks", false}}));
    // The note's breaks split it into "> " lines, so it reads back joined with plain line feeds.
    EXPECT_EQ(back[0].note, "a\nb\nc\nd\ne");
    // The link keeps its line break, carried in percent form.
    EXPECT_EQ(back[0].link, "x\ny");
}

TEST(ThingLineGrammar, SplitsTrailingTags)
{
    struct Case { const char* text; const char* title; QStringList tags; };
    // Tags come back nearest the end first, and the title is trimmed. Splitting stops at the first
    // group from the end that is glued, empty or holds a blank, or at any text after a group.
    const Case cases[] = {
        {"  title {a} {b}  ", "title", {"b", "a"}},
        {"title {a}   {b}", "title", {"b", "a"}},
        {"{a}", "", {"a"}},
        {"title {a b} {c}", "title {a b}", {"c"}},
        {"title{a} {c}", "title{a}", {"c"}},
        {"title {} {c}", "title {}", {"c"}},
        {"title {a} x", "title {a} x", {}},
        {"no braces", "no braces", {}},
        {"", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Markdown::splitTags(QString::fromUtf8(c.text)), (TitleAndTags{c.title, c.tags})) << c.text;
}

TEST(ThingLineGrammar, ReadsPercentFormValues)
{
    // "from%:" values are percent-decoded, while "from:" values are taken as they stand, "%20" and
    // all.
    EXPECT_EQ(Markdown::tagValue(u"from%:a%20b%7D", u"from"), "a b}");
    EXPECT_EQ(Markdown::tagValue(u"from:a%20b", u"from"), "a%20b");
    EXPECT_EQ(Markdown::tagValue(u"from%:%C3%A9", u"from"), "é");
    // Bytes that are not UTF-8 give no value, so the whole tag stays in the title.
    EXPECT_EQ(Markdown::tagValue(u"from%:%FF", u"from"), std::nullopt);  // not UTF-8
    // The name must match exactly up to the colon; a longer name that starts with it does not
    // count.
    EXPECT_EQ(Markdown::tagValue(u"fromage:x", u"from"), std::nullopt);
    EXPECT_EQ(Markdown::tagValue(u"sync:x", u"from"), std::nullopt);
    EXPECT_EQ(read({"- [ ] t {from%:%FF}"}), QList<Thing>{plain("t {from%:%FF}")});
}

TEST(ThingLineGrammar, HandWrittenBracesSurviveARewrite)
{
    for (const char* line : {"- [ ] call {mum} {red}", "- [ ] {zoom} call", "- [ ] {mum}", "- [ ] x {at:noon} {z5}",
                             "- [ ] read {chapter-3} {from:https://example.org}"}) {
        // Ids are dropped from both reads, since each decode makes new ones.
        const QList<Thing> first = Markdown::decodeThings({QString::fromUtf8(line)});
        ASSERT_EQ(first.size(), 1) << line;
        const QStringList written = Markdown::encode(first.first());
        EXPECT_EQ(withoutIds(Markdown::decodeThings(written)), withoutIds(first)) << line << " -> " << written.join(" | ").toStdString();
    }
}

TEST(ThingLineGrammar, ATitleReadsBackTheSameAfterOneRewrite)
{
    // Found by fuzzing: a guarded title with blanks before its guard.
    for (const char* line : {"- [ ] word  {}", "- [ ] call {sync:1}  {}", "- [ ] a {} {mum}", "- [ ] a  {} {red}"}) {
        const QList<Thing> first = Markdown::decodeThings({QString::fromUtf8(line)});
        ASSERT_EQ(first.size(), 1) << line;
        const QStringList once = Markdown::encode(first.first());
        const QList<Thing> back = Markdown::decodeThings(once);
        EXPECT_EQ(withoutIds(back), withoutIds(first)) << line << " -> " << once.join(" | ").toStdString();
        // Writing the re-read thing must give the same lines as the first rewrite.
        EXPECT_EQ(Markdown::encode(back.first()), once) << line;
    }
    // Blanks before a guard are not kept in the title.
    EXPECT_EQ(read({"- [ ] word  {}"}), QList<Thing>{plain("word")});
}
