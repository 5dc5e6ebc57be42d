#pragma once
// What the row of a planner thing and the row of another app's thing share: the 32-high
// frame with its selection and hover washes and its rule, the dimming while the thing
// is dragged, the mouse (click, click on the title, double click, drag) and the detail
// popover that the row anchors.
//
// API (for the two rows)
//   class ThingRow : public RowFrame { ... override the hooks below ... };
//   presentPopover(detail)   shows the detail beside the row, on its trailing side
//   dismissPopover()         closes it without asking popoverClosed()
//
// A plain click on the title asks for a rename only once the double-click time has gone
// by without a second click, so a double click still opens the detail. A press that
// lands outside an open inline field first lets that field finish (it commits as when
// it loses the keys), so the click never swallows what was typed there.

#include "appmodeltypes.h"

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class EditField;
class ModelChanges;
class ModelTransitions;
class OpenThings;
class Popover;
class QBoxLayout;
class QGraphicsOpacityEffect;
class QMenu;

class RowFrame : public QWidget {
    Q_OBJECT
public:
    ~RowFrame() override;

    bool isHovering() const { return hovering_; }
    // How much of the hover wash the row shows now: 1 under the pointer, 0 otherwise.
    qreal hoverAmount() const { return hoverAmount_; }
    bool isDimmed() const { return dimmed_; }
    // The detail popover while one is open from this row.
    Popover* popover() const { return popover_; }
    // Opens or closes the detail popover as the model says; a row off screen waits
    // until it is shown.
    virtual void syncDetail() = 0;
    // Brings the row up to date with what one operation of the model changed, in the
    // order the notice names it. Each row follows every notice by itself; one made while
    // a notice is being told hears it no more and is handed it by its column.
    virtual void followChanges(const ModelChanges& changes) = 0;
    // The context menu as it stands now; the caller owns it.
    virtual QMenu* makeMenu() = 0;
    // The inline field of the title, while the row shows one.
    EditField* renameField() const;

    // What a screen reader hears of the row: its title as its name and "done" or "not
    // done" as its value; selected while the board selects it, and the desktop's focus
    // while it is the board's own choice and the board has the keys.
    const QString& doneText() const { return doneText_; }
    bool isSelected() const { return isSelectedRow(); }
    bool hasReaderFocus() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int hoverMs = 120;
    static constexpr qreal dimmedOpacity = 0.35;
    static constexpr int leading = 2;
    static constexpr int trailing = 4;
    static constexpr int spacing = 6;

signals:
    // Both name the edit the inline field of the title was opened for.
    // Return in the field: the row's gesture that renames the thing and ends the edit
    // only while the model still edits it, so a late commit (the field lost its keys to
    // the click that began another edit) never ends that other edit.
    void renameFinished(const Editing& edit, const QString& text);
    // The field was taken away unfinished (its thing moved, the app quits) holding text
    // that is not blank: the row renames the thing wherever it still is. Told on the
    // model's turn, never inside the change that took the field away.
    void renameKept(const Editing& edit, const QString& text);

protected:
    // `open` holds the inline edit; `transitions` is the notice the row follows.
    RowFrame(OpenThings& open, const ModelTransitions& transitions, QWidget* parent);

    // What the row shows now.
    virtual bool isSelectedRow() const = 0;
    // The one row of the selection that keys act on first.
    virtual bool isPrimaryRow() const { return isSelectedRow(); }
    virtual bool isEditingRow() const = 0;
    // The title view while it is shown; clicks on it are the title's.
    virtual QWidget* titleView() const = 0;
    // A single click on the title; true asks for a rename once no double click follows.
    virtual bool clickedTitle(Qt::KeyboardModifiers modifiers) = 0;
    virtual void clickedRow(Qt::KeyboardModifiers modifiers) = 0;
    // The double-click time has passed after a title click that asked for a rename.
    virtual void renameAfterClick() = 0;
    virtual void doubleClicked() = 0;
    virtual void startDrag() = 0;
    // The user closed the popover (a click outside, Escape).
    virtual void popoverClosed() = 0;

    // Swaps `title` in `layout` for an inline field while `editing`, and back. The
    // field starts from `text`; Return tells renameFinished(), taking it away unfinished
    // renameKept(), and Escape ends the edit while the model still edits `edit`.
    void followRename(bool editing, QBoxLayout* layout, QWidget* title, const QString& text, const Editing& edit);

    // Opens the popover that `make` fills while `wanted`, closes it otherwise.
    void syncPopover(bool wanted, const std::function<QWidget*()>& make);
    void presentPopover(QWidget* content);
    void dismissPopover();
    // Gives up the popover without closing it, for another row to take over.
    Popover* takePopover();
    void adoptPopover(Popover* popover);

    void setDimmed(bool dimmed);
    // The title and the done state, for the screen reader.
    void setReading(const QString& title, bool done);
    // The selection changed: a screen reader hears of the row it now rests on.
    void selectionMoved();
    // Stops hearing the model's notice and its own field, as a row's destructor does
    // first: nothing they say while the row goes is for it. Nothing happens when the
    // model went first.
    void stopListening();

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    OpenThings& open_;
    // Goes with its model.
    QPointer<const ModelTransitions> transitions_;
    void setHovering(bool hovering);
    void watchPopover();

    QString doneText_;
    // The screen reader last heard that this row has the focus.
    bool readerFocus_ = false;
    bool hovering_ = false;
    qreal hoverAmount_ = 0;
    QVariantAnimation hoverFade_;
    bool dimmed_ = false;
    QGraphicsOpacityEffect* dim_ = nullptr;

    QPoint pressAt_;
    bool pressed_ = false;
    bool pressedOnTitle_ = false;
    QTimer renameTimer_;

    QPointer<Popover> popover_;
    QPointer<EditField> field_;
};
