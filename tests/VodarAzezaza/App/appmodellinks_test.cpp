// The links the app opens and the things they carry in.
#include "addlink.h"
#include "appmodel.h"
#include "boardselection.h"
#include "modelharness.h"
#include "plannerlists.h"
#include "plansearch.h"
#include "richtext.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The tests treat this Wednesday, 4 March 2026, as today: a link that lands "today" is checked on
// this day, and the board's anchor returns to it.
const Day wednesday{2026, 3, 4};
const Day thursday{2026, 3, 5};
const Place today = Place::onDay(wednesday);

// Builds the `things=` value as a compact JSON array of {"title": …} objects, base64url-encoded
// without trailing '=' so it fits in a query unescaped. For example {"a", "b"} encodes
// [{"title":"a"},{"title":"b"}].
QString payload(const QStringList& titles)
{
    QJsonArray array;
    for (const QString& title : titles)
        array.append(QJsonObject{{"title", title}});
    return QString::fromLatin1(
        QJsonDocument(array).toJson(QJsonDocument::Compact).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Writes the same JSON that `payload` encodes, as raw bytes, into handoff.json. It round-trips
// through base64 so both routes carry identical content.
void putHandoff(ModelHarness& h, const QStringList& titles)
{
    // mkpath comes first because the hand-off folder need not exist in a fresh harness.
    QDir().mkpath(h.handoffFolder());
    QFile file(h.handoffFolder() + "/handoff.json");
    // ASSERT_TRUE in a void helper returns only from the helper; the test then runs on without a
    // hand-off file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromBase64(payload(titles).toLatin1(), QByteArray::Base64UrlEncoding));
}

} // namespace

// Table-driven: each case opens one add link on a fresh harness and checks what was added, the
// toast, where the board ended up, the selection, the undo stack and that any hand-off file is
// consumed.
TEST(AppModelLinks, TheAddLinkAddsWhatItCarries)
{
    const Day april{2026, 4, 10};
    // One character past each limit, so these cases sit exactly on the refusal boundary.
    const QString longTitle(AddLink::maxTitle + 1, u'x');
    const QString longNote(AddLink::maxNote + 1, u'x');
    struct Case {
        const char* name;
        QString link;
        QStringList handoff;  // waiting in the hand-off file
        Place place;
        QStringList added;    // none: the link is ignored, silently
        // An empty toast here means no toast at all.
        QString toast;
        // The day the board shows after the link.
        Day anchor;
    };
    const QString add = "vodarazezaza://add?";
    // The board stays on the week it was moved to.
    const auto ignored = [](const char* name, const QString& link) {
        // Ignored links change nothing and leave no toast. The anchor stays on 18 March because
        // the loop first moves the board two weeks on: 4 March plus 14 days.
        return Case{name, link, {}, today, {}, {}, Day{2026, 3, 18}};
    };
    // More than a link may bring: nothing added, and the toast says why.
    const auto refused = [](const char* name, const QString& link, const QString& toast,
                            const QStringList& handoff = {}) {
        // Refused links also add nothing and keep the anchor, but they must say why. Some carry a
        // hand-off so the limits are checked there too.
        return Case{name, link, handoff, today, {}, toast, Day{2026, 3, 18}};
    };
    QStringList thousandAndOne;
    // Counting 0 through maxThings inclusive yields maxThings + 1 titles, one over the limit.
    for (int i = 0; i <= AddLink::maxThings; ++i)
        thousandAndOne.append(QString::number(i));
    // The cases show the rules. Scheme and host must match exactly in lower case. A valid day
    // beats `list`, and an impossible day falls back to the list. A hand-off is taken before
    // `things` and `title`. A literal '+' stays a '+'. A value-less key counts as absent.
    const QList<Case> cases{
        {"a title goes to today", add + "title=%20buy%20milk%0A", {}, today, {"buy milk"}, "Added. From elsewhere.",
         wednesday},
        ignored("the scheme in capitals", "VODARAZEZAZA://add?title=milk"),
        ignored("the scheme capitalised", "Vodarazezaza://add?title=milk"),
        ignored("another host", "vodarazezaza://remove?title=milk"),
        ignored("the host in capitals", "vodarazezaza://ADD?title=milk"),
        ignored("another scheme", "https://add?title=milk"),
        ignored("no query", "vodarazezaza://add"),
        ignored("a blank title", add + "title=%20%09%0A"),
        ignored("a title without a value", add + "title"),
        {"a title with the list", add + "title=milk&list=1", {}, Place::inList(0), {"milk"}, "Added. From elsewhere.",
         Day{2026, 3, 18}},
        {"a list without a value is no list", add + "title=milk&list", {}, today, {"milk"}, "Added. From elsewhere.",
         wednesday},
        {"a title with a day and the list: the day wins", add + "title=milk&list=yes&day=2026-04-10", {},
         Place::onDay(april), {"milk"}, "Added. From elsewhere.", april},
        {"the first day has no value: no day", add + "title=milk&day&day=2026-04-10", {}, today, {"milk"},
         "Added. From elsewhere.", wednesday},
        {"a day that does not exist: the list, then today", add + "title=milk&day=2026-02-30&list=1", {},
         Place::inList(0), {"milk"}, "Added. From elsewhere.", Day{2026, 3, 18}},
        {"things of a payload", add + "things=" + payload({"a", "b"}), {}, today, {"a", "b"},
         "2 added. From elsewhere.", wednesday},
        ignored("a payload that is no base64", add + "things=!!!&title=milk"),
        refused("a payload too large", add + "things=" + payload({QString(AddLink::maxPayload, u'x')}),
                "Too much at once. Nothing added."),
        refused("a payload of more than a thousand things", add + "things=" + payload(thousandAndOne),
                "More than 1,000 things at once. Nothing added."),
        refused("a payload with a title too long", add + "things=" + payload({"a", longTitle}),
                "A title over 1,000 characters. Nothing added."),
        refused("a hand-off of more than a thousand things", add + "handoff=1",
                "More than 1,000 things at once. Nothing added.", thousandAndOne),
        refused("a hand-off with a title too long", add + "handoff=1", "A title over 1,000 characters. Nothing added.",
                {"a", longTitle}),
        {"the hand-off comes first", add + "handoff=1&things=" + payload({"a"}) + "&title=milk", {"handed", "over"},
         today, {"handed", "over"}, "2 added. From elsewhere.", wednesday},
        ignored("a hand-off with nothing waiting", add + "handoff=1&title=milk"),
        {"percent-encoded text, and a plus that stays", add + "title=caf%C3%A9+bar", {}, today, {"café+bar"},
         "Added. From elsewhere.", wednesday},
        ignored("a stray percent", add + "title=100%"),
        ignored("bytes that are no UTF-8", add + "title=%FF"),
        refused("a title too long", add + "title=" + longTitle, "A title over 1,000 characters. Nothing added."),
        refused("a note too long", add + "title=milk&note=" + longNote, "A note over 100,000 characters. Nothing added."),
        ignored("a link too long in all", add + "title=milk&x=" + QString(AddLink::maxText, u'x')),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelHarness h;
        AppModel& m = h.start();
        // Moving two weeks ahead makes a jump back visible: a link placed on today brings the
        // anchor back to Wednesday, while a list placement or an ignored link leaves it on 18
        // March.
        m.go(2);  // the board elsewhere, so a link that shows a day is seen to
        if (!c.handoff.isEmpty())
            putHandoff(h, c.handoff);
        // A snapshot, so an ignored or refused link can be checked as leaving the planner exactly
        // as it was.
        const Planner before = m.planner();

        m.open(c.link);
        if (c.added.isEmpty()) {
            EXPECT_EQ(m.planner(), before);
            EXPECT_EQ(m.toast(), c.toast.isEmpty() ? std::nullopt : std::optional(c.toast));
            EXPECT_EQ(m.anchor(), c.anchor);
            // The hand-off file is removed even when its content is refused or the link is
            // ignored.
            EXPECT_FALSE(QFile::exists(h.handoffFolder() + "/handoff.json")) << "a hand-off is taken in any case";
            continue;
        }
        EXPECT_EQ(titlesOn(m, c.place), c.added);
        EXPECT_EQ(m.toast(), c.toast);
        EXPECT_EQ(m.anchor(), c.anchor);
        // Each accepted link, even one for the list, leaves the board in week mode.
        EXPECT_EQ(m.mode(), Mode::Week);
        // Only the last thing added is selected, e.g. "b" after a two-thing payload.
        EXPECT_EQ(m.selection().ids(), QSet<QUuid>{idOf(m.planner(), c.added.last())});
        // A single undo step covers the whole link, however many things it brought.
        EXPECT_EQ(m.undoStack().size(), 1);
        EXPECT_FALSE(QFile::exists(h.handoffFolder() + "/handoff.json"));
    }
}

// The `from` value becomes the thing's link only when it is an https or mailto URL within
// AddLink::maxFrom. Otherwise the thing is still added with its note, just without a link.
TEST(AppModelLinks, TheAddLinkKeepsOnlyLinksThePlannerOpens)
{
    struct Case {
        QString from;
        std::optional<QString> link;
    };
    const QList<Case> cases{
        {"https%3A%2F%2Fshop.example%2Fmilk%3Fid%3D1", "https://shop.example/milk?id=1"},
        {"mailto:grocer@example.org", "mailto:grocer@example.org"},
        {"javascript:alert(1)", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"shop.example/milk", std::nullopt},
        {"", std::nullopt},
        {"https://example.org/" + QString(AddLink::maxFrom, u'x'), std::nullopt},
    };
    for (const Case& c : cases) {
        // Cut to 60 characters so the over-long case keeps the trace readable.
        SCOPED_TRACE(c.from.left(60).toStdString());
        ModelHarness h;
        AppModel& m = h.start();
        // `from` is appended as given. The first case is percent-encoded and must come back
        // decoded as the stored link.
        m.open("vodarazezaza://add?title=milk&note=two%20litres&from=" + c.from);
        const auto thing = m.planner().thing(idOf(m.planner(), "milk"));
        ASSERT_TRUE(thing) << "added, with or without its link";
        EXPECT_EQ(thing->note, "two litres");
        EXPECT_EQ(thing->link, c.link);
    }
}

// Rich text in a payload is read as a note and written anew by the planner's own RTF
// writer, never byte for byte into the notes folder the sibling apps read; what does
// not read as a note leaves the thing its plain note and writes no file.
TEST(AppModelLinks, RichTextOfAPayloadIsWrittenAsThePlannerWritesANote)
{
    // An RTF note with a `\*` group named sibling-only. The writer must drop that group when it
    // writes the note anew, while "two litres" survives.
    const QByteArray rich = "{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}{\\*\\sibling-only hidden words}"
                            "\\f0\\fs26 two \\b litres\\b0\\par}";
    struct Case {
        const char* name;
        QByteArray rtf;
        bool file;  // a note file is written
    };
    const Case cases[] = {
        {"rich text", rich, true},
        {"bytes that are no RTF", "not rich at all", false},
        {"rich text of more than a note's length", "{\\rtf1\\ansi " + QByteArray(AddLink::maxNote + 10, 'x') + "}",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelHarness h;
        AppModel& m = h.start();
        // The rtf bytes are standard base64 inside the JSON, while the whole array is base64url in
        // the link.
        QJsonObject record{{"title", "milk"}, {"note", "two litres"}, {"rtf", QString::fromLatin1(c.rtf.toBase64())}};
        const QString link = "vodarazezaza://add?things="
            + QString::fromLatin1(QJsonDocument(QJsonArray{record}).toJson(QJsonDocument::Compact).toBase64(
                QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        m.open(link);
        // Rich notes are written off the window thread; the thing comes once they are.
        ASSERT_TRUE(waitUntil([&] { return !idOf(m.planner(), "milk").isNull(); }));
        EXPECT_EQ(m.toast(), "Added. From elsewhere.");
        const auto thing = m.planner().thing(idOf(m.planner(), "milk"));
        ASSERT_TRUE(thing);
        EXPECT_EQ(thing->note, "two litres");
        // A note id exists exactly when a file was written; otherwise the plain note from the
        // payload remains.
        EXPECT_EQ(thing->noteID.has_value(), c.file);
        if (!thing->noteID) {
            EXPECT_TRUE(QDir(h.notesFolder()).entryList(QDir::Files).isEmpty());
            continue;
        }
        // The note file is named after the note id with an .rtf extension.
        QFile file(h.notesFolder() + "/" + *thing->noteID + ".rtf");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        EXPECT_NE(written, c.rtf) << "not byte for byte";
        EXPECT_FALSE(written.contains("sibling-only")) << "nothing the reader does not know goes on";
        // The written file must decode again with the planner's own reader, to the same plain
        // text.
        const auto read = RichText::decode(written);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->text->toPlainText().trimmed(), "two litres");
    }
}

// openLink sends http, https and mailto to the desktop, which the harness records in openedUrls.
// It refuses every other scheme, a bare host and a URL with no host. Links of the app's own scheme
// are handled in place.
TEST(AppModelLinks, OpeningAThingsLinkIsForTheWebMailAndOurselves)
{
    ModelHarness h;
    AppModel& m = h.start();
    for (const QString link : {"https://example.org/a", "http://example.org", "mailto:a@example.org"})
        m.openLink(link);
    EXPECT_EQ(h.openedUrls,
              (QList<QUrl>{QUrl("https://example.org/a"), QUrl("http://example.org"), QUrl("mailto:a@example.org")}));
    EXPECT_EQ(m.toast(), std::nullopt);

    // Each refusal sets the same toast and sends nothing on, so openedUrls stays at the three from
    // above.
    for (const QString link : {"file:///etc/passwd", "javascript:alert(1)", "smb://server/share", "example.org", "https://"}) {
        SCOPED_TRACE(link.toStdString());
        m.openLink(link);
        EXPECT_EQ(m.toast(), "Can't open that kind of link.");
        EXPECT_EQ(h.openedUrls.size(), 3);
    }

    m.openLink("vodarazezaza://add?title=from%20a%20link");
    EXPECT_EQ(titlesOn(m, today), QStringList{"from a link"});
    EXPECT_EQ(h.openedUrls.size(), 3) << "our own links need no desktop";

    // With the harness's desktop refusing, an allowed link fails with its own toast.
    h.desktopOpens = false;
    m.openLink("https://example.org/b");
    EXPECT_EQ(m.toast(), "Couldn't open that link.");
}

// Mail links go out with only to, cc, subject and body, matched in any letter case. Every other
// field is dropped, including bcc and fields spelled or encoded differently. linkDestination lists
// the recipients that go out: address and to= first, cc in parentheses.
TEST(AppModelLinks, AMailLinkGoesOutWithItsCommonFieldsOnlyAndSaysEveryRecipient)
{
    ModelHarness h;
    AppModel& m = h.start();
    struct Case { const char* link; const char* opened; const char* destination; };
    const Case cases[] = {
        {"mailto:a@example.org?subject=hi&attach=/home/me/.ssh/id_ed25519&body=x",
         "mailto:a@example.org?subject=hi&body=x", "a@example.org"},
        {"mailto:a@example.org?Attachment=%2Fetc%2Fshadow", "mailto:a@example.org", "a@example.org"},
        {"mailto:a@example.org?%61ttach=~/notes.rtf&ATTACH=x&cc=b@example.org", "mailto:a@example.org?cc=b@example.org",
         "a@example.org (cc b@example.org)"},
        {"mailto:?to=c@example.org&attach=x", "mailto:?to=c@example.org", "c@example.org"},
        // Only the fields every mail program reads alike go out, whatever the others are called.
        {"mailto:a@example.org?attachments=/etc/shadow&attach%00=x&Bcc=spy@example.org&X-Mailer=y&in-reply-to=z"
         "&Subject=hi",
         "mailto:a@example.org?Subject=hi", "a@example.org"},
        {"mailto:a@example.org,%20b@example.org?to=c@example.org&cc=d@example.org,e@example.org&bcc=f@example.org",
         "mailto:a@example.org,%20b@example.org?to=c@example.org&cc=d@example.org,e@example.org",
         "a@example.org, b@example.org, c@example.org (cc d@example.org, e@example.org)"},
        {"mailto:", "mailto:", "a new mail"},
        {"https://example.org/a?attach=x", "https://example.org/a?attach=x", "example.org"},
        {"https://b\u00FCcher.example/", "https://xn--bcher-kva.example/", "xn--bcher-kva.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        h.openedUrls.clear();
        const QString link = QString::fromUtf8(c.link);
        EXPECT_EQ(linkDestination(link), QString::fromUtf8(c.destination));
        m.openLink(link);
        ASSERT_EQ(h.openedUrls.size(), 1);
        // The opened URL is compared fully encoded, so a non-ASCII host is checked in its punycode
        // form.
        EXPECT_EQ(h.openedUrls.first().toString(QUrl::FullyEncoded), QString::fromUtf8(c.opened));
    }
    // The app's own links and file links have no destination to show.
    EXPECT_EQ(linkDestination("vodarazezaza://add?title=x"), std::nullopt);
    EXPECT_EQ(linkDestination("file:///etc/passwd"), std::nullopt);
}
