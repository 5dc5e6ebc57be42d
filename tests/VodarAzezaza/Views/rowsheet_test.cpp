// Draws the rows of a column in each of their states and both details, once light and
// once dark, into rows-sheet.png in the working folder (or PEMBY_PICTURE_DIR), to be
// looked at; and checks what must hold in any picture of them.
#include "boarddrag.h"
#include "appearance.h"
#include "boardselection.h"
#include "droptargets.h"
#include "familythingdetail.h"
#include "familythingrow.h"
#include "modelharness.h"
#include "otherapps.h"
#include "palette.h"
#include "pictures.h"
#include "pembyfont.h"
#include "popover.h"
#include "reducemotion.h"
#include "ruled.h"
#include "thingcolumn.h"
#include "thingdetail.h"
#include "thingrow.h"
#include "viewharness.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// Every place here hangs off one Wednesday: today is that day, list is the first list (index 0),
// and thursday is the day after, which only the narrow column in render shows.
const Day wednesday{2026, 3, 4};
const Place today = Place::onDay(wednesday);
const Place list = Place::inList(0);
const Place thursday = Place::onDay(Day{2026, 3, 5});

// Every state a row can be in, in one day column and one list column.
void fill(ModelHarness& h, AppModel& m)
{
    // All the things go in through one commit; with makes a thing from its title, lets change set
    // its fields, then adds it at the given place.
    m.commit([](Planner& p) {
        const auto with = [&](const QString& title, const std::function<void(Thing&)>& change, const Place& at) {
            Thing t = Thing::make(title);
            change(t);
            p.add(t, at);
        };
        // The titles double as keys, since render finds "selected", "hovered", "being renamed",
        // "dragged", "plain open thing" and the red one by title through idOf, so a title changed
        // here must be changed there too.
        with("plain open thing", [](Thing&) {}, today);
        with("selected", [](Thing&) {}, today);
        with("hovered", [](Thing&) {}, today);
        with("done, with steps and a note", [](Thing& t) {
            t.done = true;
            t.steps = {{"one", true}, {"two", false}};
            t.note = "a note";
            t.zs = 2;
            t.remind = TimeOfDay{9, 30};
        }, today);
        with("lavender", [](Thing& t) { t.mark = Mark::Lavender; }, today);
        with("green, done", [](Thing& t) {
            t.mark = Mark::Green;
            t.done = true;
        }, today);
        with("red, reminder, repeats, moved 3", [](Thing& t) {
            t.mark = Mark::Red;
            t.remind = TimeOfDay{18, 5};
            t.repeatID = "r1";
            t.zs = 3;
            t.steps = {{"a", false}};
            t.note = "n";
        }, today);
        // The title holds markup and is longer than a 300-wide column, so the picture shows
        // whether it is drawn as plain text and how it is cut.
        with("<b>markup stays text</b> and a title far too long to fit the column", [](Thing&) {}, today);
        with("being renamed", [](Thing&) {}, today);
        with("dragged", [](Thing&) {}, today);
        with("a list thing with a reminder", [](Thing& t) { t.remind = TimeOfDay{8, 0}; }, list);
        // For the narrow column: every mark, and a long title.
        with("renew the passport", [](Thing& t) {
            t.mark = Mark::Lavender;
            t.steps = {{"photo", true}, {"form", false}};
            t.remind = TimeOfDay{18, 5};
            t.note = "the old one too";
            t.repeatID = "r1";
            t.zs = 3;
        }, thursday);
        with("steps and a time", [](Thing& t) {
            t.steps = {{"a", false}};
            t.remind = TimeOfDay{9, 0};
        }, thursday);
        with("a title too long for the narrow column", [](Thing&) {}, thursday);
    });
    // Two things from the family store, keyed T1 and T2, both on the Wednesday; they reach the
    // model only through refreshFromFamily, so that call must come before externalThing("T2"),
    // whose result is dereferenced without a check.
    SharedThing other = Sibling::row("T1", "from the to-do app", wednesday);
    SharedThing otherDone = Sibling::row("T2", "ticked there, shown here", wednesday);
    h.family().upsert(other);
    h.family().upsert(otherDone);
    m.refreshFromFamily();
    m.otherApps().toggleExternal(*m.otherApps().externalThing("T2"));
}

// Builds the whole sheet for one scheme on a fresh harness and model, so the light and the dark
// pictures start from the same things, and returns the grab of it.
QImage render(ColorScheme scheme)
{
    // The appearance is made app-wide, and its events are run, before any widget is built, so the
    // widgets below take this scheme's colours.
    Appearance appearance({scheme, nullptr, {}});
    appearance.makeAppWide();
    QCoreApplication::processEvents();

    ModelHarness h;
    AppModel& m = h.start();
    fill(h, m);

    ViewHost host(1160);
    host.setAutoFillBackground(true);
    auto* sheet = new QWidget;
    auto* columns = new QHBoxLayout(sheet);
    columns->setContentsMargins(12, 12, 12, 12);
    columns->setSpacing(16);
    // The main day column is 300 wide, holds at least 16 rows, and has one calendar event above
    // its things.
    auto* day = new ThingColumn(m, today);
    day->setEvents({"standup 09:30"});
    day->setMinRows(16);
    day->setFixedWidth(300);
    // A second view of the same day, capped at 4, to draw a column that holds more things than its
    // cap.
    auto* capped = new ThingColumn(m, today);
    capped->setCap(4);
    capped->setFixedWidth(300);
    auto* side = new QVBoxLayout;
    side->addWidget(capped);
    // The list column sits under the capped one in the side layout, and a stretch below both keeps
    // them at the top.
    auto* lists = new ThingColumn(m, list);
    lists->setMinRows(3);
    lists->setFixedWidth(300);
    side->addWidget(lists);
    side->addStretch(1);
    // A narrow day column: titles keep their minimum width, the marks that do not fit
    // are left out.
    auto* narrow = new ThingColumn(m, thursday);
    narrow->setFixedWidth(120);
    columns->addWidget(day, 0, Qt::AlignTop);
    columns->addWidget(narrow, 0, Qt::AlignTop);
    columns->addLayout(side);

    const QUuid thing = idOf(m.planner(), "red, reminder, repeats, moved 3");
    auto* details = new QVBoxLayout;
    // The steps passed in include one of only spaces, so the picture shows how a blank step is
    // drawn.
    auto* detail = new ThingDetail(m, today, thing, "red, reminder, repeats, moved 3", {{"a", false}, {"   ", false}});
    auto* external = new ExternalDetail(m, "T1", "from the to-do app", {{"water", true}});
    // Both details get their own filled background, so each stands on its own colour in the grab
    // rather than on the sheet's.
    for (QWidget* d : {static_cast<QWidget*>(detail), static_cast<QWidget*>(external)}) {
        d->setAutoFillBackground(true);
        details->addWidget(d);
    }
    details->addStretch(1);
    columns->addLayout(details);
    host.hold(sheet);

    // Selection, renaming and dragging are set on the model after the columns exist, and each one
    // names a single row by its title.
    m.selection().setIDs({idOf(m.planner(), "selected")});
    m.setEditing(Editing::thing(idOf(m.planner(), "being renamed")));
    m.drag().setDragging({idOf(m.planner(), "dragged")});
    // The insertion line below the first row; the end line of the capped column.
    day->dropSpot().setSpot(DropSpot::below(ThingRow::rowID(idOf(m.planner(), "plain open thing"))));
    capped->dropSpot().setSpot(DropSpot::end());
    QCoreApplication::processEvents();
    if (RowFrame* hovered = day->row(ThingRow::rowID(idOf(m.planner(), "hovered")))) {
        // No real mouse is used: an enter event at (5, 5) inside the row is sent straight to it,
        // with the global point taken from mapToGlobal.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), hovered->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(hovered, &enter);
        // Drawn once its wash has faded in.
        EXPECT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(hovered->hoverAmount(), 1.0); }, 5000));
    }
    // adjustSize sizes the sheet to its layout, so the grab covers every column whatever width the
    // host gave it.
    sheet->adjustSize();
    const QImage image = sheet->grab().toImage();
    // The drag is ended once the picture is taken, before the host and the harness go out of
    // scope.
    m.drag().setDragging({});
    return image;
}

} // namespace

// Both details in their popovers as a person leaves them: steps added while open, the
// reminder switched on.
QImage popovers(ColorScheme scheme)
{
    Appearance appearance({scheme, nullptr, {}});
    appearance.makeAppWide();
    QCoreApplication::processEvents();
    ModelHarness h;
    AppModel& m = h.start();
    fill(h, m);
    // A single column for today in a 360-wide host; the popovers open from its rows.
    ViewHost host(360);
    auto* column = new ThingColumn(m, today);
    host.hold(column);
    // settle runs the event loop four times, so work queued by work queued in turn has a chance to
    // land before a check or a grab.
    const auto settle = [] {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    };
    // addSteps types into the detail's "newStep" field, pressing Return after each step; the field
    // is used without a check, so every detail passed in must have one.
    const auto addSteps = [&](QWidget* detail, const QStringList& steps) {
        auto* add = detail->findChild<QLineEdit*>("newStep");
        add->setFocus();
        for (const QString& step : steps) {
            QTest::keyClicks(add, step);
            QTest::keyClick(add, Qt::Key_Return);
        }
        settle();
    };
    QList<QImage> shots;

    m.setOpened(idOf(m.planner(), "plain open thing"));
    auto* row = qobject_cast<ThingRow*>(column->row(ThingRow::rowID(idOf(m.planner(), "plain open thing"))));
    addSteps(row->detail(), {"first step", "a second one", "and a third"});
    // Clicking the "remind" button switches the reminder on, which grows the popover once more
    // before the grab.
    row->detail()->findChild<QAbstractButton*>("remind")->click();
    settle();
    // After growing, the popover must still lie wholly within its screen's available area.
    EXPECT_TRUE(row->popover()->screen()->availableGeometry().contains(row->popover()->geometry()));
    shots.append(row->popover()->grab().toImage());
    // The first detail is closed before the family thing is opened, so only one popover is open at
    // a time.
    m.setOpened(std::nullopt);

    m.setOpenedExternal("T1");
    auto* family = qobject_cast<FamilyThingRow*>(column->row(FamilyThingRow::rowID("T1")));
    addSteps(family->detail(), {"fill the can", "the fern too"});
    shots.append(family->popover()->grab().toImage());
    m.setOpenedExternal(std::nullopt);
    settle();
    return sideBySide(shots, 16);
}

TEST(RowSheet, DrawsBothDetailPopoversGrownWithTheirContent)
{
    // inBothAppearances yields one picture per scheme, two in all, which the check below counts.
    const QList<QImage> pictures = inBothAppearances(&popovers);
    std::cout << "detail popovers: " << savePicture(sideBySide(pictures, 24), "detail-popovers.png").toStdString()
              << '\n';
    EXPECT_EQ(pictures.size(), 2);
}

TEST(RowSheet, DrawsEveryRowStateAndBothDetailsLightAndDark)
{
    // Motion is reduced only while drawing and the font is installed from its embedded copy into
    // the temp folder first; the app palette is then reset to light, since the dark render left
    // the dark one app-wide.
    ReduceMotion::setForTesting(true);
    PembyFont::install(PembyFont::embedded(), QDir::tempPath());
    const QImage light = render(ColorScheme::Light);
    const QImage dark = render(ColorScheme::Dark);
    QApplication::setPalette(Appearance::widgetPalette(ColorScheme::Light));
    ReduceMotion::setForTesting(false);

    // The light picture is laid over the dark one; the sheet takes the light picture's width, and
    // the white fill shows wherever the dark one is narrower.
    QImage sheet(light.width(), light.height() + dark.height(), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.drawImage(0, 0, light);
    p.drawImage(0, light.height(), dark);
    p.end();
    std::cout << "rows sheet: " << savePicture(sheet, "rows-sheet.png").toStdString() << '\n';
    // (2, 2) lies inside the 12-pixel margin, so it is background: paper's light colour in the
    // light picture, ink's light colour in the dark one.
    EXPECT_EQ(light.pixel(2, 2), Palette::paper.light().rgb());
    EXPECT_EQ(dark.pixel(2, 2), Palette::ink.light().rgb());
}
