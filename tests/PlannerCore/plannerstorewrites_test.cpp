// What a save does with the files around it: a save of another program's landing at
// the moment of the planner's, a private or read-only file, a file too large to write
// back, and temporary files left by a write that was killed.

#include "plannerstore.h"

#include "markdown.h"
#include "support/markdowntesting.h"
#include "support/plannertesting.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {

const Day week5 = day("2024-01-29");
const Day wednesday5 = day("2024-01-31");
const QString weekName = QStringLiteral("2024-W05.md");

class Folder {
public:
    Folder() : path_(root_.filePath(QStringLiteral("Plan"))) { QDir().mkpath(path_); }
    const QString& path() const { return path_; }
    QString file(const QString& name) const { return path_ + u'/' + name; }
    void put(const QString& name, const QByteArray& bytes) const
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QString text(const QString& name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QStringList names() const
    {
        return QDir(path_).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    QStringList conflictCopies() const { return names().filter(QStringLiteral("conflict")); }
    unsigned mode(const QString& name) const
    {
        struct stat entry {};
        return ::lstat(QFile::encodeName(file(name)).constData(), &entry) == 0 ? entry.st_mode & 07777 : 0;
    }
    void chmod(const QString& name, unsigned mode) const
    {
        ASSERT_EQ(::chmod(QFile::encodeName(file(name)).constData(), mode), 0);
    }

private:
    QTemporaryDir root_;
    QString path_;
};

// The week's file holding these things, each with a sync id of its title, as the
// planner writes its things.
QByteArray weekText(const QStringList& titles)
{
    Planner plan;
    for (const QString& title : titles) {
        Thing thing = Thing::make(title);
        thing.syncID = SyncID(title);
        plan.days[week5].append(thing);
    }
    return Markdown::encodeWeek(week5, plan).toUtf8();
}

// Runs `outside` once, at `when` of the write of `path`.
struct Hook {
    Hook(pemby::WriteStep when, QString path, std::function<void()> outside)
    {
        // The write calls a copy of the hook: what it has done is kept outside it.
        auto done = std::make_shared<bool>(false);
        pemby::setWriteStepHook([when, path = std::move(path), outside = std::move(outside), done](
                                    pemby::WriteStep step, const QString& target, const QString&) {
            if (step == when && target == path && !std::exchange(*done, true))
                outside();
        });
    }
    ~Hook() { pemby::setWriteStepHook({}); }
};

} // namespace

// An editor or a sync tool saving the week file at the very moment of the planner's
// save: its text is never lost. Taken in, the two are merged and written together; kept
// beside, the file holds theirs and a conflict copy the planner's.
TEST(PlannerStoreWrites, AnOutsideSaveAtTheMomentOfTheSaveIsKept)
{
    enum class How { InPlace, TempAndRename };
    using Outside = PlannerStore::OutsideChange;
    for (const How how : {How::InPlace, How::TempAndRename}) {
        for (const pemby::WriteStep when : {pemby::WriteStep::Filled, pemby::WriteStep::Looked}) {
            for (const Outside outside : {Outside::KeepBeside, Outside::TakeIn}) {
                SCOPED_TRACE(QStringLiteral("%1 at step %2, %3")
                                 .arg(how == How::InPlace ? "in place" : "temp+rename")
                                 .arg(int(when))
                                 .arg(outside == Outside::TakeIn ? "taken in" : "kept beside")
                                 .toStdString());
                Folder folder;
                folder.put(weekName, weekText({"old"}));
                PlannerStore store(folder.path());
                Planner plan;
                store.loadBase(plan);
                store.loadWeek(week5, plan);
                plan.add(QStringLiteral("ours"), Place::onDay(wednesday5));
                plan.update(idOf(plan, QStringLiteral("ours")), [](Thing& t) { t.syncID = SyncID(QStringLiteral("ours")); });

                const QByteArray theirs = weekText({"old", "theirs"});
                const Hook hook(when, folder.file(weekName), [&] {
                    if (how == How::InPlace) {
                        folder.put(weekName, theirs);
                        return;
                    }
                    folder.put(QStringLiteral(".2024-W05.md.swp"), theirs);
                    ASSERT_EQ(::rename(QFile::encodeName(folder.file(QStringLiteral(".2024-W05.md.swp"))).constData(),
                                       QFile::encodeName(folder.file(weekName)).constData()),
                              0);
                });
                const Status saved = store.save(plan, outside);

                if (outside == Outside::TakeIn) {
                    // Left for the next look, which merges; the save after it writes both.
                    EXPECT_TRUE(saved.ok()) << saved.errorText().toStdString();
                    EXPECT_TRUE(store.hasOutsideChanges());
                    EXPECT_EQ(folder.text(weekName), QString::fromUtf8(theirs));
                    EXPECT_TRUE(store.reloadIfChanged(plan));
                    EXPECT_TRUE(store.save(plan, outside).ok());
                    const QString now = folder.text(weekName);
                    EXPECT_TRUE(now.contains("- [ ] theirs {sync:theirs}\n") && now.contains("- [ ] ours {sync:ours}\n")) << now.toStdString();
                    EXPECT_TRUE(folder.conflictCopies().isEmpty());
                } else {
                    ASSERT_EQ(folder.conflictCopies().size(), 1);
                    const QString copy = folder.conflictCopies().first();
                    EXPECT_EQ(saved.errorText(), "2024-W05.md was changed elsewhere; your version is in " + copy);
                    EXPECT_EQ(folder.text(weekName), QString::fromUtf8(theirs));
                    EXPECT_TRUE(folder.text(copy).contains("- [ ] ours {sync:ours}\n"));
                }
                // No temporary file is left over.
                EXPECT_TRUE(folder.names().filter(QStringLiteral(".pemby-")).isEmpty()) << folder.names().join(' ').toStdString();
            }
        }
    }
}

// A private week file stays private through every save: its temporary files and its
// conflict copies are never readable by others, whatever the umask.
TEST(PlannerStoreWrites, APrivateFileStaysPrivateInEveryFileMadeFromIt)
{
    const mode_t before = ::umask(022);
    const auto restore = qScopeGuard([before] { ::umask(before); });
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        for (const unsigned mode : {0600u, 0644u}) {
            SCOPED_TRACE(QStringLiteral("umask %1, file %2").arg(mask, 3, 8, QChar(u'0')).arg(mode, 3, 8, QChar(u'0')).toStdString());
            ::umask(mask);
            Folder folder;
            folder.put(weekName, weekText({"old"}));
            folder.chmod(weekName, mode);
            PlannerStore store(folder.path());
            Planner plan;
            store.loadBase(plan);
            store.loadWeek(week5, plan);

            QList<unsigned> temporaries;
            pemby::setWriteStepHook([&](pemby::WriteStep, const QString&, const QString& temporary) {
                struct stat entry {};
                if (::lstat(QFile::encodeName(temporary).constData(), &entry) == 0)
                    temporaries.append(entry.st_mode & 07777);
            });
            const auto unhook = qScopeGuard([] { pemby::setWriteStepHook({}); });
            plan.add(QStringLiteral("ours"), Place::onDay(wednesday5));
            ASSERT_TRUE(store.save(plan).ok());
            EXPECT_EQ(folder.mode(weekName), mode);
            ASSERT_FALSE(temporaries.isEmpty());
            for (const unsigned seen : std::as_const(temporaries))
                EXPECT_EQ(seen, mode);

            // Changed outside: the planner's version goes to a copy as private as the file.
            folder.put(weekName, weekText({"theirs"}));
            plan.add(QStringLiteral("more"), Place::onDay(wednesday5));
            temporaries.clear();
            EXPECT_FALSE(store.save(plan).ok());
            ASSERT_EQ(folder.conflictCopies().size(), 1);
            EXPECT_EQ(folder.mode(folder.conflictCopies().first()), mode);
            ASSERT_FALSE(temporaries.isEmpty());
            for (const unsigned seen : std::as_const(temporaries))
                EXPECT_EQ(seen, mode);
        }
    }
}

// A week file the user made read-only is left as it is: the planner's version goes to
// a conflict copy, which later edits keep up to date, and the footnote says why.
TEST(PlannerStoreWrites, AReadOnlyWeekFileIsKeptAndTheEditsGoBeside)
{
    Folder folder;
    const QByteArray kept = weekText({"old"});
    folder.put(weekName, kept);
    folder.chmod(weekName, 0444);
    PlannerStore store(folder.path());
    Planner plan;
    store.loadBase(plan);
    store.loadWeek(week5, plan);

    plan.add(QStringLiteral("ours"), Place::onDay(wednesday5));
    const Status refused = store.save(plan);
    ASSERT_EQ(folder.conflictCopies().size(), 1);
    const QString copy = folder.conflictCopies().first();
    EXPECT_EQ(refused.errorText(), "2024-W05.md is read-only; your version is in " + copy);
    EXPECT_EQ(folder.text(weekName).toUtf8(), kept);
    EXPECT_EQ(folder.mode(weekName), 0444u);
    EXPECT_EQ(folder.mode(copy), 0644u);
    EXPECT_TRUE(folder.text(copy).contains("- [ ] ours\n"));

    plan.add(QStringLiteral("more"), Place::onDay(wednesday5));
    EXPECT_EQ(store.save(plan).errorText(), refused.errorText());
    EXPECT_EQ(folder.conflictCopies(), QStringList{copy});
    EXPECT_TRUE(folder.text(copy).contains("- [ ] more\n"));
    EXPECT_EQ(folder.text(weekName).toUtf8(), kept);

    // Made writable again, the next save writes it.
    folder.chmod(weekName, 0644);
    plan.add(QStringLiteral("last"), Place::onDay(wednesday5));
    EXPECT_TRUE(store.save(plan).ok());
    EXPECT_TRUE(folder.text(weekName).contains("- [ ] last\n"));
}

// Every file the planner reads is one it can write back once its things have their
// sync ids: a file that would then grow past the limit is not taken at all, so the
// planner's version of that week goes beside it instead of nowhere.
TEST(PlannerStoreWrites, AFileNearTheLimitIsReadOnlyWhenItsSyncIdsStillFit)
{
    const auto bigWeek = [](int things) {
        QByteArray text = "# 2024 week 5\n\n## mon 2024-01-29\n";
        const QByteArray title(100, 'x');
        for (int i = 0; i < things; ++i)
            text += "- [ ] " + title + ' ' + QByteArray::number(i) + '\n';
        return text;
    };
    // 50,000 things take 5.6 MB, and 7.8 MB with their ids; 60,000 take 6.7 MB and 9.4 MB.
    const QByteArray fits = bigWeek(50000);
    const QByteArray grows = bigWeek(60000);
    ASSERT_LT(grows.size(), pemby::maxTextFileBytes);

    {
        Folder folder;
        folder.put(weekName, fits);
        PlannerStore store(folder.path());
        Planner plan;
        store.loadBase(plan);
        store.loadWeek(week5, plan);
        ASSERT_EQ(plan.days.value(week5).size(), 50000);
        for (Thing& thing : plan.days[week5])
            thing.syncID = SyncID(QUuid::createUuid().toString(QUuid::WithoutBraces));
        EXPECT_TRUE(store.save(plan).ok());
        EXPECT_TRUE(folder.text(weekName).contains("{sync:"));
    }
    Folder folder;
    folder.put(weekName, grows);
    PlannerStore store(folder.path());
    Planner plan;
    store.loadBase(plan);
    store.loadWeek(week5, plan);
    EXPECT_TRUE(plan.days.value(week5).isEmpty());
    const auto why = store.unreadableWeek(week5);
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->startsWith("2024-W05.md can't be read (it would be too large with the planner's sync ids (9."))
        << why->toStdString();
    plan.add(QStringLiteral("ours"), Place::onDay(wednesday5));
    const Status kept = store.save(plan);
    EXPECT_TRUE(kept.errorText().startsWith(*why)) << kept.errorText().toStdString();
    EXPECT_EQ(folder.text(weekName).toUtf8(), grows);
    ASSERT_EQ(folder.conflictCopies().size(), 1);
    EXPECT_TRUE(folder.text(folder.conflictCopies().first()).contains("- [ ] ours\n"));
}

// A write killed midway leaves its temporary file; it holds plan text, but no load or
// look for changes ever takes it for a plan file.
TEST(PlannerStoreWrites, AStaleTemporaryFileIsNeverReadAsAPlanFile)
{
    Folder folder;
    folder.put(weekName, weekText({"real"}));
    folder.put(QStringLiteral(".pemby-0a1b2c3d4e.tmp"), weekText({"half written"}));
    PlannerStore store(folder.path());
    Planner plan;
    store.loadBase(plan);
    store.loadEverything(plan);
    EXPECT_EQ(describe(plan), "2024-01-29[real] list0[]");
    folder.put(QStringLiteral(".pemby-9z8y7x6w5v.tmp"), weekText({"another"}));
    EXPECT_FALSE(store.reloadIfChanged(plan));
    EXPECT_EQ(describe(plan), "2024-01-29[real] list0[]");
    EXPECT_TRUE(store.skippedFiles().isEmpty());
}
