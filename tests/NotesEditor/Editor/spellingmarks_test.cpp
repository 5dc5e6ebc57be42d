// Spelling marks in the note editor over a small word list: what is marked, that the
// marks are drawn and never stored or undone, that an edit checks only its paragraph,
// that a long note opens before its whole check, and the text menu's entries.
#include "editorfixture.h"

#include "NotesEditor/support/wordlist.h"
#include "note.h"
#include "spellingmarks.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The dictionary of every test but the last: nine lower-case words, so "Teh", "dgo", "zorbly" and
// "qux" are misspelt.
const QStringList english{"the", "cat", "sat", "on", "mat", "dog", "spelling", "note", "is"};

// The words marked in each paragraph, as the layout draws them.
QList<QStringList> drawnMarks(ShownEditor& shown)
{
    // Reads each block's layout formats, the ones drawn over the text and not kept in the
    // document, and keeps the wave-underlined ranges; one list per paragraph, empty where nothing
    // is marked.
    QList<QStringList> all;
    for (QTextBlock b = shown.document().begin(); b.isValid(); b = b.next()) {
        QStringList words;
        for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
            if (r.format.underlineStyle() == QTextCharFormat::WaveUnderline)
                words.append(b.text().mid(r.start, r.length));
        }
        all.append(words);
    }
    return all;
}

// Lets the editor take up its new text, then checks what waits.
void settle(ShownEditor& shown)
{
    // Two rounds of events, because work done in the first may post more; checkAll then finishes
    // whatever is still waiting, so the marks are complete when this returns.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    shown.view()->spelling()->checkAll();
}

// Opens the text menu over `position` and hands it to `pick` while it is open.
void withMenuAt(ShownEditor& shown, int position, const std::function<void(QMenu&)>& pick,
                QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse)
{
    // The point is the centre of the caret rectangle at `position` in viewport coordinates, as the
    // context menu event wants, with its global position mapped from the viewport.
    QTextCursor c(&shown.document());
    c.setPosition(position);
    const QPoint point = shown.view()->cursorRect(c).center();
    bool picked = false;
    // The menu is open while sendEvent runs: a 10 ms timer finds it as the active popup, calls
    // pick once and closes it, and the check after sendEvent shows that pick ran.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || picked)
            return;
        picked = true;
        pick(*menu);
        menu->close();
    });
    poll.start();
    QContextMenuEvent event(reason, point, shown.view()->viewport()->mapToGlobal(point));
    QApplication::sendEvent(shown.view()->viewport(), &event);
    ASSERT_TRUE(picked);
}

// Separators show as "-", so a test can compare a menu's layout as one list.
QStringList titles(const QMenu& menu)
{
    QStringList list;
    for (const QAction* a : menu.actions())
        list.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
}

// The first action whose text is exactly `text`, or null when the menu has none.
QAction* entry(const QMenu& menu, const QString& text)
{
    for (QAction* a : menu.actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

TEST(SpellingMarks, MisspeltWordsAreMarkedAndRightOnesAreNot)
{
    WordList words({{"en", english}});
    SharedSpelling spelling(words);
    ShownEditor shown;
    // The ballot box before the tab is a list mark, not a word, so the second paragraph marks only
    // "dgo".
    shown.load(QStringLiteral("Teh cat sat\n\u2610\tthe dgo\nthe mat"));
    settle(shown);
    EXPECT_EQ(drawnMarks(shown), (QList<QStringList>{{"Teh"}, {"dgo"}, {}}));

    // Typing marks the new word at once and takes the mark off a word put right.
    shown.caret(11);
    // Caret 11 is the end of "Teh cat sat"; " onn" is checked as it is typed.
    shown.type(QStringLiteral(" onn"));
    EXPECT_EQ(drawnMarks(shown).first(), (QStringList{"Teh", "onn"}));
    // Backspace leaves "on", a known word, so its mark goes.
    shown.key(Qt::Key_Backspace);
    EXPECT_EQ(drawnMarks(shown).first(), QStringList{"Teh"});
}

TEST(SpellingMarks, MarksAreNeitherStoredNorUndoneNorAnEdit)
{
    WordList words({{"en", english}});
    SharedSpelling spelling(words);
    ShownEditor shown;
    shown.load(QList<Para>{{"Teh nite", 21}, {"the cat is speling"}});
    // Taken before any check runs, so the comparisons below show the marks added nothing to the
    // saved form.
    const std::optional<QByteArray> before = shown.editor().rtf();
    settle(shown);
    ASSERT_EQ(drawnMarks(shown), (QList<QStringList>{{"Teh", "nite"}, {"speling"}}));

    EXPECT_EQ(shown.editor().rtf(), before);
    EXPECT_EQ(shown.changes(), 0);
    EXPECT_FALSE(shown.document().isUndoAvailable());
    EXPECT_FALSE(shown.document().isModified());
    Note note(QStringLiteral("n"), QString(), QDateTime::currentDateTimeUtc());
    shown.editor().store(note);
    // No run of the stored text is underlined: the wave marks never reach the note.
    for (const QList<TextRun>& paragraph : runsOf(note.attributedText()))
        for (const TextRun& run : paragraph)
            EXPECT_FALSE(run.underline) << run.text.toStdString();

    // Marks that change without an edit (a word learned) are no edit either.
    words.learn(QStringLiteral("nite"), 0);
    // Learning updates the marks at once, with no events run: "nite" loses its mark.
    EXPECT_EQ(drawnMarks(shown).first(), QStringList{"Teh"});
    EXPECT_EQ(shown.editor().rtf(), before);
    EXPECT_EQ(shown.changes(), 0);
    EXPECT_FALSE(shown.document().isUndoAvailable());
    // Events run as well, so no deferred update counts as a change either.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.changes(), 0);

    // An edit is one undo step with or without its marks.
    shown.caret(shown.block(1).position() + 3);
    shown.type(QStringLiteral("x"));
    EXPECT_EQ(drawnMarks(shown)[1], (QStringList{"thex", "speling"}));
    EXPECT_EQ(shown.changes(), 1);
    // One step for the typed letter, with the marks adding none; undoing it leaves nothing more to
    // undo.
    EXPECT_EQ(shown.document().availableUndoSteps(), 1);
    shown.undo();
    EXPECT_EQ(shown.text(), QStringLiteral("Teh nite\nthe cat is speling"));
    EXPECT_FALSE(shown.document().isUndoAvailable());
}

TEST(SpellingMarks, AnEditChecksOnlyTheParagraphsItChanged)
{
    WordList words({{"en", english}});
    SharedSpelling spelling(words);
    ShownEditor shown;
    QStringList paragraphs;
    // 300 paragraphs of six known words each.
    for (int i = 0; i < 300; ++i)
        paragraphs.append(QStringLiteral("the cat sat on the mat"));
    shown.load(paragraphs.join(u'\n'));
    settle(shown);
    // 300 × 6 = 1800 look-ups: each word was checked once and none twice.
    EXPECT_EQ(words.checkedWords, 300 * 6);

    const int before = words.checkedWords;
    // Paragraph 150, just after "the": the edit makes "thex".
    shown.caret(shown.block(150).position() + 3);
    shown.type(QStringLiteral("x"));
    EXPECT_EQ(drawnMarks(shown)[150], QStringList{"thex"});
    // At most the six words of that paragraph are looked up again, not the 1800 of the whole note.
    EXPECT_LE(words.checkedWords - before, 6);
    // No deferred check of the other paragraphs follows once events run.
    QCoreApplication::processEvents();
    EXPECT_LE(words.checkedWords - before, 6);
}

// Each look-up takes a while, as a large dictionary's may.
class SlowWords : public WordList {
public:
    using WordList::WordList;

protected:
    // Busy-waits 100,000 ns, a tenth of a millisecond, per look-up, so the 4000 two-word
    // paragraphs below take at least 0.8 s to check whole.
    bool isCorrect(QStringView word, int language) override
    {
        QElapsedTimer t;
        t.start();
        while (t.nsecsElapsed() < 100'000) {
        }
        return WordList::isCorrect(word, language);
    }
};

TEST(SpellingMarks, ALongNoteOpensBeforeItsWholeCheckWhatIsOnScreenFirst)
{
    SlowWords words({{"en", english}});
    SharedSpelling spelling(words);
    ShownEditor shown;
    QStringList paragraphs;
    for (int i = 0; i < 4000; ++i)
        paragraphs.append(QStringLiteral("teh cat"));
    shown.load(paragraphs.join(u'\n'));
    // The load itself checks nothing.
    EXPECT_EQ(words.checkedWords, 0);
    SpellingMarks& marks = *shown.view()->spelling();
    QElapsedTimer waited;
    waited.start();
    // Runs events in slices of at most 5 ms until the first paragraph has its mark, giving up
    // after 20 s.
    while (marks.marks(shown.block(0)).isEmpty() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(marks.marks(shown.block(0)).size(), 1);
    // The last paragraph, far off screen, is still unchecked when the first one is done.
    EXPECT_TRUE(marks.marks(shown.block(3999)).isEmpty());
    EXPECT_TRUE(marks.isChecking());
    // checkAll finishes the rest at once, so the last paragraph's mark is there right after.
    marks.checkAll();
    EXPECT_EQ(drawnMarks(shown)[3999], QStringList{"teh"});
    EXPECT_FALSE(marks.isChecking());
}

TEST(SpellingMarks, ASuggestionReplacesTheWordAsOneUndoStep)
{
    WordList words({{"en", english}});
    SharedSpelling spelling(words);
    ShownEditor shown;
    shown.load(QList<Para>{{"Notes", 21}, {"the cqt sat"}});
    settle(shown);
    // Block 1 starts at 6, after "Notes" and its break; 4 more skip "the ", so `word` is where
    // "cqt" begins, and the menu opens one letter into it.
    const int word = shown.block(1).position() + 4;
    withMenuAt(shown, word + 1, [](QMenu& menu) {
        const QStringList t = titles(menu);
        ASSERT_GE(t.size(), 5);
        // The suggestions first, then the two entries, then the usual ones.
        EXPECT_EQ(t.mid(0, 5), (QStringList{"cat", "-", "Add to Dictionary", "Ignore Spelling", "-"}));
        entry(menu, QStringLiteral("cat"))->trigger();
    });
    EXPECT_EQ(shown.text(), QStringLiteral("Notes\nthe cat sat"));
    // The caret ends after the replacement, at word + 3 for "cat".
    EXPECT_EQ(shown.caret(), word + 3);
    EXPECT_EQ(drawnMarks(shown)[1], QStringList());
    // One change and one undo step for the whole replacement.
    EXPECT_EQ(shown.changes(), 1);
    shown.undo();
    EXPECT_EQ(shown.text(), QStringLiteral("Notes\nthe cqt sat"));
    EXPECT_FALSE(shown.document().isUndoAvailable());

    // Over a word that is right there are no spelling entries.
    withMenuAt(shown, shown.block(1).position() + 1, [](QMenu& menu) {
        EXPECT_FALSE(entry(menu, QStringLiteral("Add to Dictionary")));
        EXPECT_FALSE(entry(menu, QStringLiteral("Ignore Spelling")));
    });
}

// The Menu key and then Return, however quick: the first suggestion, and the keys
// after it are the note's.
TEST(SpellingMarks, FromTheKeyboardReturnTakesTheFirstSuggestion)
{
    WordList words({{"en", english}});
    SharedSpelling spelling(words);
    ShownEditor shown;
    shown.load(QStringLiteral("the cqt sat"));
    settle(shown);
    // Caret 5 is inside "cqt": 4 for "the " and 1 letter.
    shown.caret(5);
    withMenuAt(
        shown, 5,
        [](QMenu& menu) {
            // Opened from the keyboard, the menu starts with its first suggestion active, so
            // Return takes it.
            ASSERT_TRUE(menu.activeAction());
            EXPECT_EQ(menu.activeAction()->text(), QStringLiteral("cat"));
            QTest::keyClick(&menu, Qt::Key_Return);
        },
        QContextMenuEvent::Keyboard);
    EXPECT_EQ(shown.text(), QStringLiteral("the cat sat"));
    // No popup stays open, so the keys below reach the note.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    shown.key(Qt::Key_End, Qt::ControlModifier);
    shown.type(QStringLiteral("!"));
    EXPECT_EQ(shown.text(), QStringLiteral("the cat sat!"));
}

TEST(SpellingMarks, AddToDictionaryAndIgnoreClearTheMarkInEveryNote)
{
    WordList words({{"en", english}});
    SharedSpelling spelling(words);
    // Two editors share the one spelling, to show that a word learned or ignored in one clears its
    // marks in both.
    ShownEditor first, second;
    first.load(QStringLiteral("the zorbly cat\nqux"));
    second.load(QStringLiteral("a zorbly mat, zorbly\nqux"));
    settle(first);
    settle(second);
    // The same word twice in one paragraph is marked twice.
    ASSERT_EQ(drawnMarks(second)[0], (QStringList{"zorbly", "zorbly"}));

    // Offset 6 is inside "zorbly", which runs from 4 to 10 in the first note.
    withMenuAt(first, 6, [](QMenu& menu) { entry(menu, QStringLiteral("Add to Dictionary"))->trigger(); });
    EXPECT_EQ(words.learned, QStringList{"zorbly"});
    EXPECT_EQ(drawnMarks(first), (QList<QStringList>{{}, {"qux"}}));
    EXPECT_EQ(drawnMarks(second), (QList<QStringList>{{}, {"qux"}}));

    withMenuAt(second, second.block(1).position() + 1,
               [](QMenu& menu) { entry(menu, QStringLiteral("Ignore Spelling"))->trigger(); });
    // Ignoring "qux" from the second note clears it in the first as well.
    EXPECT_EQ(words.ignored, QStringList{"qux"});
    EXPECT_EQ(drawnMarks(first), (QList<QStringList>{{}, {}}));
    // Learning and ignoring change only the marks: neither note has an edit or an undo step.
    EXPECT_EQ(first.changes() + second.changes(), 0);
    EXPECT_FALSE(first.document().isUndoAvailable() || second.document().isUndoAvailable());
}

TEST(SpellingMarks, WithoutADictionaryNothingIsCheckedOrSaid)
{
    // An empty word list, so there is no language to check in.
    WordList none;
    SharedSpelling spelling(none);
    ShownEditor shown;
    shown.load(QStringLiteral("Teh speling"));
    settle(shown);
    shown.caret(11);
    shown.type(QStringLiteral(" mroe"));
    // Nothing is marked, not even the word just typed.
    EXPECT_EQ(drawnMarks(shown), QList<QStringList>{{}});
    EXPECT_FALSE(shown.view()->spelling()->isChecking());
    withMenuAt(shown, 1, [](QMenu& menu) {
        EXPECT_FALSE(entry(menu, QStringLiteral("Add to Dictionary")));
        // The menu still has its usual entries; only the spelling ones are left out.
        EXPECT_FALSE(titles(menu).isEmpty());
    });
}

} // namespace
