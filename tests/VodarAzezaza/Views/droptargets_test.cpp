// Drags through the rows and ends of real columns with real QMimeData: where the
// insertion line goes, move or copy, where dropped things land, text from elsewhere,
// other apps' things, and drags that end without a drop.
#include "boarddrag.h"
#include "boardselection.h"
#include "droptargets.h"
#include "emptyline.h"
#include "familythingrow.h"
#include "modelharness.h"
#include "otherapps.h"
#include "reducemotion.h"
#include "ruled.h"
#include "thingcolumn.h"
#include "thingrow.h"
#include "viewharness.h"

#include <QDrag>
#include <QDragLeaveEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const Day wednesday{2026, 3, 4};
const Day thursday{2026, 3, 5};
const Place today = Place::onDay(wednesday);
const Place tomorrow = Place::onDay(thursday);

// Two columns side by side, each with spare rows beyond its things so that end() finds an
// EmptyLine in both. Today's column starts with a, b and c; tomorrow's starts with x.
class DropTargetsTest : public ::testing::Test {
protected:
    DropTargetsTest()
    {
        h.syncDelay = 5ms;
        AppModel& m = h.start();
        // All four things go in through one commit. Today's titles read {"a", "b", "c"} in the
        // order they were added.
        m.commit([](Planner& p) {
            for (const char* title : {"a", "b", "c"})
                p.add(QString::fromUtf8(title), today);
            p.add(QStringLiteral("x"), tomorrow);
        });
        auto* board = new QWidget;
        auto* row = new QHBoxLayout(board);
        todays = new ThingColumn(m, today);
        todays->setMinRows(6);
        tomorrows = new ThingColumn(m, tomorrow);
        tomorrows->setMinRows(3);
        // AlignTop stops the layout from stretching a column to the board's height, so each column
        // is only as tall as its rows and its first row sits at the top.
        row->addWidget(todays, 0, Qt::AlignTop);
        row->addWidget(tomorrows, 0, Qt::AlignTop);
        host.resize(700, 400);
        host.hold(board);
    }
    // The runner is static and outlives the test, and the runners set below capture the test's
    // locals by reference. Clearing it here keeps a later test from calling a lambda whose locals
    // are gone.
    ~DropTargetsTest() override { RowDrag::setRunnerForTesting({}); }

    AppModel& model() { return h.model(); }
    QUuid id(const QString& title) { return idOf(model().planner(), title); }
    // A column finds its row widgets by ThingRow::rowID of the thing's id, so a title lookup must
    // go through the model first.
    QWidget* row(ThingColumn* column, const QString& title) { return column->row(ThingRow::rowID(id(title))); }
    // The column's end target is the first EmptyLine among its lines. The result is nullptr when
    // the column shows none.
    QWidget* end(ThingColumn* column)
    {
        for (QWidget* line : column->lines()) {
            if (qobject_cast<EmptyLine*>(line))
                return line;
        }
        return nullptr;
    }
    // An InsertionLine is a direct child of the row that shows it, and its edge tells whether it
    // is drawn at the top or the bottom. nullopt means this row shows no line.
    static std::optional<Qt::Edge> lineOn(QWidget* line)
    {
        auto* insertion = line->findChild<InsertionLine*>(QString(), Qt::FindDirectChildrenOnly);
        return insertion ? insertion->edge() : std::nullopt;
    }
    // The sibling row, T1 on the first fixed day, is written into the family store. The refresh is
    // what makes today's column show a FamilyThingRow for it.
    void addOtherAppsThing()
    {
        h.family().upsert(Sibling::row("T1", "water the plants", wednesday));
        model().refreshFromFamily();
    }

    ModelHarness h;
    ViewHost host;
    ThingColumn* todays = nullptr;
    ThingColumn* tomorrows = nullptr;
};

} // namespace

TEST_F(DropTargetsTest, TheSpotFollowsThePointerAndBelongsToTheTargetUnderIt)
{
    const auto text = textData("from elsewhere");
    DropSpotState& spot = todays->dropSpot();
    QWidget* b = row(todays, "b");
    QWidget* c = row(todays, "c");

    // On b, y 16 still counts as the upper half and y 17 as the lower, so the boundary lies just
    // past 16.
    ASSERT_TRUE(hoverDrag(b, QPointF(10, 16), *text));
    EXPECT_EQ(spot.spot(), DropSpot::above(ThingRow::rowID(id("b")))) << "16 from the top is still the upper half";
    EXPECT_EQ(lineOn(b), Qt::TopEdge);
    hoverDrag(b, QPointF(10, 17), *text);
    EXPECT_EQ(spot.spot(), DropSpot::below(ThingRow::rowID(id("b"))));
    EXPECT_EQ(lineOn(b), Qt::BottomEdge);

    // The same gap, now owned by the next row: the line moves onto it.
    hoverDrag(c, QPointF(10, 4), *text);
    EXPECT_EQ(spot.spot(), DropSpot::above(ThingRow::rowID(id("c"))));
    EXPECT_EQ(lineOn(b), std::nullopt);
    EXPECT_EQ(lineOn(c), Qt::TopEdge);
    // A leave that reaches b only now finds c's spot, and leaves it.
    QDragLeaveEvent late;
    // The leave goes straight to b's RowDrop filter, as if it arrived late. By then the spot
    // belongs to c, so b's leave must leave c's spot alone.
    static_cast<QObject*>(b->findChild<RowDrop*>())->eventFilter(b, &late);
    EXPECT_EQ(spot.spot(), DropSpot::above(ThingRow::rowID(id("c"))));

    // Hovering the EmptyLine makes the spot DropSpot::end(). The line moves onto the EmptyLine's
    // top edge and off c.
    hoverDrag(end(todays), QPointF(10, 10), *text);
    EXPECT_EQ(spot.spot(), DropSpot::end());
    EXPECT_EQ(lineOn(end(todays)), Qt::TopEdge);
    EXPECT_EQ(lineOn(c), std::nullopt);
    // A leave with no drop clears both the spot and the line.
    leaveDrag(end(todays));
    EXPECT_EQ(spot.spot(), std::nullopt);
    EXPECT_EQ(lineOn(end(todays)), std::nullopt);
    EXPECT_EQ(tomorrows->dropSpot().spot(), std::nullopt) << "each column has its own spot";
}

TEST_F(DropTargetsTest, OwnThingsMoveToWhereTheLineWas)
{
    struct Case {
        const char* name;
        const char* onto;  // none: the column's end
        qreal y;
        QStringList order;
    };
    const Case cases[] = {
        {"upper half of b: above b", "b", 10, {"a", "x", "b", "c"}},
        {"16 exactly is still above", "b", 16, {"a", "x", "b", "c"}},
        {"lower half of b: below b", "b", 16.5, {"a", "b", "x", "c"}},
        {"the end: after everything", nullptr, 10, {"a", "b", "c", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first puts x back at the end of tomorrow's column, so every case starts from
        // a, b, c in today's column whatever the case before it did.
        model().move(id("x"), tomorrow, std::nullopt);
        // beginDrag marks x as dragged from this window and gives the text the drag carries. That
        // mark is why the drop below is proposed as a move and not a copy.
        const QString text = model().drag().beginDrag(id("x"));
        const auto data = textData(text);
        QWidget* target = c.onto ? row(todays, c.onto) : end(todays);
        const DropAnswer answer = dropOn(target, QPointF(10, c.y), *data);
        EXPECT_TRUE(answer.entered);
        EXPECT_EQ(answer.proposed, Qt::MoveAction) << "a drag from this window moves";
        EXPECT_TRUE(answer.accepted);
        EXPECT_EQ(titlesOn(model(), today), c.order);
        // After the drop the model no longer holds a dragged thing and the column no longer holds
        // a spot.
        EXPECT_TRUE(model().drag().dragging().isEmpty());
        EXPECT_EQ(todays->dropSpot().spot(), std::nullopt);
    }
}

TEST_F(DropTargetsTest, TextFromElsewhereIsCopiedInAndTheDropSaysWhetherItWasTaken)
{
    const auto plumber = textData("call the plumber");
    DropAnswer answer = dropOn(end(tomorrows), QPointF(10, 10), *plumber);
    // Text the model did not start a drag for is proposed as a copy and added as a new thing at
    // the drop spot, here after x.
    EXPECT_EQ(answer.proposed, Qt::CopyAction);
    EXPECT_TRUE(answer.accepted);
    EXPECT_EQ(titlesOn(model(), tomorrow), (QStringList{"x", "call the plumber"}));

    // Whitespace-only text is still text, so the drag is entered. Nothing can be made of it, so
    // the drop is refused and the model stays as it was.
    const auto blank = textData("   \n  ");
    answer = dropOn(row(tomorrows, "x"), QPointF(10, 10), *blank);
    EXPECT_TRUE(answer.entered);
    EXPECT_FALSE(answer.accepted) << "nothing could be made of it";
    EXPECT_EQ(titlesOn(model(), tomorrow), (QStringList{"x", "call the plumber"}));

    // A drag with only image data is never entered, so no spot is set either.
    QMimeData picture;
    picture.setData("image/png", QByteArray("\x89PNG", 4));
    answer = dropOn(end(tomorrows), QPointF(10, 10), picture);
    EXPECT_FALSE(answer.entered) << "only text is taken";
    EXPECT_FALSE(answer.accepted);
    EXPECT_EQ(tomorrows->dropSpot().spot(), std::nullopt);
}

TEST_F(DropTargetsTest, AnOtherAppsRowKeepsItsPlaceByTheHalfThatWasHit)
{
    addOtherAppsThing();
    // Index 1 puts x right after a. T1 still stands after all of today's own things.
    model().move(id("x"), today, 1);  // a, x, b, c; the other app's thing stands last
    model().selection().setIDs({});
    const QString rowID = FamilyThingRow::rowID("T1");
    auto* theirs = todays->row(rowID);
    ASSERT_TRUE(theirs);
    // This reads the column's widget order, naming the other app's row T1 and skipping lines that
    // are neither kind of row.
    const auto order = [&] {
        QStringList out;
        for (QWidget* line : todays->lines()) {
            if (auto* mine = qobject_cast<ThingRow*>(line))
                out.append(mine->thing().title);
            else if (qobject_cast<FamilyThingRow*>(line))
                out.append("T1");
        }
        return out;
    };
    EXPECT_EQ(order(), (QStringList{"a", "x", "b", "c", "T1"}));

    // Lower half: the other app's thing stays above what lands.
    auto data = textData(model().drag().beginDrag(id("a")));
    // y 24 is the lower half of T1's row, so a lands after T1, at the very end, and leaves the
    // front.
    EXPECT_TRUE(dropOn(theirs, QPointF(10, 24), *data).accepted);
    EXPECT_EQ(order(), (QStringList{"x", "b", "c", "T1", "a"}));

    // Upper half: what lands goes above it.
    data = textData(model().drag().beginDrag(id("a")));
    // y 8 is the upper half of T1's row, so a moves to just above T1.
    EXPECT_TRUE(dropOn(todays->row(rowID), QPointF(10, 8), *data).accepted);
    EXPECT_EQ(order(), (QStringList{"x", "b", "c", "a", "T1"}));
}

TEST_F(DropTargetsTest, ARowStartsItsDragAndTheDragEndsHoweverItEnds)
{
    QWidget* x = row(tomorrows, "x");
    QWidget* target = row(todays, "a");
    bool dimmedWhileDragged = false;
    Qt::DropAction proposed = Qt::IgnoreAction;
    // The runner stands in for running the real QDrag the row built. Here it drops the drag's own
    // data on a's lower half while the drag is still live, and it answers Move only when the drop
    // was accepted.
    RowDrag::setRunnerForTesting([&](QDrag& drag) {
        // Read inside the runner, this shows whether x is dimmed while it is being dragged.
        dimmedWhileDragged = qobject_cast<ThingRow*>(row(tomorrows, "x"))->isDimmed();
        const DropAnswer answer = dropOn(target, QPointF(10, 24), *drag.mimeData());
        proposed = answer.proposed;
        return answer.accepted ? Qt::MoveAction : Qt::IgnoreAction;
    });
    // The drag starts from the row's own press-and-move handling.
    pressAndDrag(x);
    EXPECT_TRUE(dimmedWhileDragged);
    EXPECT_EQ(proposed, Qt::MoveAction);
    // y 24 is the lower half of a, so x lands between a and b.
    EXPECT_EQ(titlesOn(model(), today), (QStringList{"a", "x", "b", "c"}));
    EXPECT_TRUE(model().drag().dragging().isEmpty());

    // Cancelled over a target: nothing is left of the drag.
    RowDrag::setRunnerForTesting([&](QDrag& drag) {
        hoverDrag(row(todays, "c"), QPointF(10, 10), *drag.mimeData());
        return Qt::IgnoreAction;
    });
    pressAndDrag(row(todays, "b"));
    EXPECT_TRUE(model().drag().dragging().isEmpty());
    EXPECT_FALSE(model().drag().isDraggingInside());
    EXPECT_EQ(todays->dropSpot().spot(), std::nullopt) << "no insertion line left behind";
    EXPECT_FALSE(qobject_cast<ThingRow*>(row(todays, "b"))->isDimmed());

    // So a later drop from elsewhere brings its text instead of moving b.
    const auto text = textData("from elsewhere");
    EXPECT_TRUE(dropOn(end(tomorrows), QPointF(10, 10), *text).accepted);
    EXPECT_EQ(titlesOn(model(), today), (QStringList{"a", "x", "b", "c"}));
    EXPECT_EQ(titlesOn(model(), tomorrow), (QStringList{"from elsewhere"}));
}

// The model, and its drag with it, may go while a drag runs (another folder was
// chosen meanwhile): the drag then ends without reaching for either.
TEST(RowDragTest, AModelThatGoesWhileItsDragRunsIsNotReached)
{
    ModelHarness h;
    h.start();
    QWidget source;
    source.resize(120, 32);
    bool ran = false;
    // The runner stops the harness, which takes away the model and its drag while the drag is
    // still running.
    RowDrag::setRunnerForTesting([&](QDrag& drag) {
        EXPECT_EQ(drag.mimeData()->text(), "x");
        h.stop();
        ran = true;
        return Qt::IgnoreAction;
    });
    // run gets the source widget, the model's drag and the text to carry. The drag has to end
    // without touching either after the runner returns.
    RowDrag::run(&source, h.model().drag(), "x");
    // This test has no fixture destructor, so it clears the runner itself.
    RowDrag::setRunnerForTesting({});
    EXPECT_TRUE(ran);
}

TEST_F(DropTargetsTest, AnOtherAppsThingIsDraggedByItsIdToAnotherDay)
{
    addOtherAppsThing();
    // Selecting a first lets the runner show that dragging the other app's row clears the
    // planner's own selection.
    model().selection().select(id("a"));
    auto* theirs = qobject_cast<FamilyThingRow*>(todays->row(FamilyThingRow::rowID("T1")));
    ASSERT_TRUE(theirs);
    QString carried;
    bool dimmed = false;
    // The drag carries the other app's id T1, not its title. The runner also checks that the row
    // is dimmed and that T1 is the selected external thing.
    RowDrag::setRunnerForTesting([&](QDrag& drag) {
        carried = drag.mimeData()->text();
        dimmed = theirs->isDimmed();
        EXPECT_TRUE(model().selection().ids().isEmpty()) << "the own selection goes";
        EXPECT_EQ(model().otherApps().selectedExternal(), "T1");
        // Dropping that id on tomorrow's end moves the external thing to that day.
        return dropOn(end(tomorrows), QPointF(10, 10), *drag.mimeData()).accepted ? Qt::MoveAction : Qt::IgnoreAction;
    });
    pressAndDrag(theirs);
    EXPECT_EQ(carried, "T1");
    EXPECT_TRUE(dimmed);
    EXPECT_EQ(model().drag().draggingExternal(), std::nullopt);
    EXPECT_EQ(model().otherApps().externalThing("T1")->day, thursday.iso());
    EXPECT_FALSE(todays->row(FamilyThingRow::rowID("T1"))) << "it left today's column";
    // Tomorrow still holds only x among the planner's own things, so the drop moved the external
    // thing and made no copy of it.
    EXPECT_TRUE(model().planner().things(tomorrow).size() == 1) << "no thing of the planner's own was made";
}

TEST_F(DropTargetsTest, TheRowsThatStaySlideToTheirPlacesUnlessMotionIsReduced)
{
    // The reduced case runs first. Each case brings x back to tomorrow's column before it starts.
    for (const bool reduced : {true, false}) {
        SCOPED_TRACE(reduced ? "Reduce Motion" : "animated");
        ReduceMotion::setForTesting(reduced);
        model().move(id("x"), tomorrow, std::nullopt);
        QWidget* c = row(todays, "c");
        // c's y before the drop. x landing below a pushes b and c down by one Ruled::lineHeight.
        const int from = c->y();
        const auto data = textData(model().drag().beginDrag(id("x")));
        ASSERT_TRUE(dropOn(row(todays, "a"), QPointF(10, 24), *data).accepted);
        const int to = from + Ruled::lineHeight;
        if (reduced) {
            EXPECT_EQ(c->y(), to) << "at once";
        } else {
            // When animated, c is still at its old y right after the drop. qWaitFor then polls up
            // to 2000 ms for c to arrive.
            EXPECT_EQ(c->y(), from) << "on its way";
            EXPECT_TRUE(QTest::qWaitFor([&] { return c->y() == to; }, 2000));
        }
        // x appears at once in b's old slot, which is one line above c's old y.
        EXPECT_EQ(row(todays, "x")->y(), from - Ruled::lineHeight) << "what lands appears in its place";
        EXPECT_EQ(c->height(), Ruled::lineHeight);
    }
    // ReduceMotion is global, so it is reset for later tests.
    ReduceMotion::setForTesting(false);
}
