// The board's calendar events, read off the GUI thread.
#include "boardevents.h"

#include "calendarreader.h"
#include "footnotenews.h"
#include "transitionscope.h"

#include <memory>

BoardEvents::BoardEvents(TransitionScope& scope, CalendarEventRead read, const QTimeZone& zone, FootnoteNews& news)
    : scope_(scope)
    , news_(news)
    , read_(std::move(read))
{
    scope_.join(staticMetaObject, transitionRank);
    if (!read_) {
        auto reader = std::make_shared<CalendarReader>(CalendarReader::defaultFolders(), zone);
        read_ = [reader](const QList<Day>& days, QObject* context, std::function<void(const CalendarEvents&)> done) {
            reader->events(days, context, std::move(done));
        };
    }
}

void BoardEvents::refresh(const QList<Day>& days, bool shown)
{
    // A read still under way when a newer one starts, or when the calendar is turned
    // off, must not put its older result on the board when it arrives.
    const quint64 generation = ++generation_;
    if (!shown) {
        scope_.assign(this, lines_, EventLines(), &BoardEvents::eventsChanged);
        news_.setSkippedCalendars({});
        return;
    }
    read_(days, this, [this, generation](const CalendarEvents& read) {
        if (generation != generation_)
            return;
        const TransitionScope::Guard operation(scope_);
        scope_.assign(this, lines_, read.lines, &BoardEvents::eventsChanged);
        news_.setSkippedCalendars(read.tooLarge);
    });
}
