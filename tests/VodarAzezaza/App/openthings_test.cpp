// What is open on a thing: its own properties, told in their place in the model's notice.
#include "appmodel.h"
#include "boardselection.h"
#include "modelharness.h"
#include "openthings.h"

#include <gtest/gtest.h>

namespace {

const Place today = Place::onDay(Day{2026, 3, 4});

} // namespace

// Opening a detail ends the edit and selects the thing, one operation: the selection's
// signals go first, then what is open, in the order the part declares them.
TEST(OpenThings, ItsSignalsComeAfterTheSelections)
{
    ModelHarness h;
    AppModel& m = h.start();
    const QUuid milk = *m.add("buy milk", today);
    m.selection().clear();
    m.setEditing(Editing::newThing(today));
    QList<QByteArray> told;
    QObject::connect(&m.transitions(), &ModelTransitions::ended, [&](const ModelChanges& changes) {
        for (const ModelChanges::Signal& signal : changes.changed())
            told.append(signal.name());
    });
    m.openDetail(milk);
    const QList<QByteArray> expected{"selectionChanged", "selectionAnchorChanged", "editingChanged", "openedChanged"};
    EXPECT_EQ(told, expected);
    EXPECT_EQ(m.openThings().opened(), milk);
    EXPECT_EQ(m.editing(), std::nullopt);
}

// The note sheet of a thing that goes closes with it; a place sheet stays.
TEST(OpenThings, AThingThatGoesClosesItsNoteSheetAndDetail)
{
    ModelHarness h;
    AppModel& m = h.start();
    const QUuid milk = *m.add("buy milk", today);
    m.openNote(milk);
    EXPECT_EQ(m.openThings().editingNote(), milk);
    SignalCount note(m, &OpenThings::editingNoteChanged);
    m.setZoomed(today);
    m.deleteThing(milk, true);
    EXPECT_EQ(m.openThings().editingNote(), std::nullopt);
    EXPECT_EQ(note(), 1);
    EXPECT_EQ(m.openThings().zoomed(), today) << "a place stays open when a thing of it goes";
}
