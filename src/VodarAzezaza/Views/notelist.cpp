/*
 * Shows the notes model's visible notes as a list: NoteListModel turns them into rows,
 * NoteRowDelegate paints and sizes each row and makes the rename field, and NoteListView handles
 * clicks, keys, hover and the menu. The view calls NoteListView::sync whenever the notes, their
 * revision or the query change, and the model's sync moves rows one by one so open editors, hover
 * and scroll follow each note's id. Selection, renaming and editing live in NotesModel; the view
 * only asks it to select, rename, open or create, then repaints when it answers. The model's row
 * order is the visible list, then one Empty row when nothing is shown, then a trailing Strip row.
 */
#include "notelist.h"

#include "editfield.h"
#include "motion.h"
#include "note.h"
#include "notesmodel.h"
#include "palette.h"
#include "pembyfont.h"
#include "plaintext.h"
#include "relativeday.h"
#include "textutil.h"
#include "titletext.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QSet>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>

namespace {

// No query (after trimming whitespace) gets the first text; a query that matches nothing gets the
// second.
QString emptyText(const NotesModel& notes)
{
    return pemby::trimWhitespace(notes.query()).isEmpty() ? QStringLiteral("nothing here. suspicious.")
                                                          : QStringLiteral("Nothing. Maybe you never wrote it.");
}

// The Empty row's sizeHint and paint both use this font, so its measured height matches what is
// drawn: a plain 13-pixel font with a query, the 20-pixel Pemby font without one.
QFont emptyFont(const NotesModel& notes)
{
    if (!pemby::trimWhitespace(notes.query()).isEmpty()) {
        QFont f;
        f.setPixelSize(13);
        return f;
    }
    return PembyFont::font(20);
}

// Scales the colour's own alpha rather than replacing it, so a hover amount of 0.5 on an opaque
// colour gives alpha 0.5.
QColor faded(QColor color, qreal amount)
{
    color.setAlphaF(color.alphaF() * float(amount));
    return color;
}

} // namespace

// ---- The model -------------------------------------------------------------------

NoteListModel::NoteListModel(NotesModel& notes, QObject* parent) : QAbstractListModel(parent), notes_(notes)
{
    // The first rows come from here; every later change arrives through sync.
    shown_ = notes_.visible();
}

// The visible notes, an Empty row only when there are none, and always one Strip row last: three
// notes give four rows, no notes give two.
int NoteListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(shown_.size()) + (shown_.isEmpty() ? 1 : 0) + 1;
}

// With no notes, row 0 is Empty and row 1 the Strip; otherwise the only row past the notes is the
// Strip.
NoteListModel::Kind NoteListModel::kind(int row) const
{
    if (row < shown_.size())
        return Kind::Note;
    if (shown_.isEmpty() && row == 0)
        return Kind::Empty;
    return Kind::Strip;
}

// Gives null for -1 and for Empty and Strip rows; callers pass -1 for an invalid index.
std::shared_ptr<Note> NoteListModel::note(int row) const
{
    return row >= 0 && row < shown_.size() ? shown_[row] : nullptr;
}

// A linear scan by id; an invalid index when the note is not shown.
QModelIndex NoteListModel::indexOf(const QString& id) const
{
    for (qsizetype row = 0; row < shown_.size(); ++row) {
        if (shown_[row]->id() == id)
            return index(int(row));
    }
    return {};
}

QVariant NoteListModel::data(const QModelIndex& index, int role) const
{
    // Only display and accessibility text are answered; the Strip row says nothing.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    switch (kind(index.row())) {
    case Kind::Note:
        return shown_[index.row()]->title();
    case Kind::Empty:
        return emptyText(notes_);
    case Kind::Strip:
        return {};
    }
    return {};
}

Qt::ItemFlags NoteListModel::flags(const QModelIndex& index) const
{
    // Empty and Strip rows get no flags at all, so only note rows are enabled.
    if (!index.isValid() || kind(index.row()) != Kind::Note)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled;
}

// Returns true only when the model was reset, which tells the view to lay out again and reopen a
// rename field; every other change is removals, one reorder and insertions, after which it returns
// false.
bool NoteListModel::sync()
{
    QList<std::shared_ptr<Note>> next = notes_.visible();
    // Compares the shared pointers themselves, so the same Note objects in the same order count as
    // no change.
    if (next == shown_) {
        // Same notes in the same places: only what rows say may have changed.
        if (!shown_.isEmpty())
            emit dataChanged(index(0), index(int(shown_.size()) - 1));
        return false;
    }
    // The Empty row's presence flips here, so incremental signals would not describe the change.
    if (shown_.isEmpty() || next.isEmpty()) {
        // The line that says there are none comes or goes.
        beginResetModel();
        shown_ = std::move(next);
        endResetModel();
        return true;
    }
    // A row is a note's id: a note read again from its file keeps its row, and what
    // follows a row (an open rename field, the hover, the place in the list) stays.
    QHash<QString, int> rowOf;
    rowOf.reserve(next.size());
    for (qsizetype row = 0; row < next.size(); ++row)
        rowOf.insert(next[row]->id(), int(row));

    // Rows whose notes are gone, from the bottom, a run at a time.
    for (qsizetype row = shown_.size() - 1; row >= 0;) {
        if (rowOf.contains(shown_[row]->id())) {
            --row;
            continue;
        }
        qsizetype first = row;
        while (first > 0 && !rowOf.contains(shown_[first - 1]->id()))
            --first;
        beginRemoveRows({}, int(first), int(row));
        shown_.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }

    // The rows that stay, in their new order.
    QList<std::shared_ptr<Note>> staying = shown_;
    // Every remaining id is in rowOf, as missing ones were just removed; the stable sort gives the
    // staying notes next's relative order.
    std::stable_sort(staying.begin(), staying.end(),
                     [&](const auto& a, const auto& b) { return rowOf.value(a->id()) < rowOf.value(b->id()); });
    if (staying != shown_) {
        // A save re-sorts the list: the rows move, and whatever follows a row moves with it.
        QHash<QString, int> stayingRow;
        for (qsizetype row = 0; row < staying.size(); ++row)
            stayingRow.insert(staying[row]->id(), int(row));
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Each persistent index on a note row moves to where its note's id now sits; one past the
        // notes, the Strip row, keeps its number, since a reorder keeps the count.
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& was : before) {
            const int row = was.row() < shown_.size() ? stayingRow.value(shown_[was.row()]->id()) : was.row();
            after.append(index(row));
        }
        shown_ = std::move(staying);
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // New notes in their places, a run at a time; the rows above are next's already.
    QSet<QString> present;
    for (const auto& note : std::as_const(shown_))
        present.insert(note->id());
    for (qsizetype row = 0; row < next.size();) {
        if (present.contains(next[row]->id())) {
            ++row;
            continue;
        }
        // Example: shown A D and next A B C D: B at row 1 is missing, end stops at D's row 3, and
        // rows 1 to 2 take B and C in one insertion.
        qsizetype end = row + 1;
        while (end < next.size() && !present.contains(next[end]->id()))
            ++end;
        beginInsertRows({}, int(row), int(end - 1));
        for (qsizetype i = row; i < end; ++i)
            shown_.insert(i, next[i]);
        endInsertRows();
        row = end;
    }

    // Notes read again take their rows' places.
    shown_ = std::move(next);
    emit dataChanged(index(0), index(int(shown_.size()) - 1));
    return false;
}

// ---- The rows --------------------------------------------------------------------

NoteRowDelegate::NoteRowDelegate(NotesModel& notes, NoteListView* view)
    : QAbstractItemDelegate(view), notes_(notes), view_(view)
{
}

QFont NoteRowDelegate::titleFont()
{
    QFont f;
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont NoteRowDelegate::infoFont()
{
    QFont f;
    f.setPixelSize(12);
    return f;
}

// Computed once for the process: padding above, the title line, the gap, the info line and padding
// below.
int NoteRowDelegate::rowHeight()
{
    static const int height = rowPaddingY + QFontMetrics(titleFont()).height() + lineSpacing
        + QFontMetrics(infoFont()).height() + rowPaddingY;
    return height;
}

// Row 0 is pushed down by listPadding because sizeHint adds that padding to the first row's height
// only.
QRect NoteRowDelegate::frame(const QRect& itemRect, int row)
{
    const int top = itemRect.top() + (row == 0 ? listPadding : 0);
    return QRect(itemRect.left() + listPadding, top, itemRect.width() - 2 * listPadding, rowHeight());
}

QRect NoteRowDelegate::titleLine(const QRect& itemRect, int row)
{
    const QRect f = frame(itemRect, row);
    return QRect(f.left() + rowPaddingX, f.top() + rowPaddingY, f.width() - 2 * rowPaddingX,
                 QFontMetrics(titleFont()).height());
}

// The width follows the viewport so rows fill it; the Strip row is never row 0, as an Empty or
// note row always comes before it.
QSize NoteRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const auto* model = static_cast<const NoteListModel*>(index.model());
    const int width = view_->viewport()->width();
    const int top = index.row() == 0 ? listPadding : 0;
    switch (model->kind(index.row())) {
    case NoteListModel::Kind::Note:
        return {width, top + rowHeight() + rowSpacing};
    case NoteListModel::Kind::Empty:
        return {width, top + emptyTop + QFontMetrics(emptyFont(notes_)).height() + rowSpacing};
    case NoteListModel::Kind::Strip:
        return {width, listPadding + stripHeight};
    }
    return {};
}

void NoteRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = static_cast<const NoteListModel*>(index.model());
    const int row = index.row();
    painter->save();
    switch (model->kind(row)) {
    case NoteListModel::Kind::Strip:
        break;
    case NoteListModel::Kind::Empty: {
        const QFont font = emptyFont(notes_);
        painter->setFont(font);
        painter->setPen(QColor(Palette::pembyMuted));
        // The Empty row is always row 0, so the listPadding here matches the top padding its
        // sizeHint adds.
        const QRect line(option.rect.left() + listPadding, option.rect.top() + listPadding + emptyTop,
                         option.rect.width() - 2 * listPadding, QFontMetrics(font).height());
        PembyFont::drawText(*painter, line, Qt::AlignHCenter | Qt::AlignTop, emptyText(notes_));
        break;
    }
    case NoteListModel::Kind::Note: {
        const std::shared_ptr<Note> note = model->note(row);
        const bool renaming = notes_.renaming() == note->id();
        const bool selected = notes_.selectedID() == note->id();
        const QRect f = frame(option.rect, row);
        painter->setRenderHint(QPainter::Antialiasing);
        QColor fill = Qt::transparent;
        // While a note is renamed its field covers the title line, so neither fill nor title is
        // drawn; otherwise selection wins over hover.
        if (!renaming) {
            if (selected)
                fill = Palette::pembySelection;
            else if (const qreal hover = view_->hoverAmount(note.get()); hover > 0)
                fill = faded(Palette::pembyWell, hover);
        }
        if (fill.alpha() > 0) {
            QPainterPath path;
            path.addRoundedRect(QRectF(f), cornerRadius, cornerRadius);
            painter->fillPath(path, fill);
        }

        const QRect title = titleLine(option.rect, row);
        if (!renaming) {
            painter->setFont(titleFont());
            painter->setPen(QColor(Palette::pembyText));
            // The title is cut to the title line's width by TitleText::fit before drawing.
            TitleText::draw(*painter, title, TitleText::fit(note->title(), QFontMetrics(titleFont()), title.width()));
        }

        const QFont info = infoFont();
        const QFontMetrics metrics(info);
        const QRect line(title.left(), title.bottom() + 1 + lineSpacing, title.width(), metrics.height());
        // The relative day is taken against the notes model's now, in the system time zone.
        const QString day = RelativeDay::string(note->modified(), notes_.now(), QTimeZone::systemTimeZone());
        painter->setFont(info);
        painter->setPen(QColor(Palette::pembyMuted));
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(day, Qt::ElideRight, line.width()));
        // The second text starts six pixels after the day's full width, not its elided width.
        const int previewLeft = line.left() + metrics.horizontalAdvance(day) + 6;
        // A sync tool's copy of another note looks just like it: its line says whose
        // copy it is instead of the preview.
        const QString origin = notes_.origin(*note);
        const QString second = origin.isEmpty() ? note->preview() : origin;
        // Skipped when there is no room left after the day or nothing to show.
        if (previewLeft < line.right() && !second.isEmpty()) {
            const QRect preview(previewLeft, line.top(), line.right() - previewLeft + 1, line.height());
            painter->setPen(QColor(origin.isEmpty() ? Palette::pembyFaint : Palette::pembyMuted));
            painter->drawText(preview, Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(second, Qt::ElideRight, preview.width()));
        }
        break;
    }
    }
    painter->restore();
}

// Only note rows get a field. The lambdas hold the note's id, not its row, so a commit renames the
// right note even after rows have moved.
QWidget* NoteRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const auto* model = static_cast<const NoteListModel*>(index.model());
    const std::shared_ptr<Note> note = model->note(index.row());
    if (!note)
        return nullptr;
    // The untitled placeholder opens as an empty field, so typing replaces it rather than adding
    // to it.
    const QString text = note->title() == Note::untitled() ? QString() : note->title();
    NotesModel* notes = &notes_;
    const QString id = note->id();
    auto* field = new EditField(text, QString(), titleFont(), true, parent);
    connect(field, &EditField::committed, field, [notes, id](const QString& typed) { notes->rename(id, typed); });
    connect(field, &EditField::cancelled, field, [notes] { notes->setRenaming(std::nullopt); });
    // Taken away unfinished (a re-read, quitting): the typed title still counts.
    field->commitOnRemoval(notes, [notes, id](const QString& typed) { notes->rename(id, typed); });
    view_->remember(field);
    return field;
}

void NoteRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    // The field sits on the title line, three pixels taller above and below.
    editor->setGeometry(titleLine(option.rect, index.row()).adjusted(0, -3, 0, 3));
}

// Every tooltip event is consumed: the exact time shows only over the day text, and anywhere else
// any tooltip is hidden, so the row's display text never becomes one.
bool NoteRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    const auto* model = static_cast<const NoteListModel*>(index.model());
    const std::shared_ptr<Note> note = model ? model->note(index.row()) : nullptr;
    if (note) {
        // The relative day says roughly when; its tooltip says exactly.
        const QRect title = titleLine(option.rect, index.row());
        const QFontMetrics metrics(infoFont());
        const QString day = RelativeDay::string(note->modified(), notes_.now(), QTimeZone::systemTimeZone());
        // This rectangle matches where paint puts the day line, using the day's full width.
        const QRect dayRect(title.left(), title.bottom() + 1 + lineSpacing, metrics.horizontalAdvance(day),
                            metrics.height());
        if (dayRect.contains(event->pos())) {
            QToolTip::showText(event->globalPos(),
                               PlainText::toolTip(RelativeDay::exact(note->modified(), QTimeZone::systemTimeZone())),
                               view, dayRect);
            return true;
        }
    }
    QToolTip::hideText();
    return true;
}

// ---- The view --------------------------------------------------------------------

NoteListView::NoteListView(NotesModel& notes, QWidget* parent)
    : QListView(parent), notes_(notes), model_(new NoteListModel(notes, this)), delegate_(new NoteRowDelegate(notes, this))
{
    // Selection and editing belong to the notes model: the view selects nothing itself and opens
    // editors only through followRename.
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // The column's own fill shows through.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Mouse tracking on the viewport lets mouseMoveEvent follow the hover without a button held.
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(NoteRowDelegate::rowHeight() / 2);

    renameSoon_.setSingleShot(true);
    // A title click waits one double-click interval, so the second press of a double click can
    // stop the rename before it starts.
    renameSoon_.setInterval(renameDelayMs());
    connect(&renameSoon_, &QTimer::timeout, this, [this] { startRename(renameSoonID_); });

    hoverFade_.setStartValue(0.0);
    hoverFade_.setEndValue(1.0);
    hoverFade_.setDuration(120);
    hoverFade_.setEasingCurve(QEasingCurve::OutCubic);
    // Each step of the hover fade repaints the viewport, and paint reads the step through
    // hoverAmount.
    connect(&hoverFade_, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));

    connect(&notes_, &NotesModel::notesChanged, this, &NoteListView::sync);
    connect(&notes_, &NotesModel::revisionChanged, this, &NoteListView::sync);
    connect(&notes_, &NotesModel::queryChanged, this, &NoteListView::sync);
    connect(&notes_, &NotesModel::selectedIDChanged, this, [this] {
        viewport()->update();
        scrollToSelected();
    });
    connect(&notes_, &NotesModel::renamingChanged, this, [this] {
        // A rename that ended in its field (Return, Escape, the note gone) gives the list
        // the keys back; one ended by a click elsewhere leaves them where the click put
        // them, or that click would be lost.
        const bool fieldHadKeys = field_ && field_->window()->focusWidget() == field_;
        renameSoon_.stop();
        followRename();
        viewport()->update();
        if (!notes_.renaming() && fieldHadKeys)
            setFocus(Qt::OtherFocusReason);
    });
}

int NoteListView::renameDelayMs()
{
    return QApplication::doubleClickInterval();
}

void NoteListView::sync()
{
    // The typed title, whether a field was open and the scroll position are taken before sync, as
    // a reset drops the editor and the layout.
    const QString typed = field_ ? field_->text() : QString();
    const bool hadField = field_ && renamed_.isValid();
    const int scrolled = verticalScrollBar()->value();
    if (model_->sync()) {
        // A new set of rows: the view lays them out now, so the place in the list and
        // a rename under way survive.
        executeDelayedItemsLayout();
        verticalScrollBar()->setValue(scrolled);
        renamed_ = QPersistentModelIndex();
        field_ = nullptr;
        // The reset invalidated the persistent index, so followRename opens a fresh field; the
        // delegate's createEditor runs inside openPersistentEditor.
        followRename();
        if (hadField && field_)
            field_->setText(typed);
    }
}

void NoteListView::followRename()
{
    // Nothing happens when the open field already belongs to the note being renamed; otherwise the
    // old field closes and one opens on the renamed note's row, if it is shown.
    const std::optional<QString>& renaming = notes_.renaming();
    const std::shared_ptr<Note> current = renamed_.isValid() ? model_->note(renamed_.row()) : nullptr;
    if (field_ && current && renaming == current->id())
        return;
    if (renamed_.isValid())
        closePersistentEditor(renamed_);
    renamed_ = QPersistentModelIndex();
    field_ = nullptr;
    if (!renaming)
        return;
    const QModelIndex index = model_->indexOf(*renaming);
    if (!index.isValid())
        return;
    renamed_ = index;
    scrollTo(index);
    openPersistentEditor(index);
}

void NoteListView::scrollToSelected()
{
    if (const auto& id = notes_.selectedID()) {
        if (const QModelIndex index = model_->indexOf(*id); index.isValid())
            scrollTo(index, QAbstractItemView::EnsureVisible);
    }
}

QRect NoteListView::rowRect(const QString& id) const
{
    const QModelIndex index = model_->indexOf(id);
    // In viewport coordinates; an empty rectangle when the note is not shown.
    return index.isValid() ? NoteRowDelegate::frame(visualRect(index), index.row()) : QRect();
}

QRect NoteListView::titleRect(const QString& id) const
{
    const QModelIndex index = model_->indexOf(id);
    return index.isValid() ? NoteRowDelegate::titleLine(visualRect(index), index.row()) : QRect();
}

qreal NoteListView::hoverAmount(const Note* note) const
{
    if (!note)
        return 0;
    // With the fade stopped (finished or never started) the new hover is full and the old one
    // gone. Mid-fade, at a value of 0.6, the hovered note gets 0.6 and the one left gets 0.4.
    const qreal fade = hoverFade_.state() == QAbstractAnimation::Running ? hoverFade_.currentValue().toReal() : 1.0;
    if (hovered_.lock().get() == note)
        return fade;
    if (unhovered_.lock().get() == note)
        return 1 - fade;
    return 0;
}

void NoteListView::hover(const std::shared_ptr<Note>& note)
{
    // Held weakly, so a note removed from the list does not stay as the hover.
    if (hovered_.lock() == note)
        return;
    unhovered_ = hovered_;
    hovered_ = note;
    hoverFade_.stop();
    // Without animation the fade never runs, so hoverAmount gives the new note 1 and the old one 0
    // at once.
    if (Motion::animates())
        hoverFade_.start();
    viewport()->update();
}

void NoteListView::open(const QString& id)
{
    // Ids that are not in the list are ignored; the note is selected before the edit is asked for.
    if (!model_->indexOf(id).isValid())
        return;
    notes_.select(id);
    notes_.requestEdit();
}

void NoteListView::startRename(const QString& id)
{
    if (!model_->indexOf(id).isValid())
        return;
    notes_.select(id);
    notes_.setRenaming(id);
}

bool NoteListView::event(QEvent* event)
{
    // The keys of the list's own table are not menu shortcuts while the list has them.
    if (event->type() == QEvent::ShortcutOverride && keys_) {
        // Accepting the override makes Qt deliver the press as a key event to keyPressEvent
        // instead of firing a menu shortcut.
        if (keys_(KeyPress::fromEvent(*static_cast<QKeyEvent*>(event)), false)) {
            event->accept();
            return true;
        }
    }
    return QListView::event(event);
}

void NoteListView::keyPressEvent(QKeyEvent* event)
{
    // The base class's key handling never runs; a press the key callback does not take is ignored.
    if (keys_ && keys_(KeyPress::fromEvent(*event), true)) {
        event->accept();
        return;
    }
    // Everything else travels on, to the menus; the list view's own moves and
    // type-ahead would fight the notes model's selection.
    event->ignore();
}

void NoteListView::mousePressEvent(QMouseEvent* event)
{
    // Focus and the stopped pending rename come first, so every button press, even one outside any
    // note, gets them.
    setFocus(Qt::MouseFocusReason);
    renameSoon_.stop();
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    const std::shared_ptr<Note> note = model_->note(index.isValid() ? index.row() : -1);
    // A press on the note being renamed is left to its field.
    if (!note || notes_.renaming() == note->id())
        return;
    const QString id = note->id();
    notes_.select(id);
    // A click on the title renames the note, unless it was the first of a double click.
    if (titleRect(id).contains(event->position().toPoint())) {
        renameSoonID_ = id;
        renameSoon_.start();
    }
}

// Accepted without the base class, so the item view's own release handling does not run.
void NoteListView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void NoteListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Stops the rename the double click's first press started on a title.
    renameSoon_.stop();
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (const std::shared_ptr<Note> note = model_->note(index.isValid() ? index.row() : -1)) {
        if (notes_.renaming() != note->id())
            open(note->id());
        return;
    }
    // Below the last row: a new note.
    notes_.create();
}

void NoteListView::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Over the Empty row, the Strip or blank space the hover clears.
    hover(model_->note(index.isValid() ? index.row() : -1));
}

void NoteListView::leaveEvent(QEvent* event)
{
    QListView::leaveEvent(event);
    hover(nullptr);
}

bool NoteListView::viewportEvent(QEvent* event)
{
    // The viewport gets its own Leave events, so clearing here as well as in leaveEvent covers
    // leaving through either widget.
    if (event->type() == QEvent::Leave)
        hover(nullptr);
    return QListView::viewportEvent(event);
}

void NoteListView::contextMenuEvent(QContextMenuEvent* event)
{
    // Left unaccepted where no menu opened, so the event travels on to the parent.
    if (openMenu(event->pos()))
        event->accept();
}

QMenu* NoteListView::openMenu(const QPoint& at)
{
    const QModelIndex index = indexAt(at);
    const std::shared_ptr<Note> note = model_->note(index.isValid() ? index.row() : -1);
    if (!note)
        return nullptr;
    const QString id = note->id();
    auto* menu = new QMenu(this);
    // The menu deletes itself on close, and popup returns at once without waiting for a choice;
    // right-clicks outside a note open nothing and return null.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Open"), this, [this, id] { open(id); });
    menu->addAction(QStringLiteral("Rename"), this, [this, id] { startRename(id); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete"), this, [this, id] { Motion::pointer([this, id] { notes_.deleteNote(id); }); });
    menu->popup(viewport()->mapToGlobal(at));
    return menu;
}
