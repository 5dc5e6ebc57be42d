#pragma once
// The board's selection: the own things selected, the anchor a shift-click ranges from,
// the clicks and arrow keys that move it, and what the keys do to the selected things.
// Another app's selected thing is OtherApps' `selectedExternal`; selecting one kind
// ends the other. A part of the model: each change is one of its operations.

#include "planner.h"
#include "things.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

class AppModel;
class TransitionScope;

class BoardSelection : public QObject {
    Q_OBJECT

public:
    // Where its signals go in the model's one notice (transitionscope.h).
    static constexpr int transitionRank = 10;

    BoardSelection(TransitionScope& scope, AppModel& model);

    const QSet<QUuid>& ids() const;
    void setIDs(const QSet<QUuid>& ids);
    const std::optional<QUuid>& anchor() const;
    void setAnchor(const std::optional<QUuid>& id);

    // What the board shows, the one rule every key that acts on the selection follows.
    // A thing is on screen when its place is a column of the board and its line is not
    // folded away: the week board's columns fold what their height cannot hold under
    // "+N more", a month cell shows its first monthCellThings and "+n". It has a row
    // when its line can also hold its title's field and anchor its detail, which the
    // month board's cells cannot.
    bool isShown(const QUuid& id) const;
    bool hasRow(const QUuid& id) const;
    // How many of the place's own things are on screen, from its first.
    int shownCount(const Place& place) const;
    // A week board column says how many lines its place's own things may take (its
    // height less its events, other apps' things and new line); none: as many as they
    // need. Kept as the board lays out, never an operation of its own.
    void setRoom(const Place& place, std::optional<int> lines);
    // Of `things` with `room` lines for them: all when they fit, else one line fewer,
    // which the "+N more" line takes.
    static int shownIn(int things, std::optional<int> room);
    static constexpr int monthCellThings = 3;

    // The selected things that are on screen, in board order.
    QList<Thing> orderedThings() const;
    QList<QUuid> orderedIDs() const;
    // The anchor while it is selected and on screen, else the first selected thing on
    // screen.
    std::optional<QUuid> primary() const;
    // The primary thing when it has a row: what Return renames and opens.
    std::optional<QUuid> primaryRow() const;

    // Selects one own thing alone (none for nothing); it becomes the anchor, and no
    // other app's thing stays selected.
    void select(const std::optional<QUuid>& id);
    // Selects another app's thing alone: no own thing stays selected, and no anchor.
    void selectExternal(const QString& id);
    // Nothing selected: no own thing, no anchor, no other app's thing.
    void clear();
    // A plain click selects the thing alone; command adds or removes it; shift takes the
    // range from the anchor within one place (added to the selection with command too).
    void click(const QUuid& id, bool command, bool shift);
    // The arrow keys: up and down within what the place shows, left and right to the
    // nearest column that shows things, keeping the row where it can. With nothing
    // usable selected, the first thing of today when today is on the board, else of the
    // first column.
    void move(int dx, int dy);
    // Command and the arrows carry the selected things: up and down within what their
    // places show, left and right to the neighbouring day or list, on a line that shows
    // them. The board follows them across the week's (or month's) ends; on a past day
    // they carry no move count when they roll back to today.
    void carry(int dx, int dy);
    // Ticks every selected thing, or unticks them all when all are done; one undo step.
    void toggle();
    // Takes list things out of the selection and ends an edit inside a list.
    void dropLists();

    // Who takes over the selection from things that leave their place.
    std::optional<QUuid> neighbour(const QUuid& id) const;
    std::optional<QUuid> neighbourAfterDeleting(const QList<QUuid>& ids) const;

signals:
    void selectionChanged();
    void selectionAnchorChanged();

private:
    int shownOf(const Place& place, int things) const;
    QList<QUuid> staysShown(const QList<QUuid>& ids, int dy) const;
    std::optional<int> shownLineFor(const QList<QUuid>& ids, const Place& to) const;
    static void moveShown(Planner& plan, const QList<QUuid>& ids, const Place& to, std::optional<int> line);

    TransitionScope& scope_;
    AppModel& model_;
    QSet<QUuid> selection_;
    std::optional<QUuid> selectionAnchor_;
    // The lines the week board's capped columns give their places' own things.
    QHash<Place, int> boardRoom_;
};
