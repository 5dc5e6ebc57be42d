// The keys of the boards and the focus panel: what the key map makes of a press, given
// what the model shows, and the operation that carries it out.
#include "appmodel.h"

#include "appmodelstate.h"

// Fills a KeyView from what the model shows and hands it with the press to the free function
// ::keyCommand, which picks the command; nothing in the model changes here.
KeyCommand AppModel::keyCommand(const KeyPress& press, bool inFocus) const
{
    KeyView view;
    view.inFocus = inFocus;
    view.mode = d_->mode;
    // True when any editor, opened detail, note, zoom or search is open. The key map reads this to
    // tell keys meant for that field from keys meant for the board.
    view.fieldOpen = editing() || opened() || editingNote() || openedExternal() || editingExternalNote() || zoomed()
                     || search().isSearching();
    // A narrower test than fieldOpen: only an edited title or an opened thing or external detail
    // counts, not notes, zoom or search.
    view.editOrDetailOpen = editing() || opened() || openedExternal();
    view.hasSelection = !selection().ids().isEmpty();
    view.hasSelectedExternal = otherApps().selectedExternal().has_value();
    // Only worked out when the key could need them: both read the board.
    if (!view.fieldOpen && (inFocus || d_->mode != Mode::Notes)) {
        view.primaryHasRow = selection().primaryRow().has_value();
        view.showsSelectedExternal = otherApps().shownSelectedExternal().has_value();
    }
    return ::keyCommand(press, view);
}

KeyPress::Result AppModel::handleKey(const KeyPress& press, bool inFocus)
{
    // The Transition lives until the method returns, so it spans whichever operation the switch
    // below runs.
    const Transition transition(*this);
    const KeyCommand command = keyCommand(press, inFocus);
    using Kind = KeyCommand::Kind;
    switch (command.kind) {
    case Kind::None:
        break;
    case Kind::DeleteExternal:
        otherApps().deleteExternal(*otherApps().selectedExternal());
        break;
    case Kind::DeleteSelection:
        deleteSelection(false);
        break;
    case Kind::MoveSelection:
        selection().move(command.dx, command.dy);
        break;
    case Kind::CarrySelection:
        selection().carry(command.dx, command.dy);
        break;
    case Kind::NotThisWeek:
        notThisWeek(selection().orderedIDs());
        break;
    case Kind::ToggleExternal:
        // The shown selected external is read again here rather than taken from the view, and the
        // toggle is skipped when there is none.
        if (const auto thing = otherApps().shownSelectedExternal())
            otherApps().toggleExternal(*thing);
        break;
    case Kind::ToggleSelection:
        selection().toggle();
        break;
    case Kind::OpenExternalDetail:
        openExternalDetail(QString(*otherApps().selectedExternal()));
        break;
    case Kind::EditExternal:
        setEditing(Editing::external(*otherApps().selectedExternal()));
        break;
    case Kind::OpenDetail:
        setOpened(selection().primaryRow());
        break;
    case Kind::EditTitle:
        setEditing(Editing::thing(*selection().primaryRow()));
        break;
    case Kind::ClearSelection:
        selection().clear();
        break;
    case Kind::CloseOpen:
        setEditing(std::nullopt);
        setOpened(std::nullopt);
        setOpenedExternal(std::nullopt);
        break;
    case Kind::NewThing:
        // The panel starts afresh; the board keeps the selection, which decided the place.
        if (inFocus) {
            startNewThing(focusPlace());
        } else {
            setEditing(Editing::newThing(placeForNew()));
        }
        break;
    case Kind::ToggleFloats:
        settings().setFloats(!settings().floats());
        break;
    case Kind::SetMark:
        // With an empty selection no mark is set, yet command.result is still returned.
        if (const QList<QUuid> ids = selection().orderedIDs(); !ids.isEmpty())
            setMark(ids, command.mark);
        break;
    case Kind::GoToday:
        goToday();
        break;
    case Kind::ShowWeek:
        setMode(Mode::Week);
        break;
    case Kind::ShowMonth:
        setMode(Mode::Month);
        break;
    case Kind::Go:
        // Go reuses dx as the step it passes to go().
        go(command.dx);
        break;
    case Kind::ToggleLists:
        settings().setShowLists(!settings().showLists());
        break;
    case Kind::SendToEventually:
        sendToEventually(selection().orderedIDs());
        break;
    }
    // The result comes from the key map alone, whatever the chosen operation did or skipped.
    return command.result;
}
