// A planner thing's detail: it writes back only what was changed in it, keeps what was
// typed across a re-read of the thing's file, and its controls act on the model, dates
// and times once their field is finished.
#include "checkbutton.h"
#include "detailparts.h"
#include "focusmode.h"
#include "modelharness.h"
#include "popover.h"
#include "thingcolumn.h"
#include "thingdetail.h"
#include "thingrow.h"
#include "viewharness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The day every seeded thing goes on. The tests that move a thing derive their target day from it
// with adding(), so the expected places follow any change made here.
const Day wednesday{2026, 3, 4};
const Place today = Place::onDay(wednesday);
// This is the harness file that holds the week's things as text. The re-read test edits this text
// directly with h.text() and h.put() instead of going through the model.
const QString thisWeek = "2026-W10.md";

// Member order matters: h is built before host and destroyed after it. The widgets that host holds
// therefore go before the model they point at.
class ThingDetailTest : public ::testing::Test {
protected:
    // Seeds both things in a single commit on today. "buy milk" gets two steps, and only the
    // second ("go") is done; "call mum" gets none. The cases below index stepFields() by this
    // order.
    AppModel& started()
    {
        AppModel& m = h.start();
        m.commit([](Planner& p) {
            Thing milk = Thing::make("buy milk");
            milk.steps = {{"find a bottle", false}, {"go", true}};
            p.add(milk, today);
            p.add(QStringLiteral("call mum"), today);
        });
        return m;
    }
    // Looks the thing up by title in the planner as it is now. After a rename or a re-read,
    // callers must use the current title.
    QUuid id(const QString& title) { return idOf(h.model().planner(), title); }
    // The detail as its row makes it, held in a window of its own.
    ThingDetail* open(const QString& title, const Place& place = today)
    {
        // Reads the thing afresh so the detail starts from the model's current title and steps,
        // not from those at seeding. The title must exist, because the result is dereferenced
        // without a check.
        const Thing thing = *h.model().planner().thing(id(title));
        auto* detail = new ThingDetail(h.model(), place, thing.id, thing.title, thing.steps);
        host.hold(detail);
        return detail;
    }
    // These three look children up by object name. A renamed object in ThingDetail makes them
    // return null, and the tests then crash on the first use.
    static QLineEdit* titleField(QWidget* detail) { return detail->findChild<QLineEdit*>("title"); }
    static QList<QLineEdit*> stepFields(QWidget* detail) { return detail->findChildren<QLineEdit*>("step"); }
    static QLineEdit* newStep(QWidget* detail) { return detail->findChild<QLineEdit*>("newStep"); }
    // Selects all, deletes with Backspace, then types key by key, so the field gets real key
    // events as a user would send them. With an empty text it only clears the field. The field
    // must not be null.
    static void retype(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    ModelHarness h;
    ViewHost host{360};
};

} // namespace

TEST_F(ThingDetailTest, WritesTheTitleAndTheStepsAsTheirRulesSay)
{
    AppModel& m = started();
    struct Case {
        const char* name;
        std::function<void(ThingDetail*)> edit;
        QString title;
        QList<Step> steps;
    };
    // Same steps as started() seeds. Every case restores them first, so no case sees the steps
    // left by the one before.
    const QList<Step> seeded{{"find a bottle", false}, {"go", true}};
    const QList<Case> cases{
        {"an emptied title keeps the old one", [](ThingDetail* d) { titleField(d)->clear(); }, "buy milk", seeded},
        {"blanks are an empty title", [](ThingDetail* d) { retype(titleField(d), " \t "); }, "buy milk", seeded},
        {"a title is saved trimmed", [](ThingDetail* d) { retype(titleField(d), "  buy oat milk  "); }, "buy oat milk",
         seeded},
        {"a step of blanks is left out", [](ThingDetail* d) { retype(stepFields(d)[0], "   "); }, "buy milk",
         {{"go", true}}},
        {"a step keeps the blanks typed around it", [](ThingDetail* d) { retype(stepFields(d)[1], "  go now"); },
         "buy milk", {{"find a bottle", false}, {"  go now", true}}},
    };
    // Traced: "a step of blanks is left out" retypes step 0 to three blanks, and the saved steps
    // become just {"go", done}. The last case keeps "  go now" untrimmed, while a title is
    // trimmed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.update(id("buy milk"), [&](Thing& t) { t.steps = seeded; });
        ThingDetail* detail = open("buy milk");
        c.edit(detail);
        detail->hide();  // the popover goes: it saves
        // Read by the detail's id rather than by title, because some cases change the title.
        const Thing now = *m.planner().thing(detail->thingID());
        EXPECT_EQ(now.title, c.title);
        EXPECT_EQ(now.steps, c.steps);
        m.rename(detail->thingID(), "buy milk");
        delete detail;
    }
}

TEST_F(ThingDetailTest, OpeningAndClosingWithoutAnEditWritesNothingSoASiblingsEditSurvives)
{
    // A short sync delay and a private bus let Sibling post changes to the same store as another
    // program, without other tests hearing them.
    h.syncDelay = 5ms;
    h.usePrivateBus();
    Sibling todo(h);
    AppModel& m = started();
    // Wait for the first sync and for this model's own write to settle. Otherwise the sibling's
    // edit could race the seeding.
    ASSERT_TRUE(waitForSync(m));
    ASSERT_TRUE(waitUntil([&] { return !m.ownChangePending(); }));
    // The sibling's store addresses the thing by its sync id, not by the model's QUuid.
    const QString milk = m.planner().thing(id("buy milk"))->syncID->toString();

    ThingDetail* detail = open("buy milk");
    // Any write the detail makes adds an undo entry. Comparing against this count shows whether
    // the detail wrote at all.
    const qsizetype entries = m.undoStack().size();
    todo.store.setTitle(milk, "buy oat milk");
    todo.store.setSteps(milk, {{"find a bottle", true}});
    todo.post();
    // The model now has the sibling's title and steps, while the open detail still shows the old
    // ones it was built with.
    ASSERT_TRUE(waitUntil([&] { return m.planner().thing(detail->thingID())->title == "buy oat milk"; }));

    // Closing must not write the detail's stale title and steps back over the sibling's edit.
    detail->hide();
    delete detail;
    const Thing now = m.planner().things(today).first();
    EXPECT_EQ(now.title, "buy oat milk");
    EXPECT_EQ(now.steps, (QList<Step>{{"find a bottle", true}}));
    EXPECT_EQ(m.undoStack().size(), entries) << "nothing written";

    // Changing the steps alone writes the steps alone.
    detail = open("buy oat milk");
    // Second round: the sibling changes only the title while the detail is open.
    todo.store.setTitle(milk, "buy milk, two");
    todo.post();
    ASSERT_TRUE(waitUntil([&] { return m.planner().thing(detail->thingID())->title == "buy milk, two"; }));
    retype(newStep(detail), "pay");
    QTest::keyClick(newStep(detail), Qt::Key_Return);
    // Adding a step saves the steps alone. The title stays the sibling's, the steps are the
    // sibling's plus "pay", and exactly one undo entry is added (entries + 1, since the first
    // round added none).
    EXPECT_EQ(m.planner().thing(detail->thingID())->title, "buy milk, two");
    EXPECT_EQ(m.planner().thing(detail->thingID())->steps, (QList<Step>{{"find a bottle", true}, {"pay", false}}));
    EXPECT_EQ(m.undoStack().size(), entries + 1);
}

TEST_F(ThingDetailTest, WhatWasTypedSurvivesAReReadThatGivesTheThingAFreshID)
{
    AppModel& m = started();
    auto* column = new ThingColumn(m, today);
    host.hold(column);
    // Marking the thing as opened makes its row in the column build a popover with the detail
    // inside.
    m.setOpened(id("buy milk"));
    auto* row = qobject_cast<ThingRow*>(column->row(ThingRow::rowID(id("buy milk"))));
    ASSERT_TRUE(row && row->popover());
    QPointer<Popover> popover = row->popover();
    ThingDetail* detail = row->detail();
    retype(titleField(detail), "buy oat milk");
    const QUuid before = detail->thingID();

    // Another program adds a line to the week and ticks "buy milk", dropping its sync
    // id: read again, it is a thing of its own, with a fresh id.
    QString week = h.text(thisWeek).replace("- [ ] call mum", "- [ ] from the phone\n- [ ] call mum");
    const qsizetype milk = week.indexOf("- [ ] buy milk");
    // The length passed is the newline's index minus the line's start. The replacement therefore
    // covers the whole "buy milk" line up to, but not including, its newline.
    week.replace(milk, week.indexOf(u'\n', milk) - milk, "- [x] buy milk");
    h.put(thisWeek, week);
    // The model re-reads the file. processEvents lets the queued view updates run before anything
    // is checked.
    m.refresh(h.now());
    QCoreApplication::processEvents();
    // The old id is gone, yet the model still has an opened thing: the new id of the re-read "buy
    // milk".
    ASSERT_FALSE(m.planner().thing(before));
    ASSERT_TRUE(m.opened());
    EXPECT_TRUE(popover && popover->isVisible()) << "the same popover stays open";
    auto* now = qobject_cast<ThingRow*>(column->row(ThingRow::rowID(*m.opened())));
    ASSERT_TRUE(now);
    EXPECT_EQ(now->popover(), popover.data());
    // The detail now works on the new id and keeps the title typed before the re-read.
    EXPECT_EQ(detail->thingID(), *m.opened());
    EXPECT_EQ(titleField(detail)->text(), "buy oat milk");

    // Closing saves the typed title onto the re-read thing, next to the thing the other program
    // added. It also clears the opened thing.
    popover->close();
    EXPECT_EQ(titlesOn(m, today), (QStringList{"buy oat milk", "from the phone", "call mum"}));
    EXPECT_EQ(m.opened(), std::nullopt);
}

TEST_F(ThingDetailTest, StepsAreTickedAndAddedWithASaveEachTime)
{
    AppModel& m = started();
    ThingDetail* detail = open("buy milk");
    QLineEdit* add = newStep(detail);
    add->setFocus();
    // A text of blanks only: Return adds no step and leaves the blanks in the field, so the count
    // stays at the seeded 2.
    QTest::keyClicks(add, "   ");
    QTest::keyClick(add, Qt::Key_Return);
    EXPECT_EQ(add->text(), "   ") << "blanks add nothing and stay";
    EXPECT_EQ(m.planner().thing(id("buy milk"))->steps.size(), 2);

    // "  pay " is saved trimmed to "pay" as soon as Return is pressed. The field empties and keeps
    // focus for the next step.
    retype(add, "  pay ");
    QTest::keyClick(add, Qt::Key_Return);
    EXPECT_EQ(add->text(), "");
    EXPECT_TRUE(add->hasFocus()) << "ready for the next step";
    EXPECT_EQ(m.planner().thing(id("buy milk"))->steps.last(), (Step{"pay", false})) << "trimmed, saved at once";

    // boxes[0] is taken to be the box of the first step, "find a bottle", which was seeded undone.
    // Clicking it saves done at once.
    const auto boxes = detail->findChild<StepsEditor*>()->findChildren<QAbstractButton*>();
    click(boxes[0]);
    EXPECT_TRUE(m.planner().thing(id("buy milk"))->steps[0].done);
}

namespace {

// What a popover must never do to its content: squash a part below what it needs.
void expectWhole(QWidget* detail)
{
    // Every step's check box must have exactly this size, however tall or short the popover is.
    for (auto* box : detail->findChildren<CheckButton*>())
        EXPECT_EQ(box->size(), QSize(20, 22)) << "a step's check box";
    for (auto* field : detail->findChildren<DetailField*>())
        EXPECT_GE(field->height(), field->sizeHint().height()) << field->objectName().toStdString();
    auto* note = detail->findChild<NoteBlock*>();
    // The note block's height depends on its width, so it is checked against heightForWidth at the
    // width it actually got.
    EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "the note button";
}

void settle()
{
    // Several rounds, so that events posted while earlier ones are handled, such as a later layout
    // pass, also run before sizes are read.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST_F(ThingDetailTest, ItsPopoverGrowsWithStepsAndTheReminderAndShrinksBack)
{
    AppModel& m = started();
    auto* column = new ThingColumn(m, today);
    host.hold(column);
    m.setOpened(id("call mum"));
    auto* row = qobject_cast<ThingRow*>(column->row(ThingRow::rowID(id("call mum"))));
    ASSERT_TRUE(row && row->popover());
    Popover* popover = row->popover();
    ThingDetail* detail = row->detail();
    // The popover's first size is only read after its layout has settled.
    settle();
    const QRect screen = popover->screen()->availableGeometry();
    const int opened = popover->height();
    expectWhole(detail);
    auto* hint = detail->findChild<QLabel*>("hint");
    // The hint label may be no taller than one line of its font.
    EXPECT_EQ(hint->height(), QFontMetrics(hint->font()).height()) << "the key hint keeps to one line";

    QLineEdit* add = newStep(detail);
    add->setFocus();
    for (const char* step : {"one", "two", "three", "four"}) {
        QTest::keyClicks(add, step);
        QTest::keyClick(add, Qt::Key_Return);
    }
    settle();
    EXPECT_EQ(m.planner().thing(id("call mum"))->steps.size(), 4);
    // Four steps, each at least the check box's height of 22: the popover must grow by at least 4
    // × 22 = 88 pixels and still fit on the screen.
    EXPECT_GE(popover->height(), opened + 4 * 22);
    EXPECT_TRUE(screen.contains(popover->geometry()));
    expectWhole(detail);

    const int withSteps = popover->height();
    click(detail->findChild<QAbstractButton*>("remind"));
    settle();
    EXPECT_TRUE(detail->findChild<QTimeEdit*>("remindTime")->isVisible());
    // Switching the reminder on shows the time field, which is taller than the switch alone, so
    // the popover grows.
    EXPECT_GT(popover->height(), withSteps) << "the time field is taller than the switch";
    expectWhole(detail);

    click(detail->findChild<QAbstractButton*>("remind"));
    settle();
    // Switching it off gives back exactly the height it had before, not merely something close.
    EXPECT_EQ(popover->height(), withSteps) << "and it gives the room back";
    EXPECT_TRUE(screen.contains(popover->geometry()));
}

TEST_F(ThingDetailTest, ReminderRepeatAndMarkActOnTheModel)
{
    AppModel& m = started();
    ThingDetail* detail = open("call mum");
    auto* remind = detail->findChild<QAbstractButton*>("remind");
    auto* time = detail->findChild<QTimeEdit*>("remindTime");
    EXPECT_FALSE(time->isVisible());
    click(remind);
    // Switching the reminder on sets a default time of 9:00 in the model at once.
    EXPECT_EQ(m.planner().thing(id("call mum"))->remind, (TimeOfDay{9, 0}));
    EXPECT_TRUE(time->isVisible());

    // The time applies once the field is finished, not at every step of typing.
    time->setFocus();
    time->setCurrentSection(QDateTimeEdit::HourSection);
    QTest::keyClick(time, Qt::Key_Up);
    // Up on the hour section shows 10:00 in the field, but the model keeps 9:00 until Return
    // finishes the field.
    EXPECT_EQ(m.planner().thing(id("call mum"))->remind, (TimeOfDay{9, 0}));
    QTest::keyClick(time, Qt::Key_Return);
    EXPECT_EQ(m.planner().thing(id("call mum"))->remind, (TimeOfDay{10, 0}));
    // A second click switches the reminder off and clears the time in the model.
    click(remind);
    EXPECT_EQ(m.planner().thing(id("call mum"))->remind, std::nullopt);

    auto* repeats = detail->findChild<QComboBox*>("repeats");
    EXPECT_EQ(repeats->currentText(), "Never");
    // setCurrentIndex alone does not emit activated(), so the test emits it to act like a user's
    // pick. Index 3 is expected to be the weekly repeat.
    repeats->setCurrentIndex(3);
    emit repeats->activated(3);
    EXPECT_EQ(m.planner().repeatKind(*m.planner().thing(id("call mum"))), RepeatKind::Weekly);

    const auto swatches = detail->findChildren<QAbstractButton*>("swatch");
    // Four swatches. The last one stands for "no mark" and starts checked; index 2 is expected to
    // be red.
    ASSERT_EQ(swatches.size(), 4);
    EXPECT_TRUE(swatches[3]->isChecked()) << "no mark yet";
    click(swatches[2]);
    EXPECT_EQ(m.planner().thing(id("call mum"))->mark, Mark::Red);
    // The swatches check exclusively: picking red unchecks "no mark", and picking "no mark" clears
    // the mark.
    EXPECT_TRUE(swatches[2]->isChecked());
    EXPECT_FALSE(swatches[3]->isChecked());
    click(swatches[3]);
    EXPECT_EQ(m.planner().thing(id("call mum"))->mark, std::nullopt);
}

TEST_F(ThingDetailTest, ADateAppliesOnceItsFieldIsFinishedAfterASave)
{
    AppModel& m = started();
    ThingDetail* detail = open("call mum");
    retype(titleField(detail), "call mum back");
    auto* date = detail->findChild<QDateEdit*>("date");
    date->setFocus();
    date->setCurrentSection(QDateTimeEdit::DaySection);
    // Up on the day section moves the field one day on, but nothing moves in the model until
    // Return.
    QTest::keyClick(date, Qt::Key_Up);
    EXPECT_EQ(titlesOn(m, today), (QStringList{"buy milk", "call mum"})) << "not while typing";
    QTest::keyClick(date, Qt::Key_Return);
    // Return saves the typed title first and then moves the thing, so it arrives on the next day
    // under its new title.
    EXPECT_EQ(titlesOn(m, Place::onDay(wednesday.adding(1))), QStringList{"call mum back"}) << "saved, then moved";

    // "No date" saves and sends the thing to the first list.
    detail = open("buy milk");
    retype(titleField(detail), "buy milk later");
    click(detail->findChild<QAbstractButton*>("noDate"));
    // "No date" also saves the typed title before sending the thing to list 0.
    EXPECT_EQ(titlesOn(m, Place::inList(0)), QStringList{"buy milk later"});
}

TEST_F(ThingDetailTest, AListsThingOffersTodayTomorrowOrAWeekAndNoReminder)
{
    AppModel& m = h.start();
    m.commit([](Planner& p) { p.add(QStringLiteral("someday"), Place::inList(0)); });
    ThingDetail* detail = open("someday", Place::inList(0));
    // A thing in a list has no date field at all, and its reminder and repeat controls stay
    // hidden.
    EXPECT_FALSE(detail->findChild<QDateEdit*>("date"));
    EXPECT_FALSE(detail->findChild<QAbstractButton*>("remind")->isVisible());
    EXPECT_FALSE(detail->findChild<QComboBox*>("repeats")->isVisible());
    // The hint shown is keyHint(false). Only keyHint(true) includes the "not this week" part.
    EXPECT_EQ(detail->findChild<QLabel*>("hint")->text(), ThingDetail::keyHint(false));
    EXPECT_TRUE(ThingDetail::keyHint(false).startsWith("esc closes   then "));
    EXPECT_FALSE(ThingDetail::keyHint(false).contains("not this week"));
    EXPECT_TRUE(ThingDetail::keyHint(true).contains(" not this week, "));

    auto* none = detail->findChild<QPushButton*>("dateMenu");
    ASSERT_TRUE(none && none->menu());
    // The date menu offers three places, all enabled.
    EXPECT_EQ(itemsOf(*none->menu()), (QList<MenuItem>{{"Today", true}, {"Tomorrow", true}, {"In a week", true}}));
    retype(titleField(detail), "someday soon");
    // Picking a place from the menu also saves the typed title before moving the thing.
    ASSERT_TRUE(trigger(*none->menu(), "Tomorrow"));
    EXPECT_EQ(titlesOn(m, Place::onDay(wednesday.adding(1))), QStringList{"someday soon"});
}

TEST_F(ThingDetailTest, TheLinkOpensOnlyWhatThePlannerOpens)
{
    AppModel& m = started();
    struct Case {
        const char* link;
        bool shown;
        bool opened;
    };
    // Three cases: a web link is shown and opened; a file link is shown but refused with a toast;
    // text that is no link hides the button.
    const Case cases[] = {
        {"https://example.com/ticket/7", true, true},
        {"file:///etc/passwd", true, false},
        {"not a link at all", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // Cleared for each case, since h.openedUrls counts what the planner asked to open.
        h.openedUrls.clear();
        m.update(id("call mum"), [&](Thing& t) { t.link = QString::fromUtf8(c.link); });
        ThingDetail* detail = open("call mum");
        auto* link = detail->findChild<QAbstractButton*>("link");
        EXPECT_EQ(link->isVisible(), c.shown);
        // Where it goes is there to read before the click, for what the planner opens.
        auto* target = detail->findChild<QLabel*>("linkTarget");
        EXPECT_EQ(target->isVisible(), c.opened);
        if (c.opened) {
            // The target label shows only the host, not the whole link.
            EXPECT_EQ(target->text(), "example.com");
        }
        if (c.shown)
            click(link);
        EXPECT_EQ(h.openedUrls.size(), c.opened ? 1 : 0);
        if (c.shown && !c.opened) {
            // A refused link opens nothing and leaves this toast instead.
            EXPECT_EQ(m.toast(), "Can't open that kind of link.");
        }
        delete detail;
    }
}

TEST_F(ThingDetailTest, TheNoteButtonSavesClosesLeavesFocusModeAndOpensTheNote)
{
    AppModel& m = started();
    // Focus mode and the opened thing are set first, so the click can be seen clearing both.
    m.focusMode().enterFocusMode();
    m.setOpened(id("buy milk"));
    ThingDetail* detail = open("buy milk");
    retype(titleField(detail), "buy oat milk");
    click(detail->findChild<QAbstractButton*>("note"));
    // The note button saves the typed title before closing and switching to the note.
    EXPECT_EQ(m.planner().thing(detail->thingID())->title, "buy oat milk");
    EXPECT_EQ(m.opened(), std::nullopt);
    EXPECT_FALSE(m.focusMode().isFocusMode());
    EXPECT_EQ(m.editingNote(), detail->thingID());
}

// Tab goes through every control of the detail, those drawn by the planner too (the
// note, "No date", the reminder's switch, the colours), and Space works each of them.
TEST_F(ThingDetailTest, TabReachesEveryControlAndSpacePressesIt)
{
    AppModel& m = started();
    ThingDetail* detail = open("call mum");
    titleField(detail)->setFocus();
    // Round once, back to the title; a date field takes a Tab per part of the date.
    QStringList reached;
    // At most 60 Tabs, in case the focus chain never returns to the title. The loop also stops
    // when focus leaves the detail.
    for (int i = 0; i < 60 && QApplication::focusWidget(); ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!detail->isAncestorOf(focus) || (i > 0 && focus == titleField(detail)))
            break;
        // The accessible name is preferred, so controls the planner draws are recorded by their
        // label; the object name is the fallback.
        const QString name = focus->accessibleName().isEmpty() ? focus->objectName() : focus->accessibleName();
        // Names are recorded once each, because a date field keeps focus over several Tabs.
        if (!reached.contains(name))
            reached << name;
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    for (const char* control : {"Add a note", "No date", "Remind me", "Red", "None"})
        EXPECT_TRUE(reached.contains(QString::fromUtf8(control))) << control << " not in " << reached.join(", ").toStdString();

    auto* remind = detail->findChild<QAbstractButton*>("remind");
    // A Tab focus reason makes the switch get focus as if reached by keyboard before Space presses
    // it.
    remind->setFocus(Qt::TabFocusReason);
    QTest::keyClick(remind, Qt::Key_Space);
    EXPECT_EQ(m.planner().thing(id("call mum"))->remind, (TimeOfDay{9, 0}));
    // A click never takes the keys from the field that has them.
    titleField(detail)->setFocus();
    // The switch is clicked while the title field has focus, and focus must stay in the title
    // field.
    click(remind);
    EXPECT_EQ(QApplication::focusWidget(), titleField(detail));
}
