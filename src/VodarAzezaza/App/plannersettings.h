#pragma once
// The settings of the model: how the board is laid out and whether the focus panel
// floats. Each is read from the user's settings file at start; every assignment writes
// its key and runs its reaction in the model, in the same operation, and a signal
// follows only a change.

#include "appsettings.h"

#include <QObject>

class AppModel;
class TransitionScope;

class PlannerSettings : public QObject {
    Q_OBJECT

public:
    // Where its signals go in the model's one notice (transitionscope.h).
    static constexpr int transitionRank = 50;

    // Starts on the values the settings file holds: no setter runs, no key is written.
    PlannerSettings(TransitionScope& scope, AppSettings& file, const AppSettings::Values& stored, AppModel& model);

    // 0: the locale's first weekday; 1 = Sunday ... 7 = Saturday. Writes "firstWeekday"
    // and loads what is visible.
    int firstWeekdaySetting() const;
    void setFirstWeekdaySetting(int weekday);
    // Writes "splitWeekend".
    bool splitWeekend() const;
    void setSplitWeekend(bool split);
    // Writes "showCalendar" and reads the events again (or drops them).
    bool showCalendar() const;
    void setShowCalendar(bool show);
    // Writes "showLists"; hiding them drops list things from the selection and ends an
    // edit inside a list.
    bool showLists() const;
    void setShowLists(bool show);
    // Writes "focus.floats" and floats the focus panel when there is one.
    bool floats() const;
    void setFloats(bool floats);

signals:
    void firstWeekdaySettingChanged();
    void splitWeekendChanged();
    void showCalendarChanged();
    void showListsChanged();
    void floatsChanged();

private:
    TransitionScope& scope_;
    AppSettings& file_;
    AppModel& model_;
    int firstWeekdaySetting_;
    bool splitWeekend_;
    bool showCalendar_;
    bool showLists_;
    bool floats_;
};
