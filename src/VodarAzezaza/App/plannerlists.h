#pragma once
// The undated lists as the user manages them: added, renamed and deleted, the deletes
// of lists that hold things asked first. Lists after the first can go; the first one
// stays. A part of the model: each change is one of its operations.

#include <QObject>
#include <QString>

#include <optional>

class AppModel;
class TransitionScope;

class PlannerLists : public QObject {
    Q_OBJECT

public:
    // Where its signals go in the model's one notice (transitionscope.h).
    static constexpr int transitionRank = 80;

    PlannerLists(TransitionScope& scope, AppModel& model);

    // Shows the lists and adds one with the first free name; at the cap only says so.
    void addList();
    void renameList(int index, const QString& name);
    // Asks for confirmation (listToDelete) when the list holds things; deletes an empty
    // one at once. The first list and indexes past the end do nothing.
    void requestDeleteList(int index);
    // The confirmation's answer: the things go to the first list, or with the list. A
    // list that is no longer the one the confirmation named stays.
    void deleteList(int index, bool keepThings);
    // Asks for confirmation (deletingAllLists) when a list after the first holds things;
    // else deletes them at once. Nothing with one list.
    void requestDeleteAllLists();
    void deleteAllLists(bool keepThings);

    const std::optional<int>& listToDelete() const;
    void setListToDelete(const std::optional<int>& index);
    bool deletingAllLists() const;
    void setDeletingAllLists(bool shown);

signals:
    void listToDeleteChanged();
    void deletingAllListsChanged();

private:
    // The list a delete confirmation is on screen for: its index and its name when
    // asked, so a re-read or an undo in between cannot make it delete another list.
    struct ListDeleteRequest {
        int index = 0;
        QString name;
    };

    TransitionScope& scope_;
    AppModel& model_;
    std::optional<int> listToDelete_;
    bool deletingAllLists_ = false;
    std::optional<ListDeleteRequest> listDeleteRequest_;
};
