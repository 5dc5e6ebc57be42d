// The inline edit field finishes exactly once: Return commits and keeps going, losing
// the keys commits, Escape cancels, a field that never gets the keys cancels, and a
// field the model takes away commits what was typed (a new thing) or nothing (a rename).
#include "boardselection.h"
#include "editfield.h"
#include "modelharness.h"
#include "openthings.h"

#include <QApplication>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const Day today{2026, 3, 4};

// Log lines of the "drag" category, as the field writes them.
QStringList* captured = nullptr;
QtMessageHandler previousHandler = nullptr;
void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Messages of the drag category are swallowed into the list. All other messages go on to the
    // handler that was installed before.
    if (captured && context.category && QByteArray(context.category) == "app.pemby.planner.drag")
        captured->append(message);
    else if (previousHandler)
        previousHandler(type, context, message);
}

struct LogCapture {
    QStringList lines;
    LogCapture()
    {
        // Info-level messages are enabled for the drag category so that the field's messages reach
        // the handler.
        QLoggingCategory::setFilterRules(QStringLiteral("app.pemby.planner.drag.info=true"));
        captured = &lines;
        previousHandler = qInstallMessageHandler(capture);
    }
    ~LogCapture()
    {
        // The earlier handler comes back and capturing stops. The filter rules are left as they
        // are.
        qInstallMessageHandler(previousHandler);
        captured = nullptr;
    }
};

// What a column does with its new-thing line: adds on commit, opens a fresh field after
// Return, leaves editing otherwise, and takes the field away when the model stops
// editing here.
class NewThingLine {
public:
    // When the model's editing moves off this place's new-thing line, the field is removed with
    // deleteLater. That is the model taking the field away.
    NewThingLine(AppModel& model, QWidget* host) : model_(model), host_(host)
    {
        follow_ = QObject::connect(&model_.openThings(), &OpenThings::editingChanged, host_, [this] {
            // field is a QPointer, so once the field is deleted it reads null and is not deleted
            // again.
            if (model_.editing() != Editing::newThing(place) && field)
                field->deleteLater();
        });
    }
    // The connection's context is host_, which outlives this object, and the lambda captures this.
    // It has to be disconnected by hand.
    ~NewThingLine() { QObject::disconnect(follow_); }

    void open()
    {
        // Editing is set before the field exists, so follow_ does not remove the new field.
        model_.setEditing(Editing::newThing(place));
        field = new EditField(QString(), QString(), QFont(), false, host_);
        // An added thing gets selected. After Return, editing stays on, which is what stillEditing
        // checks. Any other ending clears editing if it is still this line's, and follow_ then
        // removes the field.
        QObject::connect(field, &EditField::committed, field, [this](const QString& text, EditField::Ending how) {
            endings.append(how);
            const auto id = model_.add(text, place);
            if (id)
                model_.selection().select(*id);
            if (id && EditField::keepsGoing(how))
                return;  // a column opens a fresh field here
            if (model_.editing() == Editing::newThing(place))
                model_.setEditing(std::nullopt);
        });
        // Clearing editing on a cancel also removes the field through follow_.
        QObject::connect(field, &EditField::cancelled, field, [this] {
            ++cancels;
            model_.setEditing(std::nullopt);
        });
        // The removal callback holds the model and place by value and not this, so it does not
        // depend on the NewThingLine still existing when the field goes.
        AppModel* model = &model_;
        const Place at = place;
        // On removal the typed text is added directly, without a committed signal. That is why the
        // teardown and hide cases record no ending yet still add "buy milk".
        field->commitOnRemoval(model, [model, at](const QString& text) { model->add(text, at); });
        host_->layout()->addWidget(field);
        field->show();
    }

    const Place place = Place::onDay(today);
    // Deletions clear this pointer, so a test can check whether the field still exists.
    QPointer<EditField> field;
    QList<EditField::Ending> endings;
    int cancels = 0;

private:
    AppModel& model_;
    QWidget* host_;
    QMetaObject::Connection follow_;
};

class EditFieldTest : public ::testing::Test {
protected:
    // The host is shown and active with a second line edit. Clicking that edit takes the keys from
    // the field within the same window.
    void SetUp() override
    {
        host.setLayout(new QVBoxLayout);
        other = new QLineEdit(&host);
        host.layout()->addWidget(other);
        host.resize(300, 120);
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }

    // Lets the field's checks run to their end.
    void settle() { QTest::qWait(6 * EditField::checkDelayMs); }

    QWidget host;
    QLineEdit* other = nullptr;
};

// Each value is a way of ending the edit, run once per case.
enum class Act { Return, ReturnThenLeave, Leave, Escape, EscapeThenLeave, TeardownTyped, TeardownBlank, HideTyped };

// Each case lists the titles expected to be added, the endings committed reports, the number of
// cancels, and whether the model should still be editing the new-thing line.
struct ProtocolCase {
    const char* name;
    const char* typed;
    Act act;
    QStringList added;
    QList<EditField::Ending> endings;
    int cancels;
    bool stillEditing;
};

} // namespace

TEST_F(EditFieldTest, FinishesExactlyOnceWhicheverComesFirst)
{
    using E = EditField::Ending;
    const ProtocolCase cases[] = {
        {"Return commits and keeps going", "buy milk", Act::Return, {"buy milk"}, {E::Return}, 0, true},
        {"the focus loss after Return adds nothing more", "buy milk", Act::ReturnThenLeave, {"buy milk"}, {E::Return},
         0, true},
        {"losing the keys commits without going on", "buy milk", Act::Leave, {"buy milk"}, {E::KeysLost}, 0, false},
        {"Escape cancels", "buy milk", Act::Escape, {}, {}, 1, false},
        {"no commit when the focus goes after Escape", "buy milk", Act::EscapeThenLeave, {}, {}, 1, false},
        {"a model change that takes the field keeps the typed text", "buy milk", Act::TeardownTyped, {"buy milk"},
         {}, 0, false},
        {"taken away with blank text adds nothing", "   ", Act::TeardownBlank, {}, {}, 0, false},
        {"hidden by its view with typed text keeps it", "buy milk", Act::HideTyped, {"buy milk"}, {}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh harness per case keeps titles from one case out of the next.
        ModelHarness fresh;
        AppModel* model = &fresh.start();
        NewThingLine line(*model, &host);
        line.open();
        // Typing waits until the field holds the keys, or the key clicks would go elsewhere.
        ASSERT_TRUE(QTest::qWaitFor([&] { return line.field && line.field->hasFocus(); }, 1000));
        QTest::keyClicks(line.field, QString::fromUtf8(c.typed));

        switch (c.act) {
        case Act::Return:
            QTest::keyClick(line.field, Qt::Key_Return);
            break;
        case Act::ReturnThenLeave:
            QTest::keyClick(line.field, Qt::Key_Return);
            // The field already finished on Return. The focus loss that follows must not commit
            // again, so endings holds only Return.
            QTest::mouseClick(other, Qt::LeftButton);
            break;
        case Act::Leave:
            QTest::mouseClick(other, Qt::LeftButton);
            break;
        case Act::Escape:
            QTest::keyClick(line.field, Qt::Key_Escape);
            break;
        case Act::EscapeThenLeave:
            QTest::keyClick(line.field, Qt::Key_Escape);
            if (line.field) {
                QTest::mouseClick(other, Qt::LeftButton);
            }
            break;
        case Act::TeardownTyped:
        case Act::TeardownBlank:
            // The notes screen ends every inline edit.
            model->setMode(Mode::Notes);
            break;
        case Act::HideTyped:
            // Hiding the field commits the typed text through the removal callback. Nothing clears
            // editing, so the model is still editing the new-thing line.
            line.field->hide();
            break;
        }
        // settle lets the field's checks run, and processEvents carries out the pending
        // deleteLater.
        settle();
        QCoreApplication::processEvents();

        EXPECT_EQ(titlesOn(*model, line.place), c.added);
        EXPECT_EQ(line.endings, c.endings);
        EXPECT_EQ(line.cancels, c.cancels);
        EXPECT_EQ(model->editing() == Editing::newThing(line.place), c.stillEditing);
        // A field that is still alive has to report itself finished.
        if (line.field) {
            EXPECT_TRUE(line.field->isFinished());
        }
        // Deleting a null QPointer does nothing. When the field still exists, deleting it must not
        // add anything later either.
        delete line.field;
        QCoreApplication::processEvents();
        // Nothing arrives late either.
        EXPECT_EQ(titlesOn(*model, line.place), c.added);
    }
}

TEST_F(EditFieldTest, ARenameTakenAwayChangesNothing)
{
    ModelHarness harness;
    AppModel* model = &harness.start();
    const auto id = model->add(QStringLiteral("call mum"), Place::onDay(today));
    ASSERT_TRUE(id);
    model->setEditing(Editing::thing(*id));
    int commits = 0;
    // true puts the caret at the end, so the typing below appends; the test after this one shows
    // false selecting the text. No commitOnRemoval is set, so removing the field can only go
    // through committed.
    auto* field = new EditField(QStringLiteral("call mum"), QString(), QFont(), true, &host);
    QObject::connect(field, &EditField::committed, field, [&](const QString& text) {
        ++commits;
        model->rename(*id, text);
    });
    QObject::connect(field, &EditField::cancelled, field, [&] { model->setEditing(std::nullopt); });
    host.layout()->addWidget(field);
    field->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 1000));
    QTest::qWait(20);
    // The caret went to the end: typing appends.
    QTest::keyClicks(field, QStringLiteral(" back"));
    EXPECT_EQ(field->text(), QStringLiteral("call mum back"));
    // Blank text would delete the thing if a rename committed on removal.
    field->clear();
    model->setMode(Mode::Notes);
    delete field;
    QCoreApplication::processEvents();
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(titlesOn(*model, Place::onDay(today)), QStringList{QStringLiteral("call mum")});
}

TEST_F(EditFieldTest, SelectsItsTextUnlessTheCaretGoesToTheEnd)
{
    // With false, the field selects its text when it gets the keys, so typing replaces the old
    // text.
    auto* field = new EditField(QStringLiteral("eventually"), QString(), QFont(), false, &host);
    host.layout()->addWidget(field);
    field->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus() && field->hasSelectedText(); }, 1000));
    QTest::keyClicks(field, QStringLiteral("someday"));
    EXPECT_EQ(field->text(), QStringLiteral("someday"));
    delete field;
}

TEST_F(EditFieldTest, AFieldThatNeverGetsTheKeysAsksFourTimesThenCancels)
{
    LogCapture log;
    // Its own window, which is not the active one when the field asks: the keys stay
    // with `host`.
    QWidget elsewhere;
    elsewhere.setLayout(new QVBoxLayout);
    elsewhere.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    int cancels = 0;
    int commits = 0;
    // The field sits in a window that is not active, so it never gets the keys. It asks again
    // three times, logging each time, and then logs and cancels exactly once.
    auto* field = new EditField(QString(), QString(), QFont(), false, &elsewhere);
    QObject::connect(field, &EditField::committed, field, [&] { ++commits; });
    QObject::connect(field, &EditField::cancelled, field, [&] { ++cancels; });
    elsewhere.layout()->addWidget(field);
    field->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancels > 0; }, 2000));
    // Waiting on after the first cancel shows that no second cancel and no commit follow.
    settle();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(log.lines,
              (QStringList{QStringLiteral("edit field asks for the keys again"),
                           QStringLiteral("edit field asks for the keys again"),
                           QStringLiteral("edit field asks for the keys again"),
                           QStringLiteral("edit field never got the keys; closing it")}));
    EXPECT_TRUE(field->isFinished());
}

TEST_F(EditFieldTest, KeysLentToAPopupOrAnotherWindowComeBackWithoutACommit)
{
    int commits = 0;
    auto* field = new EditField(QString(), QString(), QFont(), false, &host);
    QObject::connect(field, &EditField::committed, field, [&] { ++commits; });
    host.layout()->addWidget(field);
    field->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 1000));
    // Another window takes the activation and then gives it back. Unlike a click on another widget
    // in the same window, this must not commit; the field keeps going and holds the keys again.
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.close();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    settle();
    EXPECT_EQ(commits, 0);
    EXPECT_FALSE(field->isFinished());
    EXPECT_TRUE(field->hasFocus());
    delete field;
}

// The row that owns a field may delete it outright from the slot that hears it finish:
// the field touches nothing of itself afterwards, and nothing more is told.
TEST_F(EditFieldTest, ASlotMayDeleteTheFieldItHearsFinish)
{
    const struct {
        const char* name;
        Qt::Key key;
        int commits;
        int cancels;
    } cases[] = {
        {"Return", Qt::Key_Return, 1, 0},
        {"Escape", Qt::Key_Escape, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int commits = 0;
        int cancels = 0;
        // The pointer becomes null as soon as a slot deletes the field, so the check after the key
        // click can see the field is already gone.
        QPointer<EditField> field = new EditField(QStringLiteral("call mum"), QString(), QFont(), true, &host);
        QObject::connect(field, &EditField::committed, &host, [&] {
            ++commits;
            delete field;
        });
        QObject::connect(field, &EditField::cancelled, &host, [&] {
            ++cancels;
            delete field;
        });
        host.layout()->addWidget(field);
        field->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return field && field->hasFocus(); }, 1000));
        QTest::keyClick(field, c.key);
        // The field is gone as soon as the key click returns. The wait afterwards shows that
        // nothing more was reported.
        EXPECT_FALSE(field);
        settle();
        EXPECT_EQ(commits, c.commits);
        EXPECT_EQ(cancels, c.cancels);
    }
}
