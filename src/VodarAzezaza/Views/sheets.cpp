/*
 * Keeps one window-modal dialog per sheet kind in step with the model property that asks for it.
 * setModel connects each property's change signal to follow, which compares the requested target
 * with the one on screen: the content may follow the new target, or else the old dialog is saved
 * and withdrawn and a new one is made by the kind's factory. A dialog that finishes by itself is
 * saved, forgotten and written back to the model through dismiss. withdraw drops a dialog without
 * writing anything, because the model has already moved on. shown_ is indexed by the kind's enum
 * value.
 */
#include "sheets.h"

#include "appmodel.h"
#include "openthings.h"
#include "plansearch.h"
#include "logcategories.h"
#include "notesheet.h"
#include "placesheet.h"
#include "searchview.h"

#include <QDialog>
#include <QVBoxLayout>

namespace Sheets {

namespace {

// Only used for the log line when a kind has no factory; the empty string after the switch covers
// a value outside the enum.
const char* kindName(SheetKind kind)
{
    switch (kind) {
    case SheetKind::Search:
        return "search";
    case SheetKind::ThingNote:
        return "note";
    case SheetKind::ExternalNote:
        return "other app's note";
    case SheetKind::Place:
        return "place";
    }
    return "";
}

} // namespace

Factories appSheets()
{
    Factories made;
    // Each factory reads its target from the model when called; the value_or defaults matter only
    // when the property is empty.
    made[SheetKind::Search] = [](AppModel& model, QWidget* parent) -> SheetContent* {
        return new SearchView(model, parent);
    };
    made[SheetKind::ThingNote] = [](AppModel& model, QWidget* parent) -> SheetContent* {
        return new NoteSheet(model, NoteSheet::Target::thing(model.editingNote().value_or(QUuid())), parent);
    };
    made[SheetKind::ExternalNote] = [](AppModel& model, QWidget* parent) -> SheetContent* {
        return new NoteSheet(model, NoteSheet::Target::external(model.editingExternalNote().value_or(QString())),
                             parent);
    };
    made[SheetKind::Place] = [](AppModel& model, QWidget* parent) -> SheetContent* {
        return new PlaceSheet(model, model.zoomed().value_or(Place::inList(0)), parent);
    };
    return made;
}

Target Target::thing(const QUuid& id)
{
    Target t(Kind::Thing);
    t.thing_ = id;
    return t;
}

Target Target::external(const QString& id)
{
    Target t(Kind::External);
    t.external_ = id;
    return t;
}

Target Target::zoomed(const Place& place)
{
    Target t(Kind::Place);
    t.place_ = place;
    return t;
}

// Maps each kind's property to a Target, or nullopt when it is off; Target::thing(A) and
// Target::thing(B) compare unequal, so a changed id counts as a new target.
std::optional<Target> requested(const AppModel& model, SheetKind kind)
{
    switch (kind) {
    case SheetKind::Search:
        return model.search().isSearching() ? std::optional(Target::search()) : std::nullopt;
    case SheetKind::ThingNote:
        return model.editingNote() ? std::optional(Target::thing(*model.editingNote())) : std::nullopt;
    case SheetKind::ExternalNote:
        return model.editingExternalNote() ? std::optional(Target::external(*model.editingExternalNote()))
                                           : std::nullopt;
    case SheetKind::Place:
        return model.zoomed() ? std::optional(Target::zoomed(*model.zoomed())) : std::nullopt;
    }
    return std::nullopt;
}

// The counterpart of requested: turns the kind's property off, which in turn reaches follow
// through the watched signals.
void dismiss(AppModel& model, SheetKind kind)
{
    switch (kind) {
    case SheetKind::Search:
        model.search().setSearching(false);
        break;
    case SheetKind::ThingNote:
        model.setEditingNote(std::nullopt);
        break;
    case SheetKind::ExternalNote:
        model.setEditingExternalNote(std::nullopt);
        break;
    case SheetKind::Place:
        model.setZoomed(std::nullopt);
        break;
    }
}

} // namespace Sheets

namespace {

// A sheet's dialog asks its content before it closes by itself.
class SheetDialog : public QDialog {
public:
    using QDialog::QDialog;
    void setContent(SheetContent* content) { content_ = content; }
    // Escape and the window's close button end here; a content that refuses keeps the dialog up,
    // and a deleted content (null QPointer) lets it close.
    void reject() override
    {
        if (content_ && !content_->letsGo())
            return;
        QDialog::reject();
    }

private:
    QPointer<SheetContent> content_;
};

} // namespace

SheetPresenter::SheetPresenter(QWidget* window, Sheets::Factories factories)
    : QObject(window)
    , window_(window)
    , factories_(std::move(factories))
{
}

// The dialogs are children of the window, not of the presenter, so they are deleted here; ones
// already gone are null and deleting them does nothing.
SheetPresenter::~SheetPresenter()
{
    for (Shown& shown : shown_)
        delete shown.dialog.data();
}

// Sheets of the old model are withdrawn without writing to it; following every kind afterwards
// opens at once whatever the new model already asks for.
void SheetPresenter::setModel(AppModel* model)
{
    for (const auto& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    for (const SheetKind kind : Sheets::allKinds)
        withdraw(kind);
    model_ = model;
    if (!model)
        return;
    const auto watch = [&](void (OpenThings::*signal)(), SheetKind kind) {
        connections_.append(connect(&model->openThings(), signal, this, [this, kind] { follow(kind); }));
    };
    // The search flag lives on PlanSearch rather than OpenThings, so it is connected directly
    // instead of through watch.
    connections_.append(connect(&model->search(), &PlanSearch::isSearchingChanged, this, [this] { follow(SheetKind::Search); }));
    watch(&OpenThings::editingNoteChanged, SheetKind::ThingNote);
    watch(&OpenThings::editingExternalNoteChanged, SheetKind::ExternalNote);
    watch(&OpenThings::zoomedChanged, SheetKind::Place);
    for (const SheetKind kind : Sheets::allKinds)
        follow(kind);
}

void SheetPresenter::saveAll()
{
    for (Shown& shown : shown_) {
        if (shown.content)
            shown.content->saveNow();
    }
}

void SheetPresenter::closeAll()
{
    // Each saves as it is dismissed.
    for (Shown& shown : shown_) {
        if (shown.dialog)
            shown.dialog->reject();
    }
}

// Returns the first refusing dialog in kind order, so only one sheet explains itself at a time.
QDialog* SheetPresenter::holdingQuit()
{
    for (Shown& shown : shown_) {
        if (shown.dialog && shown.dialog->isVisible() && shown.content && !shown.content->letsGo())
            return shown.dialog;
    }
    return nullptr;
}

QList<UnsavedText> SheetPresenter::unsaved() const
{
    QList<UnsavedText> pieces;
    for (const Shown& shown : shown_) {
        if (shown.content)
            pieces += shown.content->unsaved();
    }
    return pieces;
}

void SheetPresenter::unsavedKept()
{
    for (Shown& shown : shown_) {
        if (shown.content)
            shown.content->keptElsewhere();
    }
}

QDialog* SheetPresenter::sheet(SheetKind kind) const
{
    return shown_[std::size_t(kind)].dialog;
}

void SheetPresenter::follow(SheetKind kind)
{
    if (!model_)
        return;
    const std::optional<Sheets::Target> target = Sheets::requested(*model_, kind);
    Shown& shown = shown_[std::size_t(kind)];
    // A content that accepts the new target keeps its dialog and text; only the recorded target
    // changes.
    if (shown.dialog && target && shown.target != *target && shown.content && shown.content->followTarget(*target)) {
        shown.target = *target;
        return;
    }
    // Example: editingNote goes from A to B and the note sheet will not follow: A's text is saved,
    // its dialog withdrawn, and the check below opens one for B.
    if (shown.dialog && (!target || shown.target != *target)) {
        // The property moved on: what the sheet holds is saved before it goes.
        if (shown.content)
            shown.content->saveNow();
        withdraw(kind);
    }
    // Also reached right after a withdraw, which reset shown so its dialog is null.
    if (target && !shown.dialog)
        present(kind, *target);
}

void SheetPresenter::present(SheetKind kind, const Sheets::Target& target)
{
    const Sheets::Factory& factory = factories_[kind];
    if (!factory) {
        // A request nothing can show would leave the board without its keys (the key
        // map waits for the sheet to close), so it is answered as a dismissal.
        qCInfo(lcApp) << "no" << Sheets::kindName(kind) << "sheet to show yet";
        Sheets::dismiss(*model_, kind);
        return;
    }
    auto* dialog = new SheetDialog(window_);
    dialog->setWindowModality(Qt::WindowModal);
    // Deletion is left to finished and withdraw, which both use deleteLater.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    SheetContent* content = factory(*model_, dialog);
    dialog->setContent(content);
    layout->addWidget(content);
    shown_[std::size_t(kind)] = Shown{dialog, content, target};
    // The dialog is captured so that finished can ignore a signal from a dialog this kind no
    // longer shows.
    connect(dialog, &QDialog::finished, this, [this, kind, dialog] { finished(kind, dialog); });
    dialog->open();
}

void SheetPresenter::withdraw(SheetKind kind)
{
    Shown& shown = shown_[std::size_t(kind)];
    // Copied first because resetting shown clears the pointer.
    QPointer<QDialog> dialog = shown.dialog;
    shown = Shown{};
    if (!dialog)
        return;
    // Disconnected before hiding so that no finished signal from it reaches finished and dismisses
    // the model's new target.
    dialog->disconnect(this);
    dialog->hide();
    dialog->deleteLater();
}

void SheetPresenter::finished(SheetKind kind, QDialog* dialog)
{
    Shown& shown = shown_[std::size_t(kind)];
    // A dialog already replaced or withdrawn is ignored.
    if (shown.dialog != dialog)
        return;
    // However it was dismissed, what it holds is written before the model hears of it.
    if (shown.content)
        shown.content->saveNow();
    // Cleared before dismiss, so the follow that the property change triggers finds no dialog to
    // withdraw.
    shown = Shown{};
    dialog->disconnect(this);
    dialog->deleteLater();
    if (model_)
        Sheets::dismiss(*model_, kind);
}
