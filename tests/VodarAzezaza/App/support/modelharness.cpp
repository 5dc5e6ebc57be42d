/*
 * Builds an AppModel for tests over temporary files, with recording or fake services that tests
 * read back: a settings ini, a family store database, and a notification scheduler driven by the
 * harness's own `now()`. `start()` always stops any earlier model first, and `stop()` destroys it
 * and flushes settings. The same order is followed before the family store is swapped, reopened or
 * broken. `Sibling` plays another app on a private bus that shares the family store, and it counts
 * the change notices it hears. Free helpers write week files, age files, wait on conditions and
 * count model signals.
 */
#include "modelharness.h"

#include "boarddrag.h"
#include "boardevents.h"
#include "boardselection.h"
#include "footnotenews.h"
#include "openthings.h"
#include "plansearch.h"
#include "markdown.h"
#include "familypaths.h"
#include "familynotice.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <gtest/gtest.h>

namespace {

// `age()` stamps files with this time and `fresh()` treats any file modified more than a year
// after it as rewritten since then.
const QDateTime longAgo(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc());

} // namespace

// Answers the index-th calendar read in a later event, as a real reader would. If the read's
// context is gone by then, the callback is skipped, and `processEvents` delivers it before
// returning.
void FakeCalendar::answer(qsizetype index, const EventLines& lines, const QStringList& tooLarge)
{
    ASSERT_LT(index, reads.size());
    const Read read = reads[index];
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [read, events = CalendarEvents{lines, tooLarge}] {
            if (read.context)
                read.done(events);
        },
        Qt::QueuedConnection);
    QCoreApplication::processEvents();
}

// The scheduler's clock is the harness's `now()`, its zone is UTC, and the hour is passed as
// given; the notifier appends to `shown`.
ModelHarness::ModelHarness()
    : settings_(std::make_unique<QSettings>(dir_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat))
    , family_(std::make_unique<FamilyStore>(dir_.filePath(QStringLiteral("family.db"))))
    , scheduler_(std::make_unique<NotificationScheduler>(std::make_unique<RecordingNotifier>(shown),
                                                          [this] { return now(); }, std::chrono::hours(1),
                                                          QTimeZone::utc()))
{
}

ModelHarness::~ModelHarness()
{
    stop();
}

AppModel& ModelHarness::start()
{
    // Only one model exists at a time: the old one is destroyed before the new one opens the same
    // folder, settings and store.
    stop();
    model_ = std::make_unique<AppModel>(folder(), today, settings_.get(), *family_, notesFolder(),
                                        notesAppFolder(), services());
    return *model_;
}

Launch::Host ModelHarness::launchHost(Day current, bool desktopPanel)
{
    Launch::Host host;
    host.tempFolder = root();
    host.standardSettings = [this] {
        return std::make_unique<QSettings>(root() + QStringLiteral("/user.ini"), QSettings::IniFormat);
    };
    host.sharedStore = [this]() -> FamilyStore& { return family(); };
    host.familyNotesFolder = notesFolder();
    host.siblingNotesFolder = notesAppFolder();
    host.currentDay = [current] { return current; };
    // With `desktopPanel` the launch gets no focus panel, as on a desktop that has none.
    host.services = [this, desktopPanel] {
        AppModel::Services given = services();
        if (desktopPanel)
            given.focusPanel.reset();
        return given;
    };
    return host;
}

AppModel::Services ModelHarness::services()
{
    AppModel::Services services;
    // Without a chosen bus, the model gets a connection under a name never connected here.
    services.bus = bus.value_or(QDBusConnection(QStringLiteral("pemby-test-no-bus")));
    services.readEvents = calendar.reader();
    // Each call makes a new ReminderCenter marked available, but all of them share the harness's
    // one scheduler.
    services.reminders = std::make_unique<ReminderCenter>(scheduler_.get(), true, zone);
    services.focusPanel = makeFocusPanel ? makeFocusPanel() : std::make_unique<FakeFocusPanel>(panel);
    services.now = [this] { return now(); };
    services.zone = zone;
    services.firstWeekday = localeFirstWeekday;
    services.weekend = weekend;
    services.syncDelay = syncDelay;
    // These are set only when a test chose them; otherwise AppModel's defaults stand.
    if (familyReadAsideBytes)
        services.familyReadAsideBytes = *familyReadAsideBytes;
    if (familyPublishStep)
        services.familyPublishStep = *familyPublishStep;
    services.toastDuration = toastDuration;
    services.recoveryFolders = QStringList{recoveryFolder()};
    services.clipboard = std::make_unique<FakeClipboard>(clipboard);
    services.takeHandoff = [this] { return PembyThings::takeHandoff(handoffFolder()); };
    // Records each URL and reports `desktopOpens`, so a test can make opening succeed or fail.
    services.openUrl = [this](const QUrl& url) {
        openedUrls.append(url);
        return desktopOpens;
    };
    services.activateApp = [this] { ++activations; };
    return services;
}

void ModelHarness::stop()
{
    model_.reset();
    settings_->sync();
}

void ModelHarness::usePrivateBus()
{
    privateBus = std::make_unique<PrivateBus>();
    ASSERT_TRUE(privateBus->isRunning());
    bus = privateBus->connect(QStringLiteral("planner"));
}

Sibling::Sibling(ModelHarness& harness)
    : store(harness.root() + QStringLiteral("/family.db"))
    , connection(harness.privateBus->connect(QStringLiteral("todo")))
    , planner_(harness.bus)
{
    auto* observer = new FamilyNotice;
    observer_.reset(observer);
    observer->setOnChanged([this] { ++heard; });
    EXPECT_TRUE(observer->observe(connection));
    // A blocking call through the daemon: once it returns, the match rule is in place.
    connection.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
}

void Sibling::post()
{
    EXPECT_TRUE(FamilyPaths::post(connection));
}

// Counts the notices that `operation` posts. The first marker drains earlier posts, and the last
// marker's own post is subtracted: two posts make `heard` rise by 3, and the function returns 2.
int Sibling::postsDuring(const std::function<void()>& operation)
{
    const auto marker = [this] {
        // A blocking call on the planner's connection returns once the daemon has handled
        // what the planner sent before it, so the sibling hears that ahead of the marker.
        if (planner_)
            planner_->interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
        const int before = heard;
        post();
        EXPECT_TRUE(waitUntil([&] { return heard > before; }));
        QTest::qWait(50);
    };
    marker();  // what was posted before has arrived
    const int before = heard;
    operation();
    marker();
    return heard - before - 1;
}

SharedThing Sibling::row(const QString& id, const QString& title, const std::optional<Day>& day, const QString& app)
{
    SharedThing thing;
    thing.id = id;
    thing.title = title;
    if (day)
        thing.day = day->iso();
    thing.sourceApp = app;
    return thing;
}

// Polls every 5 ms while processing events, then asks once more, so a condition met at the
// deadline still counts.
bool waitUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(5);
    return done();
}

bool waitForSync(AppModel& model)
{
    return waitUntil([&] { return !model.publicationPending(); });
}

// A directory stands where the store expects its database file.
void ModelHarness::breakFamilyStore()
{
    stop();
    const QString path = dir_.filePath(QStringLiteral("broken.db"));
    QDir().mkpath(path);
    family_ = std::make_unique<FamilyStore>(path);
}

// The old store is closed before a new one opens the same file with the given busy wait and a
// default clock.
void ModelHarness::setFamilyBusyTimeout(std::chrono::milliseconds wait)
{
    stop();
    family_.reset();
    family_ = std::make_unique<FamilyStore>(familyPath(), FamilyStore::Clock(), wait);
}

// The database and its -wal and -shm files are removed, so `make` starts from no file at all.
void ModelHarness::reopenFamilyStore(const std::function<void(const QString& path)>& make)
{
    stop();
    family_.reset();
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(familyPath() + suffix);
    make(familyPath());
    family_ = std::make_unique<FamilyStore>(familyPath());
}

void ModelHarness::put(const QString& name, const QString& text) const
{
    QDir().mkpath(folder());
    QFile file(folder() + u'/' + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

QString ModelHarness::text(const QString& name) const
{
    QFile file(folder() + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList ModelHarness::files() const
{
    return QDir(folder()).entryList(QDir::Files, QDir::Name);
}

// The file is opened read-write because setting its modification time needs an open handle.
void ModelHarness::age() const
{
    for (const QString& name : files()) {
        QFile file(folder() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
}

QStringList ModelHarness::fresh() const
{
    QStringList out;
    for (const QString& name : files()) {
        if (QFileInfo(folder() + u'/' + name).lastModified() > longAgo.addYears(1))
            out.append(name);
    }
    return out;
}

QList<QObject*> modelObjects(AppModel& model)
{
    return {&model, &model.selection(), &model.openThings(), &model.news(), &model.boardEvents(), &model.search(), &model.drag(), &model.settings(), &model.otherApps(), &model.focusMode(), &model.lists()};
}

// Spies on the object whose meta-object is exactly the one declaring the signal; the test fails
// when no model object has it.
SignalCount::SignalCount(AppModel& model, const ModelChanges::Signal& signal)
{
    for (QObject* object : modelObjects(model)) {
        if (object->metaObject() == signal.method().enclosingMetaObject())
            spy_ = std::make_unique<QSignalSpy>(object, signal.method());
    }
    if (!spy_)
        ADD_FAILURE() << "no part of the model has " << signal.name().toStdString();
}

SignalCount::~SignalCount() = default;

// Indexing `weekday() - 1` into a list that starts at "sun" reads weekday 1 as Sunday and 7 as
// Saturday.
QString weekFile(Day monday, const QList<std::pair<Day, QStringList>>& days)
{
    QString text = QStringLiteral("# %1 week %2\n").arg(monday.isoWeek().year).arg(monday.isoWeek().week);
    for (const auto& [day, lines] : days) {
        text += u'\n' + QStringLiteral("## ") + QStringList{"sun", "mon", "tue", "wed", "thu", "fri", "sat"}[day.weekday() - 1]
            + u' ' + day.iso() + u'\n';
        for (const QString& line : lines)
            text += line + u'\n';
    }
    return text;
}

// A failing store read fails the test and gives nullopt, the same as an id that isn't stored.
std::optional<SharedThing> storedRow(FamilyStore& store, const QString& id)
{
    const Result<QList<SharedThing>> rows = store.allThings();
    EXPECT_TRUE(rows.ok()) << rows.errorText().toStdString();
    if (rows.ok()) {
        for (const SharedThing& row : *rows) {
            if (row.id == id)
                return row;
        }
    }
    return std::nullopt;
}

QStringList titlesOn(const AppModel& model, const Place& place)
{
    QStringList out;
    for (const Thing& thing : model.planner().things(place))
        out.append(thing.title);
    return out;
}

// Gives a null QUuid when no title matches.
QUuid idOf(const Planner& plan, const QString& title)
{
    QUuid id;
    plan.forEachThing([&](const Place&, int, const Thing& t) {
        if (t.title == title)
            id = t.id;
        return t.title == title;
    });
    return id;
}

// A plain file named "blocker" stands where the notes folder's parent should be, so
// "blocker/notes" cannot be created.
void ModelHarness::blockNotesFolder()
{
    notesFolderName = QStringLiteral("blocker/notes");
    QFile blocker(root() + QStringLiteral("/blocker"));
    if (!blocker.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "couldn't put a file where the notes folder's parent should be";
}
