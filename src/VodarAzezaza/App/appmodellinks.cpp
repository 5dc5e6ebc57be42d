// The links: a thing's own, and the add link, through which other programs hand
// things over.
#include "appmodel.h"

#include "addlink.h"
#include "appmodelstate.h"
#include "appsettings.h"
#include "incomingnotes.h"
#include "logcategories.h"
#include "pembythings.h"
#include "textfile.h"
#include "textutil.h"

#include <algorithm>
#include <utility>

// ---- Links ------------------------------------------------------------------------

void AppModel::openLink(const QString& link)
{
    const Transition transition(*this);
    if (!isOpenableLink(link)) {
        showToast(QStringLiteral("Can't open that kind of link."));
        return;
    }
    const QUrl url(link, QUrl::StrictMode);
    // Our own links need no trip through the desktop and back.
    if (isOwnLink(url)) {
        open(link);
        return;
    }
    if (!d_->desktop.openUrl(outgoingLink(url))) {
        qCWarning(lcApp) << "the desktop couldn't open" << url.scheme() << "link";
        showToast(QStringLiteral("Couldn't open that link."));
    }
}

void AppModel::open(const QString& url)
{
    const Transition transition(*this);
    const std::optional<AddLink> request = AddLink::read(url);
    if (!request)
        return;
    // More than one way in takes at once adds nothing, and says so.
    if (request->refused) {
        showToast(*request->refused);
        return;
    }
    QList<PembyThing> things = request->things;
    if (request->handoff) {
        things = d_->desktop.takeHandoff();
        if (const std::optional<QString> refused = AddLink::pastTheCaps(things)) {
            showToast(*refused);
            return;
        }
        AddLink::keepOpenableLinks(things);
    }
    if (things.isEmpty())
        return;

    const Place target = request->day ? Place::onDay(*request->day)
                         : request->toList ? Place::inList(0)
                                           : Place::onDay(d_->today);
    const auto added = [this, target](const QList<QUuid>& ids) {
        if (ids.isEmpty())
            return;
        if (const auto shown = target.day())
            showDay(*shown, Mode::Week);
        if (ids.size() == 1)
            showToast(QStringLiteral("Added. From elsewhere."));
        else
            showToast(QString::number(ids.size()) + QStringLiteral(" added. From elsewhere."));
    };
    if (std::none_of(things.cbegin(), things.cend(), [](const PembyThing& t) { return t.rtf.has_value(); })) {
        added(drag().addNewThings(things, target));
        return;
    }
    // Rich notes are read a few at a time and written off the window thread; the things
    // come once their notes are there.
    QList<std::optional<QByteArray>> rich;
    for (PembyThing& thing : things)
        rich.append(std::exchange(thing.rtf, std::nullopt));
    d_->incomingNotes->store(rich, [this, things, target, added](const IncomingNotes::Stored& stored) {
        const Transition transition(*this);
        added(drag().addNewThings(things, target, stored.noteIDs, stored.failure));
    });
}
