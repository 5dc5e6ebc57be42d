// Which days the boards show, the main window's three texts, moving through weeks and
// months, and the heartbeat that picks up outside edits and a new day.
#include "appmodel.h"

#include "appmodelstate.h"
#include "appmodelmirror.h"
#include "familystore.h"
#include "logcategories.h"
#include "notesmodel.h"
#include "textfile.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace {

const QStringList& fullMonthNames()
{
    static const QStringList names{
        QStringLiteral("january"), QStringLiteral("february"), QStringLiteral("march"),     QStringLiteral("april"),
        QStringLiteral("may"),     QStringLiteral("june"),     QStringLiteral("july"),      QStringLiteral("august"),
        QStringLiteral("september"), QStringLiteral("october"), QStringLiteral("november"), QStringLiteral("december"),
    };
    return names;
}

QString number(qsizetype n)
{
    return QString::number(n);
}

// Sync id to day of the things carried by hand onto a day that had passed, until they
// roll back to today; JSON text in the settings, so that a later start knows them.
const QString carriedBackKey = QStringLiteral("rollOver.carriedBack");

QJsonObject carriedBackOf(const AppModel& m)
{
    const QVariant kept = m.defaults()->value(carriedBackKey);
    if (kept.typeId() != QMetaType::QString)
        return {};
    return QJsonDocument::fromJson(kept.toString().toUtf8()).object();
}

} // namespace

const QStringList& AppModel::dayNames()
{
    static const QStringList names{
        QStringLiteral("sun"), QStringLiteral("mon"), QStringLiteral("tue"), QStringLiteral("wed"),
        QStringLiteral("thu"), QStringLiteral("fri"), QStringLiteral("sat"),
    };
    return names;
}

const QStringList& AppModel::monthNames()
{
    static const QStringList names{
        QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
        QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("aug"),
        QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec"),
    };
    return names;
}

QList<Day> AppModel::weekDays() const
{
    const Day start = d_->anchor.startOfWeek(d_->firstWeekday());
    QList<Day> days;
    for (int i = 0; i < 7; ++i)
        days.append(start.adding(i));
    return days;
}

QList<QList<Day>> AppModel::monthWeeks() const
{
    const MonthKey month = d_->anchor.monthKey();
    const Day last = month.adding(1).first().adding(-1);
    QList<QList<Day>> weeks;
    for (Day start = month.first().startOfWeek(d_->firstWeekday()); !(last < start);) {
        QList<Day> week;
        for (int i = 0; i < 7; ++i)
            week.append(start.adding(i));
        weeks.append(week);
        const Day next = start.adding(7);
        if (!(start < next))
            break;
        start = next;
    }
    return weeks;
}

bool AppModel::weekendShares() const
{
    if (!settings().splitWeekend())
        return false;
    const QList<Day> days = weekDays();
    return d_->desktop.weekend.contains(days[5].weekday()) && d_->desktop.weekend.contains(days[6].weekday());
}

QString AppModel::title() const
{
    switch (d_->mode) {
    case Mode::Week: {
        const QList<Day> days = weekDays();
        const Day a = days.first();
        const Day b = days.last();
        QString text = monthNames()[a.month - 1] + u' ' + number(a.day) + u'-';
        if (b.monthKey() != a.monthKey())
            text += monthNames()[b.month - 1] + u' ';
        return text + number(b.day);
    }
    case Mode::Month:
        return fullMonthNames()[d_->anchor.month - 1];
    case Mode::Notes:
        return QStringLiteral("notes");
    }
    return {};
}

QString AppModel::subtitle() const
{
    const auto count = [this](const QList<Day>& days, qsizetype& all, qsizetype& done) {
        all = done = 0;
        for (const Day day : days) {
            for (const Thing& thing : d_->planner.things(Place::onDay(day))) {
                ++all;
                done += thing.done;
            }
        }
    };
    qsizetype all = 0;
    qsizetype done = 0;
    switch (d_->mode) {
    case Mode::Week: {
        const QList<Day> days = weekDays();
        const QString week = QStringLiteral("Week ") + number(days[3].isoWeek().week);
        count(days, all, done);
        if (all == 0)
            return week + QStringLiteral(" · nothing planned.");
        return week + QStringLiteral(" · ") + number(all - done) + QStringLiteral(" left. ") + number(done)
            + QStringLiteral(" done-ish.");
    }
    case Mode::Month: {
        QList<Day> inMonth;
        for (const QList<Day>& week : monthWeeks()) {
            for (const Day day : week) {
                if (day.monthKey() == d_->anchor.monthKey())
                    inMonth.append(day);
            }
        }
        count(inMonth, all, done);
        return number(d_->anchor.year) + QStringLiteral(" · ") + number(all) + QStringLiteral(" things. ") + number(done)
            + QStringLiteral(" done-ish.");
    }
    case Mode::Notes:
        switch (const qsizetype n = d_->notes->notes().size()) {
        case 0:
            return QStringLiteral("nothing written down. suspicious.");
        case 1:
            return QStringLiteral("1 note, shared with Pemby Notes.");
        default:
            return number(n) + QStringLiteral(" notes, shared with Pemby Notes.");
        }
    }
    return {};
}

QString AppModel::footnote(bool darkAppearance) const
{
    if (news().saveError())
        return *news().saveError();
    if (news().recoveryFile())
        return QStringLiteral("what couldn't be saved at the last quit is in ") + QDir::toNativeSeparators(*news().recoveryFile());
    if (news().rollOverHeld())
        return QStringLiteral("unfinished things stay where they are: ") + *news().rollOverHeld();
    if (news().fileNotice())
        return news().fileNotice()->text;
    if (news().syncError())
        return QStringLiteral("sync is off: ") + *news().syncError();
    if (syncWaits())
        return QStringLiteral("sync waits: another app is writing to the family store");
    if (d_->mode != Mode::Notes && !news().skippedPlanFiles().isEmpty())
        return pemby::skippedEntriesText(news().skippedPlanFiles());
    if (d_->mode != Mode::Notes && !news().skippedCalendars().isEmpty())
        return (news().skippedCalendars().size() == 1 ? QStringLiteral("a calendar over 16 MB was left out: ")
                                                 : QStringLiteral("calendars over 16 MB were left out: "))
            + news().skippedCalendars().join(QStringLiteral(", "));
    switch (d_->mode) {
    case Mode::Month:
        return darkAppearance ? QStringLiteral("One square per thing. Light means done.")
                              : QStringLiteral("One square per thing. Dark means done.");
    case Mode::Notes:
        if (d_->notes->saveError())
            return *d_->notes->saveError();
        if (!d_->notes->skippedFiles().isEmpty())
            return pemby::skippedEntriesText(d_->notes->skippedFiles());
        return QStringLiteral("The same notes as Pemby Notes. Edit them in either.");
    case Mode::Week:
        for (const Day day : weekDays()) {
            if (const int open = d_->planner.openCount(day); open > Planner::softCap)
                return QStringLiteral("that's ") + number(open) + QStringLiteral(" on ") + dayNames()[day.weekday() - 1]
                    + QStringLiteral(". bold.");
        }
        break;
    }
    return number(Planner::softCap) + QStringLiteral(" a day is plenty. The rest can wait.");
}

void AppModel::go(int steps)
{
    const Transition transition(*this);
    const Day moved = d_->mode == Mode::Month ? d_->anchor.monthKey().adding(steps).first() : d_->anchor.adding(7 * steps);
    assign(d_->anchor, moved, &AppModel::anchorChanged);
    selection().clear();
    setEmptyBannerSpent(true);
    d_->loadVisible();
}

void AppModel::goToday()
{
    const Transition transition(*this);
    setEmptyBannerSpent(true);
    assign(d_->anchor, d_->today, &AppModel::anchorChanged);
    d_->loadVisible();
}

void AppModel::showDay(Day day, Mode mode)
{
    const Transition transition(*this);
    setEmptyBannerSpent(true);
    assign(d_->anchor, day, &AppModel::anchorChanged);
    // A change to a board loads what it shows already; the board must not be read twice.
    if (!d_->switchMode(mode) || mode == Mode::Notes)
        d_->loadVisible();
}

void AppModel::refresh(const QDateTime& now)
{
    const Transition transition(*this);
    mirror_->checkFamilyStore();
    if (d_->mode == Mode::Notes)
        d_->notes->reloadInSteps();
    takeInOutsideEdits();
    // A recovery file the user dealt with (moved, deleted) is no news.
    if (news().recoveryFile() && !pemby::entryExists(*news().recoveryFile()))
        d_->forgetRecoveryFile();

    const Day day = d_->pinnedToday ? *d_->pinnedToday : Day::fromDateTime(now, d_->desktop.zone);
    if (day == d_->today) {
        // Today's week reads again: what waited for it comes now.
        if (news().rollOverHeld() && !d_->store.unreadableWeek(d_->today.monday())) {
            const int carried = d_->rollOverTo(d_->today);
            d_->save(true);
            if (carried > 0)
                showToast(number(carried) + QStringLiteral(" rolled over. we've all been there."));
        }
        return;
    }
    const bool anchorOnToday = d_->anchor == d_->today;
    assign(d_->today, day, &AppModel::todayChanged);
    // Yesterday's weeks want no more reminders: the next save looks at every week.
    d_->reminders->followAnew();
    if (anchorOnToday)
        assign(d_->anchor, day, &AppModel::anchorChanged);
    d_->readPlanFiles([day](PlannerStore& store, Planner& plan) { store.loadWeek(day.monday(), plan); });

    const int carried = d_->rollOverTo(day);
    d_->loadVisible();
    d_->save(true);
    if (carried > 0)
        showToast(number(carried) + QStringLiteral(" rolled over. we've all been there."));
}

void AppModel::readForSearch()
{
    const Transition transition(*this);
    d_->readPlanFiles([](PlannerStore& store, Planner& plan) { store.readForSearch(plan); });
}

void AppModel::takeInOutsideEdits()
{
    const Transition transition(*this);
    // The siblings are to see what the files say now, and a file the merge added to
    // gets the plan's side written back.
    if (!d_->rereadChangedFiles()) {
        d_->takeStoreNotices();
        return;
    }
    // Written back only where the plan now holds more than the files: lines written
    // by hand just now get their ids at the next save of the planner's own, not while
    // the editor that wrote them may still hold the file.
    const bool staleDropped = mirror_->takeStaleCopyDropped();
    if (d_->store.takeWriteWanted() || staleDropped)
        d_->save(true);
    else
        schedulePublication();
}

// Rolls unfinished things over to `day`, unless the day's week file can't be read:
// nothing leaves a file that reads for one that doesn't. Then they wait where they
// are, and the footnote says why. How many were carried.
int AppModel::State::rollOverTo(Day day)
{
    Planner rolled = planner;
    // What was carried onto its past day by hand and is still there keeps its count:
    // nobody put it off.
    QHash<SyncID, int> uncounted;
    const QJsonObject carriedBack = carriedBackOf(model);
    for (auto it = carriedBack.begin(); it != carriedBack.end(); ++it) {
        const auto thing = rolled.thingWithSyncID(SyncID(it.key()));
        const auto at = thing ? rolled.locate(thing->id) : std::nullopt;
        const auto carriedTo = Day::fromIso(it.value().toString());
        if (at && carriedTo && at->place == Place::onDay(*carriedTo) && thing->isCarriable())
            uncounted.insert(*thing->syncID, thing->zs);
    }
    const int carried = rolled.rollOver(day);
    // Only what would move is held back: with nothing to carry the footnote has nothing to say.
    const auto unreadable = carried > 0 ? store.unreadableWeek(day.monday()) : std::nullopt;
    // The footnote's text, which follows the save error's signal.
    model.news().setRollOverHeld(unreadable);
    if (unreadable) {
        qCWarning(lcStore) << "not rolling over:" << *unreadable;
        return 0;
    }
    for (auto it = uncounted.cbegin(); it != uncounted.cend(); ++it) {
        if (const auto thing = rolled.thingWithSyncID(it.key()))
            rolled.update(thing->id, [zs = *it](Thing& t) { t.zs = zs; });
    }
    // Every past day has rolled: what was kept for it is spent.
    if (!carriedBack.isEmpty())
        defaults->remove(carriedBackKey);
    setPlanner(std::move(rolled));
    return carried;
}

void AppModel::uncountRollBack(const QList<QUuid>& ids, Day day)
{
    d_->uncountRollBack(ids, day);
}

void AppModel::State::uncountRollBack(const QList<QUuid>& ids, Day day)
{
    if (!(day < today))
        return;
    QJsonObject carriedBack = carriedBackOf(model);
    for (const QUuid& id : ids) {
        const auto thing = planner.thing(id);
        if (thing && thing->syncID && thing->isCarriable())
            carriedBack.insert(thing->syncID->toString(), day.iso());
    }
    defaults->setValue(carriedBackKey, QString::fromUtf8(QJsonDocument(carriedBack).toJson(QJsonDocument::Compact)));
}

// After a re-read gave the things of the re-read files fresh ids: an inline edit, an
// open detail or a note sheet of such a thing follows it to its new id, or ends when
// it is gone.
bool AppModel::State::rereadChangedFiles()
{
    const Planner before = planner;
    const PlannerStore::FilesRead reread =
        readPlanFiles([](PlannerStore& store, Planner& plan) { store.reloadIfChanged(plan); });
    // The look may have started the kernel's watch afresh.
    if (writesFiles)
        folderWatch->watch(store.changeDescriptor());
    if (reread.isEmpty())
        return false;
    followReread(before);
    // A note whose text came in from another device: its rich text here follows it.
    QList<Thing> noted;
    planner.forEachChangedPlace(before, [&](const Place&, const QList<Thing>& was, const QList<Thing>& now) {
        for (const Thing& thing : now) {
            if (!thing.noteID)
                continue;
            const auto old = std::find_if(was.cbegin(), was.cend(), [&](const Thing& t) { return t.id == thing.id; });
            if (old == was.cend() || old->note != thing.note)
                noted.append(thing);
        }
    });
    model.thingNotes().followPlanText(noted);
    return true;
}

void AppModel::State::followReread(const Planner& before)
{
    // Things keep their id only as long as their file is not read again. The one being
    // edited is found again by its sync id, else where it stood under the same title,
    // so the edit field, the detail and the note sheet keep what was typed and save to
    // it.
    const auto follow = [&](const QUuid& id) -> std::optional<QUuid> {
        if (planner.locate(id))
            return id;
        const auto old = before.thing(id);
        const auto at = before.locate(id);
        if (!old || !at)
            return std::nullopt;
        if (old->syncID) {
            if (const auto found = planner.thingWithSyncID(*old->syncID))
                return found->id;
        }
        const QList<Thing> there = planner.things(at->place);
        if (at->index < there.size() && there[at->index].title == old->title)
            return there[at->index].id;
        return std::nullopt;
    };
    // Every thing found again under a new id, for the views' own references.
    QHash<QUuid, QUuid> reread;
    planner.forEachChangedPlace(before, [&](const Place&, const QList<Thing>& was, const QList<Thing>&) {
        for (const Thing& thing : was) {
            if (const auto now = follow(thing.id); now && *now != thing.id)
                reread.insert(thing.id, *now);
        }
    });
    scope->followReread(reread);
    if (model.editing() && model.editing()->isThing()) {
        const auto id = follow(model.editing()->thingID());
        model.setEditing(id ? std::optional<Editing>(Editing::thing(*id)) : std::nullopt);
    }
    if (model.opened())
        model.setOpened(follow(*model.opened()));
    if (model.editingNote())
        model.setEditingNote(follow(*model.editingNote()));
}
