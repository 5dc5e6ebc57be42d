// How the notes screen behaves with a large notes folder: loading every note file,
// the first search (which folds every note once), every later keystroke (which
// must only compare against the cached search texts), and the periodic reload that
// finds nothing changed (the kernel's word that nothing did, no look at the folder).
// Run on demand: build/<dir>/bench/notes_bench
#include "benchmark.h"
#include "notesfolder.h"
#include "notesmodel.h"
#include "richtext.h"
#include "rtftext.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

QString noteText(int i)
{
    QStringList lines{QStringLiteral("Note number %1 about caf\u00E9s").arg(i)};
    for (int p = 0; p < 30; ++p)
        lines.append(QStringLiteral("\u2610\tsomething to remember, item %1 of note %2").arg(p).arg(i));
    return lines.join(u'\n');
}

// Runs an operation and its floor in turns, `rounds` times over, so that both meet
// the same moments of the machine; the medians, the median of the pairs' ratios,
// and the best round of each.
template <class Operation, class Floor>
void againstFloor(const char* name, const char* floorName, int rounds, Operation&& operation, Floor&& floor)
{
    QList<double> ms, floorMs, ratios;
    const auto timed = [](auto&& body, int i) {
        QElapsedTimer timer;
        timer.start();
        body(i);
        return double(timer.nsecsElapsed()) / 1e6;
    };
    for (int i = 0; i < rounds; ++i) {
        // Which goes first alternates, so neither always meets the other's leftovers.
        if (i % 2) {
            floorMs.append(timed(floor, i));
            ms.append(timed(operation, i));
        } else {
            ms.append(timed(operation, i));
            floorMs.append(timed(floor, i));
        }
        ratios.append(ms.last() / floorMs.last());
    }
    const auto median = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    // On a busy machine the best rounds are the ones least disturbed.
    const double best = *std::min_element(ms.cbegin(), ms.cend());
    const double bestFloor = *std::min_element(floorMs.cbegin(), floorMs.cend());
    const QByteArray note = QStringLiteral("%1; the median of the rounds' ratios %2x, the best rounds %3 against %4 ms")
                                .arg(QString::fromUtf8(floorName))
                                .arg(median(ratios), 0, 'f', 2)
                                .arg(best, 0, 'f', 1)
                                .arg(bestFloor, 0, 'f', 1)
                                .toUtf8();
    printBesideFloor(name, median(ms), median(floorMs), note.constData());
}

} // namespace

int main(int argc, char** argv)
{
    headlessUnlessSet();
    QGuiApplication app(argc, argv);

    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("Notes"));
    const int count = 1000;
    if (!writeNotesFolder(folder, count, noteText))
        return 1;
    std::printf("folder: %d notes of 31 paragraphs\n", count);

    // The floor of a load: every note file's bytes read and its text and comment taken
    // out in one pass, and the texts kept, as a load keeps them; nothing else.
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.rtf")}, QDir::Files);
    const auto readAndDecode = [&](int) {
        std::vector<RtfText> texts;
        texts.reserve(size_t(files.size()));
        for (const QString& name : files) {
            QFile file(folder + u'/' + name);
            if (!file.open(QIODevice::ReadOnly))
                std::abort();
            texts.push_back(rtfText(file.readAll()));
            if (texts.back().text.isEmpty())
                std::abort();
        }
    };
    const auto load = [&](int) {
        NoteStore store(folder);
        store.load();
        if (store.notes().size() != count)
            std::abort();
    };
    againstFloor("load the folder", "floor: every note read and its text taken out by a one-pass decoder", 21, load,
                 readAndDecode);

    // A notes folder is mostly old files, and a file's look is trusted a few seconds
    // after its last write: the board the first read writes settles too.
    NotesModel model(folder);
    model.reload();
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    model.store().load();
    measure("reload with nothing changed", 20, [&](int) { model.reload(); });

    // One note changed outside (as the sibling app saves it): the reload beside
    // decoding that one note in one pass, which goes first alternating; the note's
    // decode by the app's own reader is given beside.
    {
        QList<double> ms, floorMs, ownMs;
        for (int i = 0; i < 21; ++i) {
            const QString path = folder + u'/' + files[i];
            const QByteArray bytes = RichText::encode(*RichText::plain(noteText(i) + QStringLiteral(" edited %1").arg(i)), {}, {}, std::nullopt);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
                std::abort();
            file.close();
            // The floor takes out the same text as the app's reader, or it is no floor.
            if (i == 0 && rtfText(bytes).text != RichText::decode(bytes)->text->toPlainText()) {
                std::printf("WRONG: the one-pass decoder's text differs from the note's\n");
                std::exit(1);
            }
            const auto takeFloor = [&] {
                floorMs.append(msOf([&] {
                    if (rtfText(bytes).text.isEmpty())
                        std::abort();
                }));
            };
            if (i % 2)
                takeFloor();
            ms.append(msOf([&] { model.reload(); }));
            if (i % 2 == 0)
                takeFloor();
            ownMs.append(msOf([&] {
                if (!RichText::decode(bytes))
                    std::abort();
            }));
        }
        const QByteArray note = QStringLiteral("floor: that note's text taken out in one pass; the app's own decode "
                                               "of it %1 ms")
                                    .arg(Rounds::medianOf(ownMs), 0, 'f', 3)
                                    .toUtf8();
        printBesideFloor("one note changed outside, reload", Rounds::medianOf(ms), Rounds::medianOf(floorMs),
                         note.constData());
    }
    model.setQuery(QStringLiteral("cafe"));
    measure("first search (folds every note)", 1, [&](int) { (void)model.visible(); });
    measure("search as the query grows", 20, [&](int i) {
        model.setQuery(QStringLiteral("item %1 of note").arg(i));
        (void)model.visible();
    });
    measure("titles and previews of every row", 20, [&](int) {
        for (const auto& note : model.notes())
            (void)(note->title().size() + note->preview().size());
    });
    return 0;
}
