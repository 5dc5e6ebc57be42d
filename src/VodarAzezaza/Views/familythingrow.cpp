/*
 * Shows another app's shared thing as one row of a day column: a check button, the title and a
 * faint source tag. Ticks, renames and deletes go to the model's other-apps store, always against
 * the record looked up again by id, so a thing that is gone is left alone. After each model
 * transition the row follows selection, editing, the opened detail and dragging. The row is also a
 * drop target and a drag source; drops and deletes run inside RowMotion::run.
 */
#include "familythingrow.h"

#include "appmodel.h"
#include "openthings.h"
#include "boarddrag.h"
#include "boardselection.h"
#include "checkbutton.h"
#include "droptargets.h"
#include "familythingdetail.h"
#include "modelchanges.h"
#include "otherapps.h"
#include "rowmotion.h"
#include "plaintext.h"
#include "popover.h"
#include "rowtext.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>

namespace {

// The first letter of every word upper case, the rest lower case.
QString capitalisedWords(const QString& text)
{
    // Lowering everything first means only word starts end up upper case: "nOTES app" becomes
    // "notes app", then "Notes App". Empty text comes back empty.
    QString out = text.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (c.isSpace()) {
            start = true;
        } else if (start) {
            c = c.toUpper();
            start = false;
        }
    }
    return out;
}

} // namespace

FamilyThingRow::FamilyThingRow(AppModel& model, const SharedThing& thing, const Place& place, int slot,
                               DropSpotState& spot, QWidget* parent)
    : RowFrame(model.openThings(), model.transitions(), parent), model_(model), thing_(thing), place_(place), slot_(slot)
{
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(leading, 0, trailing, 0);
    layout_->setSpacing(spacing);

    check_ = new CheckButton(thing.done, this);
    layout_->addWidget(check_);
    // Another app's thing is ticked as it stands now, not as it stood when shown.
    connect(check_, &CheckButton::clicked, this, [this] {
        AppModel& m = model_;
        if (const auto current = m.otherApps().externalThing(thing_.id))
            m.otherApps().toggleExternal(*current);
    });

    title_ = new RowText(13, this);
    title_->setMinimumTextWidth(28);
    layout_->addWidget(title_);
    layout_->addStretch(1);
    tag_ = new RowText(11, this);
    tag_->setColor(Palette::pembyFaint);
    tag_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout_->addWidget(tag_);

    // place_ and slot_ are read when the drop happens, so later setThing calls move where drops
    // land; taken stays false unless RowMotion::run calls the lambda before it returns.
    new RowDrop(this, rowID(), model_.drag(), spot, [this](bool below, const QStringList& texts) {
        bool taken = false;
        RowMotion::run([&] { taken = model_.drag().drop(texts, place_, slot_, below); });
        return taken;
    });
    InsertionLine::forRow(this, spot, rowID());

    connect(&model_.transitions(), &ModelTransitions::ended, this, &FamilyThingRow::followChanges);
    // A finished rename goes through the model; a kept one (the field removed while holding
    // typing) renames the current record directly, if it still exists.
    connect(this, &RowFrame::renameFinished, this, [this](const Editing& edit, const QString& text) {
        model_.finishExternalRename(edit.externalID(), text);
    });
    connect(this, &RowFrame::renameKept, this, [this](const Editing& edit, const QString& text) {
        if (const auto current = model_.otherApps().externalThing(edit.externalID()))
            model_.otherApps().renameExternal(*current, text);
    });

    // Content first, so followRename finds the title and layout filled.
    refreshContent();
    followEditing();
    followDragging();
}

FamilyThingRow::~FamilyThingRow() { stopListening(); }

QString FamilyThingRow::helpText(const QString& sourceApp)
{
    return QStringLiteral("From Pemby ") + capitalisedWords(sourceApp) +
           QStringLiteral(". Click the name to rename it, double-click to open it; drag it up or down, or to "
                          "another day.");
}

// Place and slot are updated even when the thing is unchanged, because drops use them; only a
// different thing repaints.
void FamilyThingRow::setThing(const SharedThing& thing, const Place& place, int slot)
{
    place_ = place;
    slot_ = slot;
    if (thing == thing_)
        return;
    thing_ = thing;
    refreshContent();
}

void FamilyThingRow::refreshContent()
{
    check_->setDone(thing_.done);
    title_->setText(thing_.title);
    title_->setStruck(thing_.done);
    title_->setColor(thing_.done ? Palette::pembyFaint : Palette::pembyText);
    tag_->setText(thing_.sourceApp);
    PlainText::setToolTip(this, helpText(thing_.sourceApp));
    setReading(thing_.title, thing_.done);
    update();
}

bool FamilyThingRow::isSelectedRow() const { return model_.otherApps().selectedExternal() == thing_.id; }

bool FamilyThingRow::isEditingRow() const { return model_.editing() == Editing::external(thing_.id); }

QWidget* FamilyThingRow::titleView() const { return title_; }

void FamilyThingRow::select() { model_.selection().selectExternal(thing_.id); }

void FamilyThingRow::rename() { model_.editExternal(thing_.id); }

void FamilyThingRow::open() { model_.openExternalDetail(thing_.id); }

bool FamilyThingRow::clickedTitle(Qt::KeyboardModifiers)
{
    // Modifiers do not matter here: another app's thing is never part of a range. The
    // rename waits for the double-click time, so a double click still opens it.
    select();
    return true;
}

void FamilyThingRow::clickedRow(Qt::KeyboardModifiers) { select(); }

void FamilyThingRow::renameAfterClick()
{
    // The delayed rename is dropped if the selection moved on, a double click opened the detail,
    // or the row was hidden.
    if (model_.otherApps().selectedExternal() != thing_.id || model_.openedExternal() == thing_.id || !isVisible())
        return;
    rename();
}

void FamilyThingRow::doubleClicked() { open(); }

void FamilyThingRow::followEditing()
{
    followRename(isEditingRow(), layout_, title_, thing_.title, Editing::external(thing_.id));
}

void FamilyThingRow::followChanges(const ModelChanges& changes)
{
    // Each changed signal is matched by identity, so one transition can run several of these
    // updates.
    for (const ModelChanges::Signal& changed : changes.changed()) {
        if (changed == &OtherApps::selectedExternalChanged)
            selectionMoved();
        else if (changed == &OpenThings::editingChanged)
            followEditing();
        else if (changed == &OpenThings::openedExternalChanged)
            syncDetail();
        else if (changed == &BoardDrag::draggingExternalChanged)
            followDragging();
    }
}

void FamilyThingRow::followDragging()
{
    const auto& dragged = model_.drag().draggingExternal();
    // The row dims only while this very thing is the one being dragged.
    setDimmed(dragged && dragged->id == thing_.id);
}

void FamilyThingRow::startDrag()
{
    // The model returns the text the drag carries; RowDrag::run ends the board's drag however it
    // finishes.
    const QString text = model_.drag().beginExternalDrag(thing_);
    RowDrag::run(this, model_.drag(), text);
}

ExternalDetail* FamilyThingRow::detail() const
{
    // Null when there is no popover or it holds other content.
    return popover() ? qobject_cast<ExternalDetail*>(popover()->content()) : nullptr;
}

void FamilyThingRow::syncDetail()
{
    // The detail is built from thing_ as it stands when the popover opens.
    syncPopover(model_.openedExternal() == thing_.id,
                [this] { return new ExternalDetail(model_, thing_.id, thing_.title, thing_.steps); });
}

void FamilyThingRow::popoverClosed()
{
    // Saving comes before the opened state is cleared and the popover dismissed, so edits are
    // written first.
    if (ExternalDetail* d = detail())
        d->save();
    if (model_.openedExternal() == thing_.id)
        model_.setOpenedExternal(std::nullopt);
    dismissPopover();
}

QMenu* FamilyThingRow::makeMenu()
{
    // Actions capture the model and id by value and the row only through a QPointer, so a chosen
    // action does nothing row-related once the row is deleted.
    auto* menu = new QMenu;
    AppModel* m = &model_;
    const QString id = thing_.id;
    QPointer<FamilyThingRow> self(this);
    menu->addAction(QStringLiteral("Open"), [self] {
        if (self)
            self->open();
    });
    // The label reflects the note as it was when the menu was built.
    menu->addAction(thing_.note.isEmpty() ? QStringLiteral("Add a Note") : QStringLiteral("Open Note"),
                    [m, id] { m->openExternalNote(id); });
    menu->addAction(QStringLiteral("Rename"), [self] {
        if (self)
            self->rename();
    });
    menu->addAction(thing_.done ? QStringLiteral("Not Done") : QStringLiteral("Done"), [m, id] {
        if (const auto current = m->otherApps().externalThing(id))
            m->otherApps().toggleExternal(*current);
    });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete"), [m, id] { RowMotion::run([m, id] { m->otherApps().deleteExternal(id); }); });
    return menu;
}
