// The clipboard, which carries things with their notes.
#include "thingclipboard.h"

#include "appmodel.h"
#include "boarddrag.h"
#include "boardselection.h"
#include "thingnotefiles.h"
#include "thingnotes.h"
#include "transitionscope.h"
#include "pembyclipboard.h"
#include "pembythings.h"
#include "textutil.h"

#include <QMimeData>

#include <algorithm>

namespace {

// True when at least one thing has a title that is not blank after its whitespace is trimmed.
bool anyTitled(const QList<PembyThing>& things)
{
    return std::any_of(things.cbegin(), things.cend(),
                       [](const PembyThing& thing) { return !pemby::trimWhitespace(thing.title).isEmpty(); });
}

} // namespace

// The clipboard wrapper is owned; the scope and model are only referred to and must outlive this
// object.
ThingClipboard::ThingClipboard(TransitionScope& scope, std::unique_ptr<PembyClipboard> clipboard, AppModel& model)
    : scope_(scope)
    , clipboard_(std::move(clipboard))
    , model_(model)
{
}

ThingClipboard::~ThingClipboard() = default;

void ThingClipboard::copySelection()
{
    const QList<Thing> things = model_.selection().orderedThings();
    if (things.isEmpty())
        return;
    QList<PembyThing> records;
    records.reserve(things.size());
    for (const Thing& thing : things) {
        PembyThing record = PembyThing::fromThing(thing);
        // Uses read, not peek, so copying also resets what a later write of this note expects to
        // find; a thing with no note file gets no rich text.
        record.rtf = model_.thingNotes().files().read(thing.noteID);
        records.append(record);
    }
    auto mime = std::make_unique<QMimeData>();
    PembyThings::copy(records, *mime);
    clipboard_->setMimeData(std::move(mime));
}

QList<PembyThing> ThingClipboard::clipboardThings() const
{
    return PembyThings::paste(clipboard_->mimeData());
}

bool ThingClipboard::pasteAsThingsWhileTyping(const std::optional<QList<PembyThing>>& given, std::optional<bool> isRich)
{
    // The guard is held for the whole paste, including the model changes at the end.
    const TransitionScope::Guard transition(scope_);
    std::optional<Place> place;
    // A new line being typed gives the place first; otherwise the opened thing's location does,
    // and with neither the paste is left to the field.
    if (model_.editing() && model_.editing()->isNew()) {
        place = model_.editing()->place();
    } else if (model_.opened()) {
        if (const auto at = model_.planner().locate(*model_.opened()))
            place = at->place;
    }
    if (!place)
        return false;

    const QMimeData* mime = clipboard_->mimeData();
    // Things passed in take precedence over the clipboard, whose mime data may be null.
    const QList<PembyThing> things = given ? *given : PembyThings::paste(mime);
    const bool holdsRecords = mime && mime->hasFormat(QString::fromLatin1(PembyThings::mimeType));
    // Examples: with isRich unset, clipboard records and a single thing take over; with isRich
    // false, only more than one thing does.
    const bool takeOver = (!isRich && holdsRecords) || isRich.value_or(false) || things.size() > 1;
    // A paste that would add nothing stays with the field, so what it holds is not lost
    // with the edit.
    if (!takeOver || !anyTitled(things) || !model_.drag().takesThings(*place))
        return false;
    // The edit and the opened detail are cleared before the add, so they end even when addThings
    // returns false.
    model_.setEditing(std::nullopt);
    model_.setOpened(std::nullopt);
    return model_.drag().addThings(things, *place);
}
