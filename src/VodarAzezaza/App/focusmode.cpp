// Focus mode, which trades the main window for the small panel of one place.
#include "focusmode.h"

#include "appmodel.h"
#include "appsettings.h"
#include "boardselection.h"
#include "focuspanelcontroller.h"
#include "plannersettings.h"
#include "plansearch.h"
#include "transitionscope.h"

FocusMode::FocusMode(TransitionScope& scope, AppSettings& file, std::function<void()> activateApp, AppModel& model)
    : scope_(scope)
    , file_(file)
    , activateApp_(std::move(activateApp))
    , model_(model)
{
    // Joins the transition scope at transitionRank, so this object's signals take their place in
    // the model's one notice.
    scope_.join(staticMetaObject, transitionRank);
}

void FocusMode::setMainWindow(MainWindow window)
{
    mainWindow_ = std::move(window);
}

void FocusMode::setOpenMainWindow(std::function<void()> open)
{
    openMainWindow_ = std::move(open);
}

bool FocusMode::isFocusMode() const
{
    return isFocusMode_;
}

const FocusSource& FocusMode::focusSource() const
{
    return focusSource_;
}

void FocusMode::setFocusSource(const FocusSource& source)
{
    // The guard makes the load, the assignment and the clears one transition, so listeners hear
    // focusSourceChanged once, with the selection and edit already cleared.
    const TransitionScope::Guard transition(scope_);
    // Tomorrow's week is loaded before the source changes, so a panel showing tomorrow has its
    // things at hand.
    if (source.kind() == FocusSource::Kind::Tomorrow)
        model_.loadWeeksOf({model_.today().adding(1)});
    scope_.assign(this, focusSource_, source, &FocusMode::focusSourceChanged);
    model_.selection().clear();
    model_.setEditing(std::nullopt);
}

void FocusMode::enterFocusMode()
{
    const TransitionScope::Guard transition(scope_);
    // Entering twice does nothing: no settings write, no hide, no second showPanel.
    if (isFocusMode_)
        return;
    // A list deleted since it was chosen: today instead of the first list in its place.
    if (focusSource_.kind() == FocusSource::Kind::List
        && (focusSource_.listIndex() < 0 || focusSource_.listIndex() >= model_.planner().lists.size()))
        scope_.assign(this, focusSource_, FocusSource::today(), &FocusMode::focusSourceChanged);
    if (focusSource_.kind() == FocusSource::Kind::Tomorrow)
        model_.loadWeeksOf({model_.today().adding(1)});
    // The flag is set first, then opened, external, edit, zoom, search and selection are cleared,
    // all inside the one guard.
    scope_.assign(this, isFocusMode_, true, &FocusMode::isFocusModeChanged);
    model_.setOpened(std::nullopt);
    model_.setOpenedExternal(std::nullopt);
    model_.setEditing(std::nullopt);
    model_.setZoomed(std::nullopt);
    model_.search().setSearching(false);
    model_.selection().clear();
    file_.writeFocusLast(true);
    // The QPointer goes null once the window object is destroyed, so a window closed meanwhile is
    // never hidden; a view that gave no hide leaves it shown.
    if (mainWindow_.window && mainWindow_.hide)
        mainWindow_.hide();
    // Whether the panel floats comes from the planner settings each time it is shown.
    model_.focus().showPanel(model_, model_.settings().floats());
}

void FocusMode::exitFocusMode()
{
    const TransitionScope::Guard transition(scope_);
    if (!isFocusMode_)
        return;
    scope_.assign(this, isFocusMode_, false, &FocusMode::isFocusModeChanged);
    model_.setOpened(std::nullopt);
    model_.setOpenedExternal(std::nullopt);
    model_.setEditing(std::nullopt);
    file_.writeFocusLast(false);
    model_.focus().hidePanel();
    // A false from bringMainWindowBack is ignored; the app is still activated when a callback was
    // given.
    bringMainWindowBack();
    if (activateApp_)
        activateApp_();
}

bool FocusMode::reopen()
{
    if (isFocusMode_) {
        model_.focus().showPanel(model_, model_.settings().floats());
        return true;
    }
    return bringMainWindowBack();
}

// The main window to the front, or a new one; false when there is no way to show one.
bool FocusMode::bringMainWindowBack()
{
    // An existing window is preferred; the opener is only the fallback.
    if (mainWindow_.window && mainWindow_.bringToFront) {
        mainWindow_.bringToFront();
        return true;
    }
    if (openMainWindow_) {
        openMainWindow_();
        return true;
    }
    return false;
}
