#pragma once
// Read-only calendar events for the day columns, taken from the iCalendar files that
// calendar programs and CalDAV sync tools keep on disk.

#include "calendarevents.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

class CalendarReader {
public:
    // `folders` are searched in this order, each recursively for "*.ics" files.
    // `zone` is the user's: it places floating times and all-day dates, and the
    // lines show their clock times in it.
    explicit CalendarReader(QStringList folders = defaultFolders(),
                            QTimeZone zone = QTimeZone::systemTimeZone());
    ~CalendarReader();
    CalendarReader(const CalendarReader&) = delete;
    CalendarReader& operator=(const CalendarReader&) = delete;

    // PEMBY_CALENDAR_DIR (":"-separated) when set, else the desktop's local calendars
    // and ~/.calendars.
    static QStringList defaultFolders();


    // The lines of the events that overlap the days from the earliest to the latest
    // given one, each under the day it starts on (which may lie before the earliest).
    // No days, or none of the folders there, gives an empty map. Safe to call from
    // any thread.
    EventLines events(const QList<Day>& days) const;
    // The same with the files left out for their size.
    CalendarEvents read(const QList<Day>& days) const;

    // The same read on the reader's own thread, where all of it runs. `done` runs on
    // `context`'s thread, later, and not at all once `context` is gone. A newer read
    // stops an older one that is still going within a few steps, and so does the
    // reader's end; the older one then answers nothing.
    void events(const QList<Day>& days, QObject* context,
                std::function<void(const CalendarEvents&)> done) const;

    // What one file may cost the reader's thread for one range of days: the expansion
    // of its rules is cut short past it (the events it gave by then are shown, the log
    // names the file), however few steps that took.
    static constexpr qint64 maxFileMs = 250;

private:
    struct State;
    std::unique_ptr<State> state_;
};
