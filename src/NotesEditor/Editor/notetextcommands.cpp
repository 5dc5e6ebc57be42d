/*
 * Carries out the text view's formatting commands: paragraph roles, bold, italic and underline,
 * bulleted, numbered and checklist markers, dividers, direction marks and checkbox clicks. It also
 * handles the list and divider cases of new lines and backward deletion. Markers are characters at
 * the start of a paragraph, located through infoOf. Every marker and mark edit goes through
 * replace, which refuses when the view is not editable and copies a nearby character format with
 * underline removed. Multi-paragraph edits run in one edit block and walk positions from last to
 * first so earlier offsets stay valid. renumber rewrites numbered lists after each list change,
 * and formattingState reads the same formats back at the caret.
 */
#include "notetextview.h"
#include "notetextview_p.h"

#include "bidi.h"
#include "displayscale.h"
#include "paragraphstyler.h"
#include "textutil.h"
#include "typography.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>

using namespace notetext;

namespace {

// One-character strings, each built once. toggleCheckbox swaps one for the other in place.
const QString& checkedBox()
{
    static const QString box{QChar(ParagraphMarkers::checked)};
    return box;
}

const QString& uncheckedBox()
{
    static const QString box{QChar(ParagraphMarkers::unchecked)};
    return box;
}

bool isDirectionMark(QChar c)
{
    return c == QChar(Bidi::leftToRightMark) || c == QChar(Bidi::rightToLeftMark);
}

// Compares only the type, so a numbered item with any number counts as the same list as the
// numbered kind asked for.
bool sameListType(const ParagraphKind& a, const ParagraphKind& b)
{
    return a.type == b.type;
}

// The kind for the item after this one: a checkbox always starts unchecked, a number goes up by
// one (3 gives 4), and any other kind repeats unchanged.
ParagraphKind nextItem(const ParagraphKind& kind)
{
    switch (kind.type) {
    case ParagraphKind::Type::checkbox: return ParagraphKind::checkbox(false);
    case ParagraphKind::Type::number: return ParagraphKind::numbered(kind.number + 1);
    default: return kind;
    }
}

// Either the underline style or the font-underline flag makes text count as underlined.
bool hasUnderline(const QTextCharFormat& format)
{
    return format.underlineStyle() != QTextCharFormat::NoUnderline || format.boolProperty(QTextFormat::FontUnderline);
}

void clearUnderline(QTextCharFormat& format)
{
    // Both properties are cleared, so neither can leave the run underlined.
    format.clearProperty(QTextFormat::TextUnderlineStyle);
    format.clearProperty(QTextFormat::FontUnderline);
}

// The runs of [from, to), clipped to it.
struct Run {
    int start = 0;
    int end = 0;
    QTextCharFormat format;
};

// Walks every block that starts before to and clips each fragment to [from, to). A fragment at 10
// of length 8 in the range [12, 15) gives the run [12, 15). Fragments wholly outside the range
// give nothing.
QList<Run> runsIn(const QTextDocument& text, int from, int to)
{
    QList<Run> runs;
    for (QTextBlock b = text.findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid())
                continue;
            const int start = std::max(from, f.position());
            const int end = std::min(to, f.position() + f.length());
            if (start < end)
                runs.append({start, end, f.charFormat()});
        }
    }
    return runs;
}

void setRun(QTextCursor& cursor, int start, int end, const QTextCharFormat& format)
{
    // Selects [start, end) and sets the format outright rather than merging it, so the format
    // passed in must already be complete.
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
}

} // namespace

bool NoteTextView::perform(QStringView action)
{
    // Actions that take no argument map straight to members. The three direction actions carry an
    // argument and are checked below. Unknown names return false.
    static const QList<std::pair<QStringView, void (NoteTextView::*)()>> actions = {
        {u"formatTitle:", &NoteTextView::formatTitle},
        {u"formatHeading:", &NoteTextView::formatHeading},
        {u"formatSubheading:", &NoteTextView::formatSubheading},
        {u"formatBody:", &NoteTextView::formatBody},
        {u"toggleBold:", &NoteTextView::toggleBold},
        {u"toggleItalic:", &NoteTextView::toggleItalic},
        {u"toggleUnderline:", &NoteTextView::toggleUnderline},
        {u"toggleBullets:", &NoteTextView::toggleBullets},
        {u"toggleNumbers:", &NoteTextView::toggleNumbers},
        {u"toggleChecklist:", &NoteTextView::toggleChecklist},
        {u"insertDivider:", &NoteTextView::insertDivider},
        {u"toggleCollapsibleSection:", &NoteTextView::toggleCollapsibleSection},
    };
    for (const auto& [name, method] : actions) {
        if (name == action) {
            (this->*method)();
            return true;
        }
    }
    if (action == u"directionLTR:")
        setDirection(TextDirection::ltr);
    else if (action == u"directionRTL:")
        setDirection(TextDirection::rtl);
    else if (action == u"directionAuto:")
        setDirection(std::nullopt);
    else
        return false;
    return true;
}

QTextBlock NoteTextView::caretParagraph() const
{
    const int length = pemby::textLength(*document());
    // Uses the paragraph that holds the selection's start. The position is clamped to
    // pemby::textLength so findBlock still gets a block when the start lies past it.
    return document()->findBlock(std::min(length, textCursor().selectionStart()));
}

QList<QTextBlock> NoteTextView::selectedParagraphs() const
{
    const QTextCursor c = textCursor();
    QList<QTextBlock> list{caretParagraph()};
    // Adds every later block that starts before the selection end. A selection that ends exactly
    // at a paragraph start leaves that paragraph out; with no selection, the list holds only the
    // caret paragraph.
    for (QTextBlock b = list.first().next(); b.isValid() && b.position() < c.selectionEnd(); b = b.next())
        list.append(b);
    return list;
}

QTextCharFormat NoteTextView::formatAt(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        // Takes the fragment that holds position. If none does (an empty block, or the block's
        // end), the block's own char format is used.
        if (f.isValid() && f.contains(position))
            return f.charFormat();
    }
    return block.charFormat();
}

bool NoteTextView::replace(QTextCursor& cursor, int from, int to, const QString& text, std::optional<int> attributesFrom)
{
    // Returns false with nothing changed when the view is not editable; toggleList then skips that
    // paragraph and its offset bookkeeping.
    if (!editable())
        return false;
    // Uses the format of the character at attributesFrom. When that position is absent or at or
    // past the text length, the typing format is used instead.
    QTextCharFormat format = attributesFrom && *attributesFrom < pemby::textLength(*document())
        ? formatAt(*attributesFrom)
        : currentCharFormat();
    // Underline is dropped so inserted markers and marks never pick it up from their neighbour.
    clearUnderline(format);
    DisplayScale::show(format);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.insertText(text, format);
    return true;
}

void NoteTextView::apply(TextRole role)
{
    if (!editable())
        return;
    QList<QTextBlock> paragraphs = selectedParagraphs();
    // Dividers keep their own format.
    paragraphs.removeIf([](const QTextBlock& b) { return isDivider(b); });
    // Body forces bold off; other roles pass nullopt and leave boldness to Typography::font for
    // that role.
    const std::optional<bool> bold = role == TextRole::body ? std::optional<bool>(false) : std::nullopt;
    const bool caretOnly = !textCursor().hasSelection();
    if (!paragraphs.isEmpty()) {
        const int from = paragraphs.first().position();
        const int to = pemby::paragraphEnd(paragraphs.last());
        if (from < to) {
            Scope scope(this);
            QTextCursor cursor(document());
            cursor.beginEditBlock();
            for (const QTextBlock& block : std::as_const(paragraphs)) {
                // Empty paragraphs (length 1, just the separator) have no runs to restyle.
                if (block.length() <= 1)
                    continue;
                // The range stops before the block separator. Each run keeps its own italic while
                // font, kern and display scale follow the role.
                for (Run run : runsIn(*document(), block.position(), block.position() + block.length() - 1)) {
                    pemby::setRunFont(run.format, Typography::font(role, bold, Typography::isItalic(run.format)));
                    pemby::setRunKern(run.format, Typography::kern(role));
                    DisplayScale::show(run.format);
                    setRun(cursor, run.start, run.end, run.format);
                }
            }
            // Paragraph styles are refreshed over the whole span once its characters have changed.
            ParagraphStyler::apply(*document(), from, to - from);
            cursor.endEditBlock();
        }
    }
    // With no selection, the typing format also takes the role so text typed next matches. With a
    // selection, the typing format is left alone.
    if (caretOnly) {
        QTextCharFormat typing = currentCharFormat();
        pemby::setRunFont(typing, Typography::font(role, bold, Typography::isItalic(typing)));
        pemby::setRunKern(typing, Typography::kern(role));
        DisplayScale::show(typing);
        setCurrentCharFormat(typing);
    }
}

void NoteTextView::toggleBold()
{
    toggleTrait(true);
}

void NoteTextView::toggleItalic()
{
    toggleTrait(false);
}

void NoteTextView::toggleTrait(bool bold)
{
    if (!editable())
        return;
    const auto has = [bold](const QTextCharFormat& f) { return bold ? Typography::isBold(f) : Typography::isItalic(f); };
    const auto set = [bold](QTextCharFormat& f, bool on) {
        if (bold)
            f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        else
            f.setFontItalic(on);
    };
    QTextCursor caret = textCursor();
    if (caret.hasSelection()) {
        // The trait counts as on only if every run that has a font has it; runs with no font are
        // ignored. Mixed bold and plain text therefore turns all bold, and only text that is all
        // bold turns plain.
        bool all = true;
        for (const Run& run : runsIn(*document(), caret.selectionStart(), caret.selectionEnd())) {
            if (pemby::hasFont(run.format) && !has(run.format))
                all = false;
        }
        Scope scope(this);
        QTextCursor cursor(document());
        cursor.setPosition(caret.selectionStart());
        cursor.setPosition(caret.selectionEnd(), QTextCursor::KeepAnchor);
        // The format holds only weight or italic, so merging it leaves every other property of
        // each run in place.
        QTextCharFormat change;
        set(change, !all);
        cursor.mergeCharFormat(change);
        return;
    }
    QTextCharFormat typing = currentCharFormat();
    // A typing format with no font first gets the body font, so the trait has a base to sit on.
    if (!pemby::hasFont(typing))
        pemby::setRunFont(typing, Typography::font(TextRole::body, false, false));
    set(typing, !has(typing));
    DisplayScale::show(typing);
    setCurrentCharFormat(typing);
}

void NoteTextView::toggleUnderline()
{
    if (!editable())
        return;
    QTextCursor caret = textCursor();
    if (caret.hasSelection()) {
        const QList<Run> runs = runsIn(*document(), caret.selectionStart(), caret.selectionEnd());
        // Underline is cleared only when every run already has it; otherwise every run gets a
        // single underline. Each run is rewritten with its own format, so everything else in it
        // stays.
        const bool all = std::all_of(runs.begin(), runs.end(), [](const Run& r) { return hasUnderline(r.format); });
        Scope scope(this);
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        for (Run run : runs) {
            if (all)
                clearUnderline(run.format);
            else
                run.format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
            setRun(cursor, run.start, run.end, run.format);
        }
        cursor.endEditBlock();
        return;
    }
    QTextCharFormat typing = currentCharFormat();
    if (hasUnderline(typing))
        clearUnderline(typing);
    else
        typing.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    setCurrentCharFormat(typing);
}

void NoteTextView::toggleList(const ParagraphKind& kind)
{
    if (!editable())
        return;
    // Positions and marker info are taken before any edit, because inserting markers changes the
    // blocks.
    struct Paragraph {
        int position;
        bool empty;
        ParagraphInfo info;
    };
    QList<Paragraph> paragraphs;
    for (const QTextBlock& b : selectedParagraphs()) {
        const ParagraphInfo info = infoOf(b);
        if (info.kind.type != ParagraphKind::Type::divider)
            paragraphs.append({b.position(), b.length() <= 1, info});
    }
    if (paragraphs.isEmpty())
        return;
    // When every paragraph already has the asked type, the markers are removed. Otherwise each
    // paragraph gets the new marker, either replacing another list marker or going in at
    // markerStart.
    const bool all = std::all_of(paragraphs.begin(), paragraphs.end(),
                                 [&](const Paragraph& p) { return sameListType(p.info.kind, kind); });
    const QString marker = ParagraphMarkers::marker(kind);
    const bool hadSelection = textCursor().hasSelection();
    const int oldEnd = textCursor().selectionEnd();
    const int oldCaret = textCursor().position();
    const int caretParagraphStart = caretParagraph().position();
    int total = 0;
    int caretAfter = oldCaret;

    Scope scope(this);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    // Last to first, so a marker's change in length never shifts the positions of paragraphs still
    // to be done.
    for (auto p = paragraphs.rbegin(); p != paragraphs.rend(); ++p) {
        const int markerAt = p->position + p->info.markerStart;
        const auto from = p->empty ? std::nullopt : std::optional<int>(p->position);
        int delta = 0;
        if (all) {
            if (!replace(cursor, markerAt, markerAt + p->info.markerLength, QString(), from))
                continue;
            delta = -p->info.markerLength;
        } else if (p->info.kind.isList()) {
            if (!replace(cursor, markerAt, markerAt + p->info.markerLength, marker, from))
                continue;
            delta = int(marker.size()) - p->info.markerLength;
        } else {
            if (!replace(cursor, markerAt, markerAt, marker, from))
                continue;
            delta = int(marker.size());
        }
        total += delta;
        if (p->position == caretParagraphStart) {
            // The caret keeps its place in the text: before the marker it stays, in
            // the marker it goes to the marker's end, after it it moves with the text.
            const int oldEnd = markerAt + (all || p->info.kind.isList() ? p->info.markerLength : 0);
            // Adding a two-character marker at 10 to a plain paragraph with the caret at 15:
            // oldEnd is 10, so the caret goes to 17. Removing a two-character marker at 10 with
            // the caret at 11: oldEnd is 12 and delta is -2, so the caret lands at 10.
            if (oldCaret >= oldEnd)
                caretAfter = oldCaret + delta;
            else if (oldCaret > markerAt)
                caretAfter = oldEnd + delta;
        }
    }
    // Numbers across the whole note are put right inside the same edit block, so one undo reverts
    // the list change and the renumbering together.
    renumber(cursor);
    cursor.endEditBlock();

    QTextCursor after = textCursor();
    // A selection is rebuilt from the first paragraph's start to the old end shifted by the total
    // change, never ending before that start.
    if (hadSelection) {
        const int start = paragraphs.first().position;
        after.setPosition(start);
        after.setPosition(std::max(start, oldEnd + total), QTextCursor::KeepAnchor);
    } else {
        after.setPosition(std::max(0, caretAfter));
    }
    setTextCursor(after);
}

void NoteTextView::renumber(QTextCursor& cursor)
{
    struct Fix {
        int at, length;
        QString digits;
    };
    QList<Fix> fixes;
    // The counter restarts at 1 after any paragraph that is not numbered, so anything between
    // numbered items splits them into separate lists.
    int counter = 1;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const ParagraphInfo info = infoOf(b);
        if (info.kind.type != ParagraphKind::Type::number) {
            counter = 1;
            continue;
        }
        // Only wrong numbers are rewritten: items numbered 1, 2, 5 give one change, turning 5 into
        // 3. The replaced span is the marker without its last two characters, which stay in place.
        if (info.kind.number != counter)
            fixes.append({b.position() + info.markerStart, info.markerLength - 2, QString::number(counter)});
        ++counter;
    }
    // Applied last to first so a change in digit count, such as 9 becoming 10, leaves the
    // positions of earlier changes valid.
    for (auto f = fixes.rbegin(); f != fixes.rend(); ++f)
        replace(cursor, f->at, f->at + f->length, f->digits, f->at);
}

bool NoteTextView::insertNewline()
{
    // Acts only on a list paragraph with the caret at or after its content start and nothing
    // selected; otherwise it returns false with nothing done.
    QTextCursor caret = textCursor();
    if (caret.hasSelection())
        return false;
    const QTextBlock block = caret.block();
    const ParagraphInfo info = infoOf(block);
    const int offset = caret.position() - block.position();
    if (!info.kind.isList() || offset < info.contentStart())
        return false;

    // The content is the text after the marker, trimmed, so an item that holds only blanks counts
    // as empty.
    const QString content = pemby::trimBlanks(QStringView(block.text()).mid(info.contentStart()));
    const int at = caret.position();
    Scope scope(this);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    if (!content.isEmpty()) {
        cursor.setPosition(at);
        cursor.insertBlock();
        // The new marker looks like the end of the item before it.
        replace(cursor, cursor.position(), cursor.position(), ParagraphMarkers::marker(nextItem(info.kind)), at - 1);
        // The caret is placed right after the new item's marker.
        const int caretAt = cursor.position();
        renumber(cursor);
        cursor.endEditBlock();
        QTextCursor moved = textCursor();
        moved.setPosition(caretAt);
        setTextCursor(moved);
    } else {
        // Return on an empty item ends the list.
        const int markerAt = block.position() + info.markerStart;
        // The paragraph stays but loses its marker, which gives way to the format of the
        // paragraph's own start; renumber then closes the gap in later numbers.
        replace(cursor, markerAt, markerAt + info.markerLength, QString(), block.position());
        renumber(cursor);
        cursor.endEditBlock();
    }
    ensureCursorVisible();
    return true;
}

void NoteTextView::resetStyleAfterBlock(const TextRange& ended, const QTextBlock& block)
{
    // Returns typing to body format after a heading or divider paragraph. It does nothing for a
    // range of length 1 or less, a range starting at or past the text length, or an invalid block.
    // A paragraph counts as a heading when its first character has a font of at least 16.5 points.
    if (ended.length <= 1 || ended.location >= pemby::textLength(*document()) || !block.isValid())
        return;
    const QTextCharFormat first = pemby::firstCharFormat(block);
    const bool heading = pemby::hasFont(first) && first.fontPointSize() >= 16.5;
    const bool divider = isDivider(block);
    if (!heading && !divider)
        return;
    // The new paragraph's direction follows from the styler: an empty paragraph
    // goes on in the direction of the one before.
    setCurrentCharFormat(bodyTypingAttributes());
}

bool NoteTextView::deleteBackward()
{
    const QTextCursor caret = textCursor();
    if (caret.hasSelection())
        return false;
    const QTextBlock block = caret.block();
    const ParagraphInfo info = infoOf(block);
    const auto removeParagraph = [this](const QTextBlock& b) {
        const TextRange r = pemby::paragraphRange(b);
        Scope scope(this);
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        cursor.setPosition(r.location);
        cursor.setPosition(r.end(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.endEditBlock();
    };
    // Three cases, tried in order: anywhere in a divider paragraph removes it whole; at a list
    // item's content start removes only the marker; at the start of a paragraph right after a
    // divider removes that divider. Any other case, or a selection, returns false with nothing
    // done.
    if (info.kind.type == ParagraphKind::Type::divider) {
        removeParagraph(block);
        return true;
    }
    if (info.kind.isList() && caret.position() == block.position() + info.contentStart()) {
        Scope scope(this);
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        const int markerAt = block.position() + info.markerStart;
        replace(cursor, markerAt, markerAt + info.markerLength, QString(), block.position());
        renumber(cursor);
        cursor.endEditBlock();
        return true;
    }
    if (caret.position() == block.position() && block.previous().isValid() && isDivider(block.previous())) {
        removeParagraph(block.previous());
        return true;
    }
    return false;
}

bool NoteTextView::toggleCheckbox(const QPoint& viewportPoint)
{
    QTextDocument& doc = *document();
    // Viewport points are shifted by the scroll offsets into document coordinates for the layout's
    // hit test.
    const QPointF point = viewportPoint + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int hit = doc.documentLayout()->hitTest(point, Qt::FuzzyHit);
    if (hit < 0)
        return false;
    const QTextBlock block = doc.findBlock(hit);
    const ParagraphInfo info = infoOf(block);
    // Only a checkbox paragraph that has been laid out can be hit.
    if (info.kind.type != ParagraphKind::Type::checkbox || !block.layout() || block.layout()->lineCount() == 0)
        return false;
    const QTextLayout* layout = block.layout();
    const QTextLine line = layout->lineForTextPosition(info.markerStart);
    if (!line.isValid())
        return false;
    const qreal x1 = line.cursorToX(info.markerStart);
    const qreal x2 = line.cursorToX(info.markerStart + 1);
    const QPointF origin = layout->position();
    // The box spans the marker's first character on its line. min and abs keep the box correct
    // when x2 lies left of x1, as in right-to-left text.
    const QRectF box(origin.x() + std::min(x1, x2), origin.y() + line.y(), std::abs(x2 - x1), line.height());
    // Clicks up to 5 px to either side and 4 px above or below still count: a 12 px box at x 20
    // takes clicks from x 15 to x 37.
    if (!box.adjusted(-5, -4, 5, 4).contains(point))
        return false;
    const int at = block.position() + info.markerStart;
    Scope scope(this);
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    // Swaps the single character for the other state's box, keeping the box's own format.
    replace(cursor, at, at + 1, info.kind.checked ? uncheckedBox() : checkedBox(), at);
    cursor.endEditBlock();
    return true;
}

void NoteTextView::insertDivider()
{
    if (!editable())
        return;
    QTextDocument& doc = *document();
    const QTextBlock block = caretParagraph();
    // hasBreak means another paragraph follows; hasText ignores whitespace.
    const bool hasBreak = block.next().isValid();
    const bool hasText = !pemby::trimWhitespace(block.text()).isEmpty();
    const TextAttributes divider = Typography::dividerAttributes();
    const QTextCharFormat dividerFormat = DisplayScale::shown(divider.character);
    QTextBlockFormat bodyBlock;
    Typography::paragraphStyle(TextRole::body, ParagraphKind::plain(), TextDirection::ltr).applyTo(bodyBlock);
    int caretAt = 0;
    {
        Scope scope(this);
        QTextCursor cursor(&doc);
        cursor.beginEditBlock();
        // A paragraph with text gets the divider as a new paragraph after it. A blank paragraph
        // has its own content replaced by the divider.
        if (hasText) {
            if (hasBreak) {
                // Before the next paragraph, which keeps its own formats.
                const QTextBlock next = block.next();
                const QTextBlockFormat nextBlock = next.blockFormat();
                const QTextCharFormat nextOwn = next.charFormat();
                cursor.setPosition(next.position());
                cursor.insertText(ParagraphMarkers::divider(), dividerFormat);
                // The divider text goes in at the next paragraph's start, then a break that
                // carries that paragraph's block and char formats splits it off. The divider then
                // sits alone between the two paragraphs, and the cursor is left at the start of
                // the next one.
                cursor.insertBlock(nextBlock, nextOwn);
            } else {
                // For the last paragraph: a break at its end keeping its format, then the divider,
                // then a new body paragraph that takes the caret.
                cursor.setPosition(block.position() + block.length() - 1);
                cursor.insertBlock(block.blockFormat(), currentCharFormat());
                cursor.insertText(ParagraphMarkers::divider(), dividerFormat);
                cursor.insertBlock(bodyBlock, bodyTypingAttributes());
            }
            caretAt = cursor.position();
        } else {
            cursor.setPosition(block.position());
            cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
            cursor.insertText(ParagraphMarkers::divider(), dividerFormat);
            // A new body paragraph is added only when no paragraph follows, so the caret always
            // has somewhere to go.
            if (!hasBreak)
                cursor.insertBlock(bodyBlock, bodyTypingAttributes());
            // Just past the divider and its paragraph break, which is the start of the following
            // paragraph.
            caretAt = block.position() + ParagraphMarkers::dividerLength + 1;
        }
        cursor.endEditBlock();
    }
    QTextCursor moved = textCursor();
    moved.setPosition(std::min(caretAt, pemby::textLength(doc)));
    setTextCursor(moved);
    // Typing after a divider is always body text.
    setCurrentCharFormat(bodyTypingAttributes());
}

void NoteTextView::setDirection(std::optional<TextDirection> direction)
{
    if (!editable())
        return;
    // nullopt gives an empty mark, which removes an existing mark and adds none.
    const QString mark = !direction ? QString()
        : QString(QChar(*direction == TextDirection::rtl ? Bidi::rightToLeftMark : Bidi::leftToRightMark));
    // Start positions are gathered first and handled last to first, so a one-character change
    // never shifts a paragraph still to be done.
    QList<int> starts;
    for (const QTextBlock& b : selectedParagraphs())
        starts.append(b.position());
    Scope scope(this);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (auto s = starts.rbegin(); s != starts.rend(); ++s) {
        const QTextBlock block = document()->findBlock(*s);
        const QString text = block.text();
        // A paragraph with text gives the mark its own first character's format; an empty one uses
        // the typing format.
        const auto from = block.length() > 1 ? std::optional<int>(*s) : std::nullopt;
        // A mark already at the start is replaced or removed, so a paragraph never gains a second
        // one.
        if (!text.isEmpty() && isDirectionMark(text[0]))
            replace(cursor, *s, *s + 1, mark, from);
        else if (!mark.isEmpty())
            replace(cursor, *s, *s, mark, from);
    }
    cursor.endEditBlock();
}

NoteTextView::FormattingState NoteTextView::formattingState() const
{
    FormattingState state;
    const QTextDocument& doc = *document();
    const int length = pemby::textLength(doc);
    const QTextBlock block = caretParagraph();
    // An empty caret paragraph, or one starting at or past the text length, reports its role from
    // the typing format instead of its first character.
    const bool hasFirst = block.length() > 1 && block.position() < length;
    const QTextCharFormat first = hasFirst ? pemby::firstCharFormat(block) : currentCharFormat();
    state.role = Typography::role(first);
    state.kind = infoOf(block).kind;
    // A section is reported collapsible only for a non-body paragraph with text that folds_ marks
    // as collapsible.
    state.collapsible = hasFirst && state.role != TextRole::body && folds_.isCollapsible(block);

    const QTextCursor c = textCursor();
    // Traits are read at the selection start, or from the typing format when nothing is selected
    // or the start is at or past the text length.
    const QTextCharFormat at = c.hasSelection() && c.selectionStart() < length ? formatAt(c.selectionStart())
                                                                                : currentCharFormat();
    // When the format has no font, bold and italic keep FormattingState's defaults.
    if (pemby::hasFont(at)) {
        state.bold = Typography::isBold(at);
        state.italic = Typography::isItalic(at);
    }
    state.underline = hasUnderline(at);
    return state;
}
