#pragma once
// The search over the whole plan: whether it is shown and what is typed into it, and
// where a hit leads. A part of the model: each of its changes is one of its operations.

#include "planner.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <limits>

class AppModel;
class TransitionScope;

class PlanSearch : public QObject {
    Q_OBJECT

public:
    // Where its signals go in the model's one notice (transitionscope.h).
    static constexpr int transitionRank = 30;

    PlanSearch(TransitionScope& scope, AppModel& model);

    bool isSearching() const;
    void setSearching(bool searching);
    const QString& searchText() const;
    void setSearchText(const QString& text);

    // Reads every week and month file, so the search finds things anywhere, and shows
    // the search. What it reads and the board has not loaded stays out of the plan: a
    // search writes nothing, gives no thing an id and publishes nothing.
    void beginSearch();
    // The things that hold the search text, in the plan and in what the search read
    // beside it: the days latest first, then the months latest first, then the lists;
    // the first `most` of them.
    QList<SearchHit> hits(qsizetype most = std::numeric_limits<qsizetype>::max()) const;
    // Shows where a hit lives and selects it; the search ends.
    void reveal(const Place& place, const QUuid& id);
    // The model read plan files the search had read beside the plan: its hits change.
    void searchedReadAgain();

signals:
    void isSearchingChanged();
    void searchTextChanged();
    // What the search read beside the plan changed (read, re-read or loaded since).
    void searchedChanged();

private:
    TransitionScope& scope_;
    AppModel& model_;
    bool isSearching_ = false;
    QString searchText_;
    // Raised whenever what the search read beside the plan changes.
    quint64 searchedRead_ = 0;
};
