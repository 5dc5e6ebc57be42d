/*
 * Tests the family's shared folder and store paths, and the change notice passed between sibling
 * apps. FamilyPaths::post sends a notice over a D-Bus connection, and FamilyNotice calls its
 * callback once for each notice it hears. The bus tests use a PrivateBus with one named connection
 * per app. Each registers the observer, makes a blocking round trip, posts, then waits with settle
 * for an exact count. Other tests call the observer's changed method directly and never touch the
 * bus. They show that the callback runs on a later event and not at all once the observer, its
 * receiver or the callback is gone.
 */
#include "familypaths.h"
#include "familynotice.h"
#include "privatebus.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Waits until `done` holds, as long as a loaded machine may take; then lets any stray
// delivery arrive.
template <class Pred>
void settle(Pred done)
{
    // Waits at most five seconds, polling every 5 ms, so a fast machine returns early.
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(5);
    // The extra 100 ms gives a duplicate delivery time to arrive, so the exact counts checked next
    // would catch it.
    QTest::qWait(100);
}

// A blocking call through the bus daemon: once it returns, everything this connection
// sent before (its match rules included) has been handled by the daemon.
void roundTrip(const QDBusConnection& connection)
{
    // The answer is ignored; only the blocking wait matters.
    connection.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
}

void deliverDirectly(FamilyNotice& observer)
{
    // Acts as if a notice had arrived, with no bus involved.
    QMetaObject::invokeMethod(&observer, "changed", Qt::DirectConnection);
}

} // namespace

TEST(PembySyncTest, FamilyPlacesLieInTheUsersDataFolder)
{
    // Test mode moves writableLocation to a test folder, so the expected paths come from the same
    // call.
    QStandardPaths::setTestModeEnabled(true);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_EQ(FamilyPaths::familyFolder(), QDir(data).filePath("Pemby"));
    EXPECT_EQ(FamilyPaths::storePath(), QDir(data).filePath("Pemby/family.db"));
    EXPECT_EQ(FamilyPaths::notesFolderURL(), QDir(data).filePath("Pemby/notes"));
}

TEST(PembySyncTest, OwnPostComesBackExactlyOnce)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection planner = bus.connect("planner");
    FamilyNotice observer;
    int calls = 0;
    observer.setOnChanged([&] { ++calls; });
    ASSERT_TRUE(observer.observe(planner));
    // Without this round trip the post could reach the daemon before the observer's match rule and
    // be missed.
    roundTrip(planner);

    EXPECT_TRUE(FamilyPaths::post(planner));
    settle([&] { return calls >= 1; });
    // The posting connection hears its own signal once, not twice.
    EXPECT_EQ(calls, 1);
}

TEST(PembySyncTest, SiblingPostsArriveOnceEach)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection planner = bus.connect("planner");
    QDBusConnection todo = bus.connect("todo");
    QDBusConnection notes = bus.connect("notes");
    FamilyNotice observer;
    int calls = 0;
    observer.setOnChanged([&] { ++calls; });
    ASSERT_TRUE(observer.observe(planner));
    roundTrip(planner);

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(FamilyPaths::post(todo));
    ASSERT_TRUE(FamilyPaths::post(notes));
    ASSERT_TRUE(FamilyPaths::post(planner));
    settle([&] { return calls >= 5; });
    EXPECT_EQ(calls, 5);

    // The sibling's side hears the planner's post too: one signal, every listener.
    FamilyNotice sibling;
    int siblingCalls = 0;
    sibling.setOnChanged([&] { ++siblingCalls; });
    ASSERT_TRUE(sibling.observe(todo));
    roundTrip(todo);
    ASSERT_TRUE(FamilyPaths::post(planner));
    settle([&] { return calls >= 6 && siblingCalls >= 1; });
    EXPECT_EQ(calls, 6);
    EXPECT_EQ(siblingCalls, 1);
}

TEST(PembySyncTest, CallsBackAfterTheCurrentEventOncePerNotification)
{
    FamilyNotice observer;
    int calls = 0;
    observer.setOnChanged([&] { ++calls; });
    for (int i = 0; i < 3; ++i)
        deliverDirectly(observer);
    // Each delivery is only queued; the callback waits until the event loop runs.
    EXPECT_EQ(calls, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 3);
}

TEST(PembySyncTest, AReleasedObserverOrReceiverOrAnUnsetCallbackDoesNothing)
{
    int calls = 0;
    {
        auto observer = std::make_unique<FamilyNotice>();
        observer->setOnChanged([&] { ++calls; });
        deliverDirectly(*observer);
        observer.reset();  // gone before its queued call runs
        QCoreApplication::processEvents();
    }
    {
        FamilyNotice observer;
        auto model = std::make_unique<QObject>();
        observer.setOnChanged([&] { ++calls; }, model.get());
        // The receiver is destroyed before delivery, so the callback tied to it must not run.
        model.reset();
        deliverDirectly(observer);
        QCoreApplication::processEvents();
    }
    {
        FamilyNotice observer;
        observer.setOnChanged([&] { ++calls; });
        // An empty function clears the callback.
        observer.setOnChanged({});
        EXPECT_FALSE(observer.hasOnChanged());
        deliverDirectly(observer);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(calls, 0);

    // An observer released while registered on a live bus is simply no longer called.
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection planner = bus.connect("planner");
    auto observer = std::make_unique<FamilyNotice>();
    observer->setOnChanged([&] { ++calls; });
    ASSERT_TRUE(observer->observe(planner));
    roundTrip(planner);
    // Destroyed while registered; the post that follows must reach no callback.
    observer.reset();
    EXPECT_TRUE(FamilyPaths::post(planner));
    // A fixed wait, since there is no count to wait for.
    QTest::qWait(150);
    EXPECT_EQ(calls, 0);
}

TEST(PembySyncTest, WithoutABusPostingAndObservingDoNothing)
{
    // One named connection never opened, and one to a socket path that does not exist; neither is
    // connected.
    const QDBusConnection never(QStringLiteral("pemby-never-connected"));
    const QDBusConnection broken =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/pemby-bus"), QStringLiteral("pemby-broken"));
    for (const QDBusConnection& bus : {never, broken}) {
        ASSERT_FALSE(bus.isConnected());
        EXPECT_FALSE(FamilyPaths::post(bus));
        FamilyNotice observer;
        int calls = 0;
        observer.setOnChanged([&] { ++calls; });
        EXPECT_FALSE(observer.observe(bus));
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, 0);
    }
    // Drops the named connection made by connectToBus.
    QDBusConnection::disconnectFromBus(QStringLiteral("pemby-broken"));
}
