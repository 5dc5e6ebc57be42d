// The clipboard part: copying the selection with its notes, and a paste that becomes things.
#include "addlink.h"
#include "appmodel.h"
#include "boardselection.h"
#include "modelharness.h"
#include "textutil.h"
#include "thingclipboard.h"
#include "thingnotes.h"

#include <QDir>
#include <QFile>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

// Dates around the harness's pinned today, Wednesday 4 March 2026; `today` is that day's place on
// the board.
const Day monday{2026, 3, 2};
const Day wednesday{2026, 3, 4};
const Day thursday{2026, 3, 5};
const Place today = Place::onDay(wednesday);

// Clipboard contents with a text format only, and no record format.
std::unique_ptr<QMimeData> plainText(const QString& text)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setText(text);
    return mime;
}

// A thing with only its title set, as a record to paste.
PembyThing titled(const QString& title)
{
    PembyThing thing;
    thing.title = title;
    return thing;
}

// Clipboard contents in the family's record format, written by PembyThings::copy.
std::unique_ptr<QMimeData> records(const QStringList& titles)
{
    QList<PembyThing> things;
    for (const QString& title : titles)
        things.append(titled(title));
    auto mime = std::make_unique<QMimeData>();
    PembyThings::copy(things, *mime);
    return mime;
}

} // namespace

TEST(ThingClipboard, CopyPutsTheSelectionOnTheClipboardInBoardOrder)
{
    ModelHarness h;
    AppModel& m = h.start();
    // Added in the opposite order to the board, so the copied text, which begins with Monday's
    // thing, shows board order rather than the order of adding or clicking.
    const QUuid late = *m.add("thursday's", Place::onDay(thursday));
    const QUuid early = *m.add("monday's", Place::onDay(monday));
    m.add("not selected", today);
    // Only the later thing gets a note, so only copied[1] may carry note text and rich text.
    m.thingNotes().saveNote(late, QByteArray("{\\rtf1 late}"), "late");

    // Nothing is selected yet, so the write count stays at zero.
    m.clipboard().copySelection();
    EXPECT_EQ(h.clipboard->writes, 0) << "nothing selected leaves the clipboard alone";

    // A plain click selects one thing; the second click with its first flag set adds to the
    // selection, giving both.
    m.selection().click(late, false, false);
    m.selection().click(early, true, false);
    m.clipboard().copySelection();
    const QMimeData* mime = h.clipboard->data.get();
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->text(), "monday's\nthursday's");
    EXPECT_TRUE(mime->hasFormat(PembyThings::mimeType));
    EXPECT_FALSE(mime->hasFormat(PembyThings::rtfMimeType)) << "rich text only for one thing";
    const auto copied = PembyThings::decode(mime->data(PembyThings::mimeType));
    ASSERT_TRUE(copied);
    ASSERT_EQ(copied->size(), 2);
    EXPECT_EQ((*copied)[0].title, "monday's");
    EXPECT_EQ((*copied)[0].rtf, std::nullopt);
    EXPECT_EQ((*copied)[1].note, "late");
    EXPECT_EQ((*copied)[1].rtf, QByteArray("{\\rtf1 late}"));
    // Reading the clipboard back gives the same records that were decoded.
    EXPECT_EQ(m.clipboard().clipboardThings(), *copied);

    // With a single thing selected, the rich-text format appears too. The count is 2 because the
    // empty copy wrote nothing.
    m.selection().select(late);
    m.clipboard().copySelection();
    EXPECT_EQ(h.clipboard->data->data(PembyThings::rtfMimeType), "{\\rtf1 late}");
    EXPECT_EQ(h.clipboard->writes, 2);
}

TEST(ThingClipboard, APasteWhileTypingBecomesThingsOnlyWhenItShould)
{
    // Which editor is open when the paste arrives.
    enum class Field { NewLine, Detail, None };
    struct Case {
        const char* name;
        Field field;
        std::function<std::unique_ptr<QMimeData>()> clipboard;
        // Passed unchanged as the paste's second argument.
        std::optional<bool> isRich;
        QStringList added;  // none: the field pastes as usual
    };
    // An empty clipboard: the fake returns no data.
    const auto nothing = [] { return std::unique_ptr<QMimeData>(); };
    const QList<Case> cases{
        {"one plain line is the field's", Field::NewLine, [] { return plainText("milk"); }, std::nullopt, {}},
        {"three plain lines make three things", Field::NewLine, [] { return plainText("milk\nbread\neggs"); },
         std::nullopt, {"milk", "bread", "eggs"}},
        {"one record of the family makes a thing", Field::NewLine, [] { return records({"milk"}); }, std::nullopt,
         {"milk"}},
        {"three records make three things", Field::NewLine, [] { return records({"a", "b", "c"}); }, std::nullopt,
         {"a", "b", "c"}},
        {"one record of a paste that is not rich is the field's", Field::NewLine, [] { return records({"milk"}); },
         false, {}},
        {"one plain line of a rich paste makes a thing", Field::NewLine, [] { return plainText("milk"); }, true,
         {"milk"}},
        {"a rich paste of nothing is the field's", Field::NewLine, nothing, true, {}},
        {"records with blank titles are the field's", Field::NewLine,
         [] {
             // A record whose title is only spaces, with blank text beside it: nothing usable, so
             // the field keeps the paste.
             auto mime = std::make_unique<QMimeData>();
             mime->setData(PembyThings::mimeType, R"([{"title":"  "}])");
             mime->setText(" ");
             return mime;
         },
         std::nullopt, {}},
        {"three records in an open detail join its thing's place", Field::Detail,
         [] { return records({"a", "b", "c"}); }, false, {"a", "b", "c"}},
        {"one plain line in an open detail is the field's", Field::Detail, [] { return plainText("milk"); },
         std::nullopt, {}},
        {"no field open: never", Field::None, [] { return records({"a", "b", "c"}); }, std::nullopt, {}},
    };
    // Each case gets a fresh harness, so no added things or open editors carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelHarness h;
        AppModel& m = h.start();
        // In the Detail case, pasted things go to this thing's day, Thursday, which is why `place`
        // switches.
        const QUuid open = *m.add("open", Place::onDay(thursday));
        const Place place = c.field == Field::Detail ? Place::onDay(thursday) : today;
        if (c.field == Field::NewLine)
            m.setEditing(Editing::newThing(today));
        else if (c.field == Field::Detail)
            m.setOpened(open);
        // The fake clipboard hands this to the model's reads.
        h.clipboard->data = c.clipboard();
        const QStringList before = titlesOn(m, place);

        // With no records given, the paste reads the clipboard; the test at 405 passes records
        // instead.
        const bool taken = m.clipboard().pasteAsThingsWhileTyping(std::nullopt, c.isRich);
        // The paste is taken exactly when the case expects titles to be added.
        EXPECT_EQ(taken, !c.added.isEmpty());
        EXPECT_EQ(titlesOn(m, place), before + c.added);
        // A taken paste closes the editor and the detail and selects only the last added thing.
        if (taken) {
            EXPECT_EQ(m.editing(), std::nullopt);
            EXPECT_EQ(m.opened(), std::nullopt);
            EXPECT_EQ(m.selection().ids(), QSet<QUuid>{idOf(m.planner(), c.added.last())});
        } else {
            EXPECT_EQ(m.editing().has_value(), c.field == Field::NewLine);
            EXPECT_EQ(m.opened().has_value(), c.field == Field::Detail);
        }
    }
}

TEST(ThingClipboard, RecordsGivenToAPasteNeedNoClipboard)
{
    ModelHarness h;
    AppModel& m = h.start();
    m.setEditing(Editing::newThing(Place::inList(0)));
    // A single given record with the second argument false is refused, as with one record on the
    // clipboard.
    EXPECT_FALSE(m.clipboard().pasteAsThingsWhileTyping(QList<PembyThing>{titled("one")}, false));
    EXPECT_TRUE(m.clipboard().pasteAsThingsWhileTyping(QList<PembyThing>{titled("one"), titled("two")}, false));
    EXPECT_EQ(titlesOn(m, Place::inList(0)), (QStringList{"one", "two"}));
    // Records passed in directly never touch the clipboard.
    EXPECT_EQ(h.clipboard->writes, 0);
}
