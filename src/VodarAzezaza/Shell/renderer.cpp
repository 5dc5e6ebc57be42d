/*
 * Draws a launch into a PNG with no window on screen. renderRun builds the launch's model and
 * opens its link, then render picks a view. That is the note sheet when the launch names a note
 * whose title is found in the visible week, and the board content otherwise. The view is shown off
 * screen, given a short local event loop to settle, grabbed, and written through a save file that
 * replaces the target only on commit.
 */
#include "renderer.h"

#include "appmodel.h"
#include "launch.h"
#include "plannercontent.h"
#include "sheets.h"

#include <QEventLoop>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QTimer>

#include <memory>

namespace Renderer {

// Walks the week's days in order, and each day's things in the order the planner gives them, so
// the first exact match wins. A title on no visible day gives nullopt.
std::optional<QUuid> thingInVisibleWeek(const AppModel& model, const QString& title)
{
    for (const Day day : model.weekDays()) {
        for (const Thing& thing : model.planner().things(Place::onDay(day))) {
            if (thing.title == title)
                return thing.id;
        }
    }
    return std::nullopt;
}

Status render(AppModel& model, const Launch& launch, const QString& path, const Options& options)
{
    // A note that is named but not found falls back to drawing the board rather than failing.
    const std::optional<QUuid> note = launch.renderNote ? thingInVisibleWeek(model, *launch.renderNote) : std::nullopt;
    std::unique_ptr<QWidget> view;
    QSize size;
    if (note) {
        const Sheets::Factory& sheet = options.sheets[SheetKind::ThingNote];
        if (!sheet)
            return Error{QStringLiteral("nothing to render: there is no note sheet")};
        // The sheet takes its thing from the model, as when it is opened on the board.
        model.setEditingNote(note);
        // The sheet is built with no parent, so the unique_ptr alone owns and deletes it.
        view.reset(sheet(model, nullptr));
        size = noteSheetSize;
    } else {
        view = std::make_unique<PlannerContent>(model);
        size = boardSize;
    }

    // Laid out and drawn as a window would be, but never put on a screen.
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(size);
    view->show();
    // The local loop lets queued layout, loading and paint work run before the grab; a larger
    // settleMs gives slow content more time.
    QEventLoop settle;
    QTimer::singleShot(options.settleMs, &settle, &QEventLoop::quit);
    settle.exec();

    const QImage image = view->grab().toImage();
    if (image.isNull())
        return Error{QStringLiteral("the view could not be drawn")};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error{QStringLiteral("couldn't write ") + path + QStringLiteral(": ") + file.errorString()};
    if (!image.save(&file, "PNG")) {
        // On a failed encode, cancelWriting drops the temporary file, and whatever was already at
        // path stays as it was.
        file.cancelWriting();
        return Error{QStringLiteral("couldn't encode the picture as PNG for ") + path};
    }
    if (!file.commit())
        return Error{QStringLiteral("couldn't write ") + path + QStringLiteral(": ") + file.errorString()};
    return {};
}

Status renderRun(const Launch& launch)
{
    // renderPath is dereferenced unconditionally, so a render run needs a launch that has one.
    const std::unique_ptr<AppModel> model = launch.makeModel();
    if (launch.link)
        model->open(*launch.link);
    return render(*model, launch, *launch.renderPath);
}

} // namespace Renderer
