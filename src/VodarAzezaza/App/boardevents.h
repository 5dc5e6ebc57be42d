#pragma once
// The calendar's events on the days the board shows. A part of the model: the model
// asks for a read whenever what the board shows changes; reads may overlap, and only
// the newest one's result is taken.

#include "appmodeltypes.h"
#include "calendarevents.h"

#include <QList>
#include <QObject>
#include <QTimeZone>

class FootnoteNews;
class TransitionScope;

class BoardEvents : public QObject {
    Q_OBJECT

public:
    // Where its signals go in the model's one notice (transitionscope.h): after the
    // footnote's news, ahead of the search's.
    static constexpr int transitionRank = 25;

    // `read` none: the user's calendar folders, their times in `zone`. The calendar files
    // a read leaves out go to the footnote.
    BoardEvents(TransitionScope& scope, CalendarEventRead read, const QTimeZone& zone, FootnoteNews& news);

    // The event lines of the days that have any.
    const EventLines& lines() const { return lines_; }
    // Reads the events of `days` again; with the calendar not `shown`, drops them.
    void refresh(const QList<Day>& days, bool shown);

signals:
    void eventsChanged();

private:
    TransitionScope& scope_;
    FootnoteNews& news_;
    CalendarEventRead read_;
    EventLines lines_;
    // Raised by every read and by turning the calendar off; a read's result counts only
    // while it is still the newest.
    quint64 generation_ = 0;
};
