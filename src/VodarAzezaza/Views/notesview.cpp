/*
 * Builds the notes screen: a list column (search row, new-note plus, note list) beside an editor
 * pane, both driven only by NotesModel's state and signals. The column turns key presses into
 * model calls through `handle`, which the list view consults with `run` false to ask and true to
 * act. The pane shows the selected note, saves a pause after edits through its NoteEditorHost, and
 * while on screen registers `save` as the model's flush editor so the model can store typed text
 * before the selection moves. NotesView lays the two out with a rule between them and asks the
 * model to reload in steps each time it is shown.
 */
#include "notesview.h"

#include "documentcompare.h"
#include "motion.h"
#include "note.h"
#include "noteeditor.h"
#include "notelist.h"
#include "notesmodel.h"
#include "notetextview.h"
#include "palette.h"
#include "pixelgrid.h"
#include "pixelview.h"
#include "pressstyle.h"
#include "ruleline.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The search row's magnifier, drawn in the muted ink at the size of 12 px text.
class SearchGlyph : public QWidget {
public:
    explicit SearchGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(14, 14); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(Palette::pembyMuted), 1.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // The ring spans 1.75 to 10.25 on each axis, leaving the lower-right corner of the 14 px
        // box to the handle, which ends at 12.5.
        p.drawEllipse(QPointF(6, 6), 4.25, 4.25);
        p.drawLine(QPointF(9.2, 9.2), QPointF(12.5, 12.5));
    }
};

// The search text: Return picks the first hit, Escape clears the search; both give the
// list the keys.
class SearchField : public QLineEdit {
public:
    SearchField(NotesModel& notes, std::function<void()> toList, QWidget* parent)
        : QLineEdit(parent), notes_(notes), toList_(std::move(toList))
    {
        setPlaceholderText(QStringLiteral("Search notes"));
        QFont f = font();
        f.setPixelSize(13);
        setFont(f);
        setFrame(false);
        QPalette p = palette();
        p.setColor(QPalette::Base, Qt::transparent);
        setPalette(p);
        setAttribute(Qt::WA_MacShowFocusRect, false);
        // Starts from the model's query, so a field made while a search is on shows it.
        setText(notes_.query());
        // `textEdited` fires only for the user's typing, not for `setText`, so the text the model
        // pushes back is not sent to it again.
        connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { notes_.setQuery(text); });
        connect(&notes_, &NotesModel::queryChanged, this, [this] {
            // Comparing first leaves the text and caret alone when the change came from this
            // field's own typing.
            if (text() != notes_.query())
                setText(notes_.query());
        });
    }

protected:
    bool event(QEvent* event) override
    {
        // Accepting the override makes Return, Enter and Escape arrive here as key presses instead
        // of firing a window shortcut bound to them.
        if (event->type() == QEvent::ShortcutOverride && isOwnKey(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        return QLineEdit::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!isOwnKey(*event)) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            notes_.setQuery(QString());
        } else {
            // Return selects the first visible note, or clears the selection when the search
            // leaves none.
            const auto visible = notes_.visible();
            notes_.select(visible.isEmpty() ? std::nullopt : std::optional<QString>(visible.first()->id()));
        }
        // Both keys hand the keys to the list afterwards, whether or not anything was selected.
        toList_();
        event->accept();
    }

private:
    static bool isOwnKey(const QKeyEvent& event)
    {
        const int key = event.key();
        // Only unmodified presses count, the keypad flag aside; Shift+Return, for one, goes to
        // QLineEdit as usual.
        return (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
            && !(event.modifiers() & ~Qt::KeypadModifier);
    }

    NotesModel& notes_;
    std::function<void()> toList_;
};

// The plus that makes a new note.
class NewNoteButton : public QAbstractButton {
public:
    explicit NewNoteButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(22, 22);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        press_.apply(p, rect());
        // The plus is drawn at scale 2 in the muted ink, after the press style has shaded the
        // button.
        PixelView::paint(p, rect(), Pixels::plus(), 2, Inks::standard(), Palette::pembyMuted);
    }

private:
    PressStyle press_{this};
};

// What the pane shows while no note is selected; a click makes a new note.
class EmptyPane : public QWidget {
public:
    EmptyPane(NotesModel& notes, QWidget* parent) : QWidget(parent), notes_(notes)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setSpacing(12);
        layout->addStretch(1);
        auto* mark = PixelView::mark(Pixels::markSmall(), 4, this);
        layout->addWidget(mark, 0, Qt::AlignHCenter);
        auto* text = new Caption(QStringLiteral("Pick one. Or don't."), this);
        layout->addWidget(text, 0, Qt::AlignHCenter);
        layout->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(Palette::pembyBackground)); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acting on release inside the rect lets a press dragged off the pane make nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            notes_.create();
    }

private:
    class Caption : public QWidget {
    public:
        Caption(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text))
        {
            QFont f = font();
            f.setPixelSize(13);
            setFont(f);
            // Clicks on the caption fall through to the pane, so they make a note too.
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text_) + 2, fontMetrics().height()}; }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setPen(QColor(Palette::pembyMuted));
            p.drawText(rect(), Qt::AlignCenter, text_);
        }

    private:
        QString text_;
    };

    NotesModel& notes_;
};

} // namespace

// ---- The list column -------------------------------------------------------------

NotesList::NotesList(NotesModel& notes, QWidget* parent) : QWidget(parent), notes_(notes)
{
    setFixedWidth(columnWidth);

    auto* searchRow = new QWidget(this);
    searchRow->setFixedHeight(searchRowHeight);
    auto* row = new QHBoxLayout(searchRow);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);
    row->addWidget(new SearchGlyph(searchRow));
    list_ = new NoteListView(notes_, this);
    // The callback reads `list_` when it runs, so the list must exist before Return or Escape can
    // be pressed.
    search_ = new SearchField(notes_, [this] { list_->setFocus(Qt::OtherFocusReason); }, searchRow);
    row->addWidget(search_, 1);
    newNote_ = new NewNoteButton(searchRow);
    newNote_->setToolTip(newNoteToolTip());
    newNote_->setAccessibleName(QStringLiteral("New note"));
    row->addWidget(newNote_);
    connect(newNote_, &QAbstractButton::clicked, this, [this] { Motion::pointer([this] { notes_.create(); }); });

    // The view only needs a yes or no, so Handled becomes true and every other result false.
    list_->setKeyHandler([this](const KeyPress& press, bool run) { return handle(press, run) == KeyPress::Result::Handled; });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(searchRow);
    layout->addWidget(new RuleLine(Qt::Horizontal, this));
    layout->addWidget(list_, 1);
    // Focusing the column (as on show) focuses the list.
    setFocusProxy(list_);

    // Each search request from the model, a shortcut for one, puts the caret in the search field.
    connect(&notes_, &NotesModel::searchRequestChanged, this, [this] { search_->setFocus(Qt::ShortcutFocusReason); });
}

QString NotesList::newNoteToolTip()
{
    // With `NativeText` the shortcut reads as the platform shows it, "Ctrl+N" on Windows and Linux
    // and "⌘N" on macOS.
    return QStringLiteral("New note ") + QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText);
}

KeyPress::Result NotesList::handle(const KeyPress& press, bool run)
{
    using Result = KeyPress::Result;
    // The rename field has the keys.
    if (notes_.renaming())
        return Result::Ignored;
    const std::optional<QString> selected = notes_.selectedID();
    // A delete is Backspace, Delete, or a press whose text is the DEL character; with no selection
    // it is Ignored so the key goes on elsewhere.
    const bool deletes = press.key == Qt::Key_Backspace || press.key == Qt::Key_Delete || press.text == QStringLiteral("\x7f");
    if (deletes) {
        if (!selected)
            return Result::Ignored;
        if (run)
            notes_.deleteNote(*selected);
        return Result::Handled;
    }
    if (press.key == Qt::Key_Up || press.key == Qt::Key_Down) {
        // Up and Down are claimed even with no selection, so the list never passes them on; the
        // model moves the selection by -1 or +1.
        if (run)
            notes_.moveSelection(press.key == Qt::Key_Up ? -1 : 1);
        return Result::Handled;
    }
    if (press.key == Qt::Key_Return || press.key == Qt::Key_Enter) {
        if (!selected)
            return Result::Ignored;
        // Command+Return asks for the note's text to be edited; plain Return opens the rename of
        // the selected row.
        if (run && press.command)
            notes_.requestEdit();
        else if (run)
            notes_.setRenaming(*selected);
        return Result::Handled;
    }
    if (press.key == Qt::Key_Escape) {
        // Escape clears the selection, which brings up the empty pane.
        if (run)
            notes_.select(std::nullopt);
        return Result::Handled;
    }
    return Result::Ignored;
}

void NotesList::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor(Palette::pembyWell));
}

void NotesList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The list has the keys whenever the screen comes up.
    QTimer::singleShot(0, list_, [list = list_] { list->setFocus(Qt::OtherFocusReason); });
}

// ---- The editor pane -------------------------------------------------------------

NotesEditorPane::NotesEditorPane(NotesModel& notes, QWidget* parent, std::chrono::milliseconds delay)
    : QWidget(parent), notes_(notes), alive_(&notes), bridge_(this)
{
    host_ = new NoteEditorHost(bridge_, delay, [this] { save(); }, this);
    cutShort_ = new QLabel(cutShortText(), this);
    cutShort_->setTextFormat(Qt::PlainText);
    cutShort_->setWordWrap(true);
    cutShort_->setContentsMargins(24, 14, 64, 0);
    QFont noticeFont = cutShort_->font();
    noticeFont.setPixelSize(12);
    cutShort_->setFont(noticeFont);
    QPalette noticeColors = cutShort_->palette();
    noticeColors.setColor(QPalette::WindowText, QColor(Palette::pembyMuted));
    cutShort_->setPalette(noticeColors);
    cutShort_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(cutShort_);
    layout->addWidget(host_, 1);

    // The empty pane and the format button stay out of the layout: they float over it, placed and
    // raised by `placeChrome`.
    empty_ = new EmptyPane(notes_, this);
    format_ = new FormatButton(bridge_, this);
    // A click on the pane around the text ("Aa" among it) leaves the keys in the note;
    // without a proxy the board area under the screen would take them.
    setFocusProxy(host_);
    // Nothing is editable until a note is shown; `showNote` decides that per note.
    bridge_.editor().setEditable(false);

    connect(&notes_, &NotesModel::selectedIDChanged, this, [this] {
        // Without force, a selection that lands on the note already shown leaves the editor as it
        // is.
        showNote(notes_.selected(), false);
        refreshChrome();
    });
    connect(&notes_, &NotesModel::notesChanged, this, &NotesEditorPane::refreshChrome);
    connect(&notes_, &NotesModel::diskRevisionChanged, this, [this] {
        // A re-read that left the shown note as it was leaves the editor alone: the
        // caret, the scroll and whatever is being typed stay.
        const std::shared_ptr<Note> note = notes_.selected();
        // Forced when the selection is another note, or the same note came back with another
        // version; the same note at the same version is left alone.
        showNote(note, note != shown_ || (note && note->version() != shownVersion_));
    });
    connect(&notes_, &NotesModel::editRequestChanged, this, [this] {
        showNote(notes_.selected(), false);
        // The focus waits a turn so the note is loaded and on screen first.
        QTimer::singleShot(0, this, [this] { bridge_.editor().focus(); });
    });
    refreshChrome();
}

NotesEditorPane::~NotesEditorPane()
{
    letGo();
}

void NotesEditorPane::letGo()
{
    save();
    // Only the pane that installed the flush clears it, and only while the model still exists.
    if (flushes_ && alive_)
        notes_.setFlushEditor({});
    flushes_ = false;
}

void NotesEditorPane::showNote(const std::shared_ptr<Note>& note, bool force)
{
    if (!force && note == shown_)
        return;
    // What was typed into the note shown so far is stored by the model's flush before
    // it moves on; the editor now holds another text.
    host_->cancelPending();
    shown_ = note;
    // The shown version is what `diskRevisionChanged` compares against to tell a real change from
    // a re-read of the same note.
    shownVersion_ = note ? note->version() : -1;
    if (note)
        bridge_.editor().load(*note);
    else
        bridge_.editor().load(std::nullopt, QString());
    // Only the start of a note too long to open is held, and it is never written back.
    bridge_.editor().setEditable(note && !note->isCutShort());
    cutShort_->setVisible(note && note->isCutShort());
    refreshChrome();
}

QString NotesEditorPane::cutShortText()
{
    return QStringLiteral("too long to open here: this is only its start, read only, and the file stays as it is. "
                          "Pemby Notes can open it whole.");
}

void NotesEditorPane::save()
{
    host_->cancelPending();
    // Only into a note the model still holds: a note trashed meanwhile would come back
    // with its file.
    if (!shown_ || !alive_ || !notes_.notes().contains(shown_) || shown_->isCutShort())
        return;
    const NoteTextView& view = *bridge_.editor().textView();
    const std::unique_ptr<QTextDocument> text = view.noteText();
    // Text is compared ignoring folds, and the folds are compared on their own, so a fold-only
    // change is stored but reported to the model with `textChanged` false.
    const bool textChanged = !DocumentCompare::sameIgnoringFolds(*text, shown_->attributedText());
    const bool foldsChanged = view.collapsibleOrdinals() != shown_->collapsibleSections()
        || view.collapsedOrdinals() != shown_->collapsedSections();
    if (!textChanged && !foldsChanged)
        return;
    bridge_.editor().store(*shown_);
    // Recording the version after the store keeps the next re-read of this very version from
    // reloading the editor under the caret.
    shownVersion_ = shown_->version();
    notes_.edited(shown_, textChanged);
}

void NotesEditorPane::refreshChrome()
{
    const std::shared_ptr<Note> picked = notes_.selected();
    empty_->setVisible(!picked);
    // The format button shows only for a selected note that can be edited.
    format_->setVisible(picked && !picked->isCutShort());
    placeChrome();
}

void NotesEditorPane::placeChrome()
{
    // The empty pane covers the whole pane and sits above the editor; the format button is raised
    // after it, 12 px in from the top-right corner.
    empty_->setGeometry(rect());
    empty_->raise();
    format_->move(width() - 12 - format_->width(), 12);
    format_->raise();
}

void NotesEditorPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // While the pane is on screen, the model's flush writes the pane's typed text; `letGo` removes
    // it when hidden or destroyed.
    notes_.setFlushEditor([this] { save(); });
    flushes_ = true;
    // Catches the editor up with a selection that may have changed while hidden.
    showNote(notes_.selected(), false);
}

void NotesEditorPane::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    letGo();
}

void NotesEditorPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The floating chrome is not in the layout, so each resize places it again.
    placeChrome();
}

void NotesEditorPane::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor(Palette::pembyBackground));
}

// ---- The screen ------------------------------------------------------------------

NotesView::NotesView(NotesModel& notes, QWidget* parent, std::chrono::milliseconds delay)
    : QWidget(parent), notes_(notes)
{
    list_ = new NotesList(notes_, this);
    pane_ = new NotesEditorPane(notes_, this, delay);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(list_);
    layout->addWidget(new RuleLine(Qt::Vertical, this));
    layout->addWidget(pane_, 1);
}

void NotesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each time the screen comes up, the model is asked to re-read its notes in steps.
    notes_.reloadInSteps();
}

void NotesView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor(Palette::pembyBackground));
}
