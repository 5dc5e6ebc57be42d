/*
 * Runs find and replace over a NoteTextView's document from two line edits. Every search rebuilds
 * the whole list of matches. select then moves the view's selection to one match, mark paints all
 * of them as extra selections, and showCount fills the label. selectedMatch ties these together by
 * telling which match, if any, the selection is exactly. Searches typed into the field start from
 * origin_, while next and previous start from the current selection and move origin_. An event
 * filter on both fields takes the bar's keys, and the view's edited signal queues one refresh
 * while the bar is shown.
 */
#include "findbar.h"

#include "notetextview.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QFont barFont(const QWidget* widget)
{
    QFont f = widget->font();
    f.setPixelSize(13);
    return f;
}

QToolButton* glyphButton(const QString& glyph, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(glyph);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    // Fixed 24 by 24, so the row's height does not follow the larger glyph font.
    button->setFixedSize(24, 24);
    QFont f = button->font();
    f.setPixelSize(17);
    button->setFont(f);
    // The keys stay in the field or the text.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

FindBar::FindBar(NoteTextView* view, QWidget* parent) : QWidget(parent), view_(view)
{
    setFont(barFont(this));

    find_ = new QLineEdit(this);
    find_->setPlaceholderText(QStringLiteral("Find"));
    find_->setClearButtonEnabled(true);
    previous_ = glyphButton(QStringLiteral("\u2039"), QStringLiteral("Previous"), this);
    next_ = glyphButton(QStringLiteral("\u203A"), QStringLiteral("Next"), this);
    count_ = new QLabel(this);
    count_->setMinimumWidth(72);
    count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    matchCase_ = new QCheckBox(QStringLiteral("Match Case"), this);
    matchCase_->setFocusPolicy(Qt::NoFocus);
    close_ = glyphButton(QStringLiteral("\u2715"), QStringLiteral("Close"), this);

    auto* findRow = new QHBoxLayout;
    findRow->setContentsMargins(0, 0, 0, 0);
    findRow->setSpacing(6);
    findRow->addWidget(find_, 1);
    findRow->addWidget(count_);
    findRow->addWidget(previous_);
    findRow->addWidget(next_);
    findRow->addWidget(matchCase_);
    findRow->addWidget(close_);

    replaceRow_ = new QWidget(this);
    replace_ = new QLineEdit(replaceRow_);
    replace_->setPlaceholderText(QStringLiteral("Replace"));
    replaceOne_ = new QPushButton(QStringLiteral("Replace"), replaceRow_);
    replaceEvery_ = new QPushButton(QStringLiteral("Replace All"), replaceRow_);
    // Kept out of the focus chain, so the keys stay in the fields.
    for (QPushButton* b : {replaceOne_, replaceEvery_}) {
        b->setFocusPolicy(Qt::NoFocus);
        // Inside a sheet, Return must not press one of these.
        b->setAutoDefault(false);
    }
    auto* replaceLayout = new QHBoxLayout(replaceRow_);
    replaceLayout->setContentsMargins(0, 0, 0, 0);
    replaceLayout->setSpacing(6);
    replaceLayout->addWidget(replace_, 1);
    replaceLayout->addWidget(replaceOne_);
    replaceLayout->addWidget(replaceEvery_);
    replaceRow_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 7, 12, 7);
    layout->setSpacing(6);
    layout->addLayout(findRow);
    layout->addWidget(replaceRow_);

    find_->installEventFilter(this);
    replace_->installEventFilter(this);

    // textEdited fires only for the user's typing, so programmatic text changes do not move the
    // selection.
    connect(find_, &QLineEdit::textEdited, this, &FindBar::searchFromOrigin);
    // The clear button changes the text without an edit.
    connect(find_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            searchFromOrigin();
    });
    connect(previous_, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(next_, &QToolButton::clicked, this, &FindBar::findNext);
    connect(close_, &QToolButton::clicked, this, &FindBar::dismiss);
    // Toggling Match Case searches again from origin_, so the selection may move to a match that
    // differs only in case.
    connect(matchCase_, &QCheckBox::toggled, this, &FindBar::searchFromOrigin);
    connect(replaceOne_, &QPushButton::clicked, this, [this] {
        replaceCurrent();
        keepTheKeys();
    });
    connect(replaceEvery_, &QPushButton::clicked, this, [this] {
        replaceAll();
        keepTheKeys();
    });
    // Typing into either field ends the window in which undo and redo are sent to the note.
    for (QLineEdit* field : {find_, replace_})
        connect(field, &QLineEdit::textEdited, this, [this] { replaced_ = false; });
    // Matches move with the user's edits: marked and counted again once the edit is done.
    connect(view_, &NoteTextView::edited, this, [this] {
        // Several edits in one pass of the event loop queue one refresh. The refresh runs after
        // the edit has settled, and a hidden bar queues nothing.
        if (!isVisible() || refreshQueued_)
            return;
        refreshQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            refreshQueued_ = false;
            refresh();
        });
    });
    hide();
}

FindBar::Key FindBar::keyOf(const QKeyEvent* event)
{
    // Modifiers are compared exactly once the keypad flag is dropped, so Ctrl+Alt+F, for one, is
    // Key::none.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_F: return Key::find;
        case Qt::Key_G: return Key::next;
        case Qt::Key_H: return Key::replace;
        default: break;
        }
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && event->key() == Qt::Key_G)
        return Key::previous;
    return Key::none;
}

bool FindBar::isReplacing() const
{
    // isHidden reports the row's own state, so this stays true while the whole bar is hidden.
    return !replaceRow_->isHidden();
}

void FindBar::setReplacing(bool on)
{
    // A read-only view never shows the replace row.
    replaceRow_->setVisible(on && !view_->isReadOnly());
}

void FindBar::open(bool replace)
{
    // Ctrl+F on a bar that is already open keeps a replace row that is showing. Opening a hidden
    // bar sets the row to what was asked.
    if (replace || isHidden())
        setReplacing(replace);
    const bool wasHidden = isHidden();
    show();
    origin_ = view_->textCursor().selectionStart();
    find_->setFocus(Qt::ShortcutFocusReason);
    find_->selectAll();
    // A bar that was already open keeps its marks and count; only a fresh one computes them.
    if (wasHidden)
        refresh();
}

void FindBar::dismiss()
{
    hide();
    view_->setExtraSelections({});
    view_->setFocus(Qt::OtherFocusReason);
}

QList<TextRange> FindBar::matches() const
{
    QList<TextRange> list;
    const QString needle = find_->text();
    if (needle.isEmpty())
        return list;
    const QTextDocument* text = view_->document();
    const QTextDocument::FindFlags flags = matchCase_->isChecked() ? QTextDocument::FindCaseSensitively
                                                                   : QTextDocument::FindFlags();
    QTextCursor at(const_cast<QTextDocument*>(text));
    for (;;) {
        // Each search continues from the previous match's cursor, so the list comes out in text
        // order. A null cursor means no further match.
        at = text->find(needle, at, flags);
        if (at.isNull())
            break;
        // Stored as start and length. For example, a match over positions 10 to 13 is {10, 3}.
        list.append({at.selectionStart(), at.selectionEnd() - at.selectionStart()});
    }
    return list;
}

std::optional<int> FindBar::selectedMatch(const QList<TextRange>& matches) const
{
    const QTextCursor c = view_->textCursor();
    const TextRange selected{c.selectionStart(), c.selectionEnd() - c.selectionStart()};
    // The binary search relies on matches being sorted by location. A hit counts only when both
    // start and length equal the selection's.
    const auto it = std::lower_bound(matches.begin(), matches.end(), selected.location,
                                     [](const TextRange& m, int p) { return m.location < p; });
    if (it != matches.end() && *it == selected)
        return int(it - matches.begin());
    return std::nullopt;
}

void FindBar::select(const TextRange& match)
{
    // A match inside a folded section shows it.
    view_->reveal(match.location, match.end());
    // Selects the match after the reveal, with the anchor at its start and the cursor at its end.
    QTextCursor c(view_->document());
    c.setPosition(match.location);
    c.setPosition(match.end(), QTextCursor::KeepAnchor);
    view_->setTextCursor(c);
    view_->ensureCursorVisible();
}

void FindBar::searchFromOrigin()
{
    const QList<TextRange> found = matches();
    if (!found.isEmpty()) {
        // The first match at or after origin_, or else the first in the text. With matches at 10
        // and 60, origin 50 picks 60 and origin 70 wraps to 10. origin_ stays put, so every
        // keystroke looks from the same place.
        const auto it = std::find_if(found.begin(), found.end(), [this](const TextRange& m) { return m.location >= origin_; });
        select(it != found.end() ? *it : found.first());
    }
    mark(found);
    showCount(found);
}

bool FindBar::findNext()
{
    const QList<TextRange> found = matches();
    if (found.isEmpty()) {
        mark(found);
        showCount(found);
        return false;
    }
    const int from = view_->textCursor().selectionEnd();
    const std::optional<int> current = selectedMatch(found);
    // When the selection is a match, the next one is the first that starts after it. Otherwise it
    // is the first at or after the selection's end. With matches at 5, 20 and 40, selecting 20
    // gives 40, selecting 40 wraps to 5, and a bare cursor at 25 gives 40.
    auto it = std::find_if(found.begin(), found.end(), [&](const TextRange& m) {
        return current ? m.location > found[*current].location : m.location >= from;
    });
    const TextRange match = it != found.end() ? *it : found.first();
    select(match);
    // Later typing in the field searches from here.
    origin_ = match.location;
    mark(found);
    showCount(found);
    return true;
}

bool FindBar::findPrevious()
{
    const QList<TextRange> found = matches();
    if (found.isEmpty()) {
        mark(found);
        showCount(found);
        return false;
    }
    const int from = view_->textCursor().selectionStart();
    // The last match that starts before the selection's start, or else the last one in the text.
    const auto it = std::find_if(found.rbegin(), found.rend(), [&](const TextRange& m) { return m.location < from; });
    const TextRange match = it != found.rend() ? *it : found.last();
    select(match);
    origin_ = match.location;
    mark(found);
    showCount(found);
    return true;
}

void FindBar::replaceCurrent()
{
    if (view_->isReadOnly())
        return;
    const QList<TextRange> found = matches();
    // Text is replaced only when the selection is exactly a match. Either way the bar then moves
    // on to the next match in the text as it now stands.
    if (const std::optional<int> current = selectedMatch(found)) {
        const TextRange match = found[*current];
        view_->replaceText(match.location, match.end(), replace_->text());
        replaced_ = true;
    }
    findNext();
}

// A click on Replace leaves the keys in the bar, whatever else the edit stirred
// (the notes list re-sorting for the save), so that Ctrl+Z undoes the replace and
// Escape closes the bar.
void FindBar::keepTheKeys()
{
    QWidget* keys = QApplication::focusWidget();
    // Focus moves only when it has left both the bar and the view.
    if (isVisible() && !(keys && (isAncestorOf(keys) || keys == view_)))
        replace_->setFocus(Qt::OtherFocusReason);
}

int FindBar::replaceAll()
{
    if (view_->isReadOnly())
        return 0;
    const int count = view_->replaceAll(matches(), replace_->text());
    // An earlier replace keeps replaced_ set even when this one changed nothing.
    replaced_ = replaced_ || count > 0;
    refresh();
    return count;
}

void FindBar::refresh()
{
    // A hidden bar neither marks nor counts, so a refresh queued before dismiss leaves the view's
    // extra selections empty.
    if (isHidden())
        return;
    const QList<TextRange> found = matches();
    mark(found);
    showCount(found);
}

void FindBar::mark(const QList<TextRange>& matches)
{
    QList<QTextEdit::ExtraSelection> marks;
    marks.reserve(matches.size());
    QTextCharFormat look;
    look.setBackground(QColor(0xF5, 0xC5, 0x18, 0x70));
    // The marks lie over the selection: the match that is selected gets a stronger one.
    QTextCharFormat current;
    current.setBackground(QColor(0xF5, 0x9E, 0x0B, 0xD0));
    // Index of the match the selection covers exactly, if any. That match gets the stronger
    // format.
    const std::optional<int> selected = selectedMatch(matches);
    for (qsizetype i = 0; i < matches.size(); ++i) {
        QTextCursor c(view_->document());
        c.setPosition(matches[i].location);
        c.setPosition(matches[i].end(), QTextCursor::KeepAnchor);
        marks.append({c, selected == i ? current : look});
    }
    view_->setExtraSelections(marks);
}

void FindBar::showCount(const QList<TextRange>& matches)
{
    // Four cases: an empty field shows nothing, no match shows "Not found", a selected match shows
    // "3 of 7", and otherwise the label shows the total.
    if (find_->text().isEmpty())
        count_->clear();
    else if (matches.isEmpty())
        count_->setText(QStringLiteral("Not found"));
    else if (const std::optional<int> current = selectedMatch(matches))
        count_->setText(QStringLiteral("%1 of %2").arg(*current + 1).arg(matches.size()));
    else
        count_->setText(matches.size() == 1 ? QStringLiteral("1 match") : QStringLiteral("%1 matches").arg(matches.size()));
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // Escape counts only without modifiers. Enter counts alone or with Shift.
    const bool escape = key->key() == Qt::Key_Escape && mods == Qt::NoModifier;
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (mods == Qt::NoModifier || mods == Qt::ShiftModifier);
    const Key command = keyOf(key);
    // After a replace, the bar's undo is the replace's: the fields have nothing of their
    // own to take back that the user would reach for.
    const bool undo = key->matches(QKeySequence::Undo);
    const bool redo = key->matches(QKeySequence::Redo);
    // Only while replaced_ is set, and only in the two fields: undo and redo act on the note's
    // text and then recount.
    if (replaced_ && (undo || redo) && (watched == find_ || watched == replace_)) {
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            if (undo)
                view_->undo();
            else
                view_->redo();
            refresh();
        }
        return true;
    }
    if (!escape && !enter && command == Key::none)
        return false;
    // The bar's keys are the bar's, not the menus' or the sheet's.
    event->accept();
    // Accepting ShortcutOverride keeps application shortcuts from taking the key, which then comes
    // back as a KeyPress. The action runs only there, so it runs once.
    if (event->type() == QEvent::ShortcutOverride)
        return true;
    if (escape) {
        dismiss();
    } else if (enter) {
        // Enter in the replace field replaces. In the find field it goes to the next match, or to
        // the previous one with Shift.
        if (watched == replace_)
            replaceCurrent();
        else if (mods & Qt::ShiftModifier)
            findPrevious();
        else
            findNext();
    } else {
        switch (command) {
        case Key::find:
            find_->setFocus(Qt::ShortcutFocusReason);
            find_->selectAll();
            break;
        case Key::next: findNext(); break;
        case Key::previous: findPrevious(); break;
        case Key::replace:
            setReplacing(true);
            // On a read-only view the row stays hidden, and the keys stay where they are.
            if (isReplacing())
                replace_->setFocus(Qt::ShortcutFocusReason);
            break;
        case Key::none: break;
        }
    }
    return true;
}

void FindBar::setBackground(const QColor& color)
{
    // Repaints only when the colour changes.
    if (color == background_)
        return;
    background_ = color;
    update();
}

void FindBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // An invalid colour, such as one never set, falls back to the palette's Base colour.
    p.fillRect(rect(), background_.isValid() ? background_ : palette().color(QPalette::Base));
    // A hairline between the text and the bar.
    QColor line = palette().color(QPalette::Text);
    // A faint line across the top pixel row, drawn in the text colour at 12% opacity.
    line.setAlphaF(0.12);
    p.fillRect(QRect(0, 0, width(), 1), line);
}
