// What is open on a thing, each a property of its own.
#include "openthings.h"

#include "transitionscope.h"

OpenThings::OpenThings(TransitionScope& scope) : scope_(scope)
{
    // Registers its meta-object with the scope at transitionRank, so its change signals go out at
    // that place in the model's notice.
    scope_.join(staticMetaObject, transitionRank);
}

void OpenThings::setEditing(const std::optional<Editing>& editing)
{
    // Each setter hands its field, the new value and its change signal to scope_.assign, which
    // stores the value and handles the notice.
    scope_.assign(this, editing_, editing, &OpenThings::editingChanged);
}

void OpenThings::setOpened(const std::optional<QUuid>& id)
{
    scope_.assign(this, opened_, id, &OpenThings::openedChanged);
}

void OpenThings::setOpenedExternal(const std::optional<QString>& id)
{
    scope_.assign(this, openedExternal_, id, &OpenThings::openedExternalChanged);
}

void OpenThings::setEditingExternalNote(const std::optional<QString>& id)
{
    scope_.assign(this, editingExternalNote_, id, &OpenThings::editingExternalNoteChanged);
}

void OpenThings::setEditingNote(const std::optional<QUuid>& id)
{
    scope_.assign(this, editingNote_, id, &OpenThings::editingNoteChanged);
}

void OpenThings::setZoomed(const std::optional<Place>& place)
{
    scope_.assign(this, zoomed_, place, &OpenThings::zoomedChanged);
}
