/*
 * Wraps a note text view and a find bar into one editing widget. It loads a note's text from RTF,
 * plain text or a Note, writes it back, and reports edits through onChange_, but not while a load
 * is under way. Named commands map to fixed raw strings that the text view's perform table spells
 * the same way. perform sends each command to whichever NoteTextView has focus. An event filter
 * takes find keys from the text view before menu shortcuts see them. Colour overrides are merged
 * into the view's palette whenever one is set or the palette changes.
 */
#include "noteeditor.h"

#include "findbar.h"
#include "formatpopover.h"
#include "note.h"
#include "notetextview.h"
#include "popover.h"
#include "richtext.h"
#include "sections.h"
#include "textutil.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Pairs a command with its raw action name. NoteTextView::perform matches these exact strings, so
// a name changed here alone makes perform return false for that command.
struct Named {
    NoteEditor::Command command;
    QStringView raw;
};

const QList<Named>& names()
{
    using C = NoteEditor::Command;
    // Built once, on the first call. Its row order is the order allCommands reports.
    static const QList<Named> list = {
        {C::title, u"formatTitle:"},         {C::heading, u"formatHeading:"},
        {C::subheading, u"formatSubheading:"}, {C::body, u"formatBody:"},
        {C::bold, u"toggleBold:"},           {C::italic, u"toggleItalic:"},
        {C::underline, u"toggleUnderline:"}, {C::bullets, u"toggleBullets:"},
        {C::numbers, u"toggleNumbers:"},     {C::checklist, u"toggleChecklist:"},
        {C::divider, u"insertDivider:"},     {C::collapsible, u"toggleCollapsibleSection:"},
    };
    return list;
}

} // namespace

const QList<NoteEditor::Command>& NoteEditor::allCommands()
{
    // Derived from names() once, so a row added there appears here with no other change.
    static const QList<Command> list = [] {
        QList<Command> all;
        for (const Named& n : names())
            all.append(n.command);
        return all;
    }();
    return list;
}

// Linear search over the table. A command with no row gives an empty string, which matches nothing
// in NoteTextView::perform, so perform then returns false.
QString NoteEditor::rawValue(Command command)
{
    for (const Named& n : names()) {
        if (n.command == command)
            return n.raw.toString();
    }
    return {};
}

// Exact, case-sensitive match. An unknown name gives nullopt rather than a default command.
std::optional<NoteEditor::Command> NoteEditor::command(QStringView rawValue)
{
    for (const Named& n : names()) {
        if (n.raw == rawValue)
            return n.command;
    }
    return std::nullopt;
}

NoteEditor::NoteEditor(QWidget* parent)
    : QWidget(parent), textView_(new NoteTextView(this)), findBar_(new FindBar(textView_, this))
{
    // The text view takes all spare height (stretch 1) and the find bar sits below it at its own
    // size, with no margin or gap.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(textView_, 1);
    layout->addWidget(findBar_);
    setFocusProxy(textView_);
    // Find's keys go to the text first, as Undo does: the menus keep them only while
    // the note does not have the keys.
    textView_->installEventFilter(this);

    connect(textView_, &NoteTextView::edited, this, &NoteEditor::changed);
    // A plain callback rather than a connection; the QPointer makes a call after the editor is
    // gone do nothing.
    textView_->onSectionsChanged = [editor = QPointer<NoteEditor>(this)] {
        if (editor)
            editor->changed();
    };
    applyColors();
}

NoteEditor::~NoteEditor() = default;

void NoteEditor::changed()
{
    // isLoading_ is set during showText, so text swapped in by a load never reaches onChange_ as
    // an edit.
    if (!isLoading_ && onChange_)
        onChange_();
}

void NoteEditor::showText(std::unique_ptr<QTextDocument> text, QTextCursor::MoveOperation caret)
{
    // Raised across the text swap, caret move and format change so none of them counts as an edit.
    // It is lowered before the find bar refresh.
    isLoading_ = true;
    textView_->setNoteText(std::move(text));
    QTextCursor c = textView_->textCursor();
    c.movePosition(caret);
    textView_->setTextCursor(c);
    // Without this, an empty note would type in whatever format the cursor held; body attributes
    // make the first typed text body text.
    if (textView_->document()->isEmpty())
        textView_->setCurrentCharFormat(NoteTextView::bodyTypingAttributes());
    // Wherever the caret waits, the note shows from its start.
    textView_->verticalScrollBar()->setValue(0);
    isLoading_ = false;
    findBar_->refresh();
}

void NoteEditor::load(const std::optional<QByteArray>& rtf, const QString& plain)
{
    std::unique_ptr<QTextDocument> text;
    // Falls back to the plain string both when no RTF is given and when decoding fails. Either way
    // the caret ends at the end of the text.
    if (rtf) {
        if (auto decoded = RichText::decode(*rtf)) {
            text = std::move(decoded->text);
            Sections::applyState(decoded->collapsible, decoded->collapsed, *text);
        }
    }
    if (!text)
        text = RichText::plain(plain);
    showText(std::move(text), QTextCursor::End);
}

void NoteEditor::load(const Note& note)
{
    // The view gets its own clone, so the Note's text is left as it was until store writes the
    // view's text back.
    std::unique_ptr<QTextDocument> text(note.attributedText().clone());
    Sections::applyState(note.collapsibleSections(), note.collapsedSections(), *text);
    showText(std::move(text), QTextCursor::Start);
}

void NoteEditor::store(Note& note) const
{
    note.setAttributedText(textView_->noteText());
    note.setCollapsibleSections(textView_->collapsibleOrdinals());
    note.setCollapsedSections(textView_->collapsedOrdinals());
}

std::optional<QByteArray> NoteEditor::rtf() const
{
    const QByteArray data = RichText::encode(*textView_->noteText(), textView_->collapsibleOrdinals(),
                                             textView_->collapsedOrdinals(), std::nullopt);
    // Empty encoder output is reported as no RTF rather than as an empty byte array.
    if (data.isEmpty())
        return std::nullopt;
    return data;
}

QString NoteEditor::plainText() const
{
    return pemby::documentText(*textView_->document());
}

bool NoteEditor::isEmpty() const
{
    // Text made only of whitespace counts as empty.
    return pemby::trimWhitespace(plainText()).isEmpty();
}

bool NoteEditor::isEditable() const
{
    return !textView_->isReadOnly();
}

void NoteEditor::setEditable(bool editable)
{
    textView_->setReadOnly(!editable);
}

void NoteEditor::focus()
{
    // No focus is taken while the window is hidden or absent.
    if (window() && window()->isVisible())
        textView_->setFocus(Qt::OtherFocusReason);
}

Popover* NoteEditor::showFormat(QWidget* anchor)
{
    // Parented to the anchor's window (or this editor's), and deleted after it closes, so each
    // call builds a fresh popover.
    auto* popover = new Popover(anchor ? anchor->window() : window());
    popover->setContent(new FormatPopoverViewController(textView_));
    // Its controls never hold the keys: typing while it is open (a title chosen, then
    // typed) goes on into the note.
    popover->setKeysGoTo(textView_);
    connect(popover, &Popover::closed, popover, &QObject::deleteLater);
    // The palette formats the text without ever holding the keys: however it goes
    // (Escape, or a click outside that it takes for itself), the note has them.
    connect(popover, &Popover::closed, textView_, [view = textView_] {
        if (view->isVisible() && !view->isReadOnly())
            view->setFocus(Qt::PopupFocusReason);
    });
    popover->showAt(anchor ? anchor : static_cast<QWidget*>(this), Qt::BottomEdge);
    return popover;
}

bool NoteEditor::perform(Command command)
{
    // Goes to the focused widget, not necessarily this editor's view: the command reaches
    // whichever NoteTextView has the keys. With none focused, nothing runs and the result is
    // false.
    auto* view = qobject_cast<NoteTextView*>(QApplication::focusWidget());
    if (!view)
        return false;
    return view->perform(rawValue(command));
}

bool NoteEditor::isEditing()
{
    return qobject_cast<NoteTextView*>(QApplication::focusWidget()) != nullptr;
}

void NoteEditor::setBackground(const QColor& color)
{
    background_ = color;
    applyColors();
}

void NoteEditor::setSelection(const QColor& color)
{
    selection_ = color;
    applyColors();
}

QColor NoteEditor::background() const
{
    // Read back from the view's palette, so it reports the colour in effect whether or not an
    // override was set here.
    return textView_->palette().color(QPalette::Base);
}

QColor NoteEditor::selection() const
{
    return textView_->palette().color(QPalette::Highlight);
}

void NoteEditor::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Rebuilds the view's palette from the new one, with the background and selection overrides
    // put back on top.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

bool NoteEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses and shortcut overrides on the text view are handled here; everything else
    // goes to the base filter.
    if (watched != textView_ || (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress))
        return QWidget::eventFilter(watched, event);
    const FindBar::Key key = FindBar::keyOf(static_cast<QKeyEvent*>(event));
    // An empty editor that takes no typing (no note shown) has nothing to find in.
    if (key == FindBar::Key::none || (textView_->isReadOnly() && textView_->document()->isEmpty()))
        return false;
    // Accepting ShortcutOverride makes Qt deliver the key to the text view as a KeyPress instead
    // of firing a menu shortcut. The find action then runs on that KeyPress.
    event->accept();
    if (event->type() == QEvent::ShortcutOverride)
        return true;
    // There is something to look for when the bar is showing or its field still holds text from an
    // earlier search.
    const bool searched = !findBar_->isHidden() || !findBar_->findField()->text().isEmpty();
    switch (key) {
    case FindBar::Key::find: findBar_->open(false); break;
    case FindBar::Key::replace: findBar_->open(true); break;
    case FindBar::Key::next:
    case FindBar::Key::previous:
        // With something to look for, the keys stay in the text as it moves on.
        if (!searched) {
            findBar_->open(false);
            break;
        }
        // Shows the bar again if it was hidden with its text kept, then steps the search.
        findBar_->show();
        if (key == FindBar::Key::next)
            findBar_->findNext();
        else
            findBar_->findPrevious();
        break;
    case FindBar::Key::none: break;
    }
    return true;
}

void NoteEditor::applyColors()
{
    QPalette p = palette();
    // Roles without an override keep this widget's own palette colours.
    if (background_)
        p.setColor(QPalette::Base, *background_);
    if (selection_)
        p.setColor(QPalette::Highlight, *selection_);
    // A selection shows behind the text; the text keeps its own colour.
    p.setColor(QPalette::HighlightedText, p.color(QPalette::Text));
    textView_->setPalette(p);
    textView_->viewport()->update();
    // The find bar takes the same base colour as the text.
    findBar_->setBackground(p.color(QPalette::Base));
}
