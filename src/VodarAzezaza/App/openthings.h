#pragma once
// What the user has open on a thing: the inline edit of a title (or a new line, a
// list's name), a thing's detail, the note sheet, another app's detail and note sheet,
// and the place sheet. A part of the model: the model ends every reference to a thing
// that leaves, in the same transition, through these setters.

#include "appmodeltypes.h"
#include "planner.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class TransitionScope;

class OpenThings : public QObject {
    Q_OBJECT

public:
    // Where its signals go in the model's one notice (transitionscope.h): after the
    // selection's, ahead of the model's other properties.
    static constexpr int transitionRank = 15;

    explicit OpenThings(TransitionScope& scope);

    const std::optional<Editing>& editing() const { return editing_; }
    void setEditing(const std::optional<Editing>& editing);
    const std::optional<QUuid>& opened() const { return opened_; }
    void setOpened(const std::optional<QUuid>& id);
    const std::optional<QString>& openedExternal() const { return openedExternal_; }
    void setOpenedExternal(const std::optional<QString>& id);
    const std::optional<QString>& editingExternalNote() const { return editingExternalNote_; }
    void setEditingExternalNote(const std::optional<QString>& id);
    const std::optional<QUuid>& editingNote() const { return editingNote_; }
    void setEditingNote(const std::optional<QUuid>& id);
    const std::optional<Place>& zoomed() const { return zoomed_; }
    void setZoomed(const std::optional<Place>& place);

signals:
    void editingChanged();
    void openedChanged();
    void openedExternalChanged();
    void editingExternalNoteChanged();
    void editingNoteChanged();
    void zoomedChanged();

private:
    TransitionScope& scope_;
    std::optional<Editing> editing_;
    std::optional<QUuid> opened_;
    std::optional<QString> openedExternal_;
    std::optional<QString> editingExternalNote_;
    std::optional<QUuid> editingNote_;
    std::optional<Place> zoomed_;
};
