/*
 * Builds the bar above the undated lists: a Toggle that shows or hides them, a plus that adds a
 * list, and a dots button with a menu of list actions. refresh keeps the toggle's text and the
 * buttons' visibility in step with the planner and the showLists setting. syncDialog opens, swaps
 * or closes a ConfirmDialog whenever the model asks to delete one list or all the others, and
 * answer turns the chosen button back into a model call. Both run after each model transition that
 * touches them, and updateDialogTexts re-checks that the list asked about still stands at its
 * index.
 */
#include "listsheader.h"

#include "appmodel.h"
#include "confirmdialog.h"
#include "glyphbutton.h"
#include "motion.h"
#include "palette.h"
#include "pembyfont.h"
#include "pixelgrid.h"
#include "plaintext.h"
#include "plannerlists.h"
#include "plannersettings.h"
#include "pressstyle.h"
#include "shortcuttext.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

namespace {

// Pixel sizes: the chevron's column, the gaps inside the toggle, the title and count fonts, and
// the 22-by-22 glyph buttons.
constexpr int chevronWidth = 12;
constexpr int innerSpacing = 6;
constexpr int titleSize = 20;
constexpr int countSize = 12;
const QSize glyphFrame(22, 22);

QString title() { return QStringLiteral("no date yet."); }

QFont countFont(QFont base)
{
    base.setPixelSize(countSize);
    return base;
}

} // namespace

// Chevron, "no date yet." and, while the lists are hidden, what waits in them; all faint.
class ListsHeader::Toggle : public QAbstractButton {
public:
    // Taking no focus, a click on the toggle leaves the keys where they were.
    explicit Toggle(QWidget* parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
    }

    void setState(bool open, const QString& count)
    {
        if (open == open_ && count == count_)
            return;
        open_ = open;
        count_ = count;
        // The count changes the toggle's width, so the layout must ask sizeHint again.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // A 100-wide title with no count gives 12 + 6 + 100 = 118; a count adds a gap and its own
        // width. minimumSizeHint matches, so the layout never squeezes it.
        int width = chevronWidth + innerSpacing + QFontMetrics(PembyFont::font(titleSize)).horizontalAdvance(title());
        if (!count_.isEmpty())
            width += innerSpacing + QFontMetrics(countFont(font())).horizontalAdvance(count_);
        return QSize(width, ListsHeader::height);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        press_.apply(p, rect());
        p.setRenderHint(QPainter::Antialiasing);
        const QColor faint = Palette::pembyFaint;

        // A semibold chevron, pointing down while the lists are open.
        p.save();
        // Drawn around the centre of the 12-wide chevron column; a 90-degree turn makes the
        // right-pointing shape point down.
        p.translate(chevronWidth / 2.0, height() / 2.0);
        if (open_)
            p.rotate(90);
        p.setPen(QPen(faint, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF points[] = {{-1.75, -3.5}, {1.75, 0}, {-1.75, 3.5}};
        p.drawPolyline(points, 3);
        p.restore();

        p.setPen(faint);
        int x = chevronWidth + innerSpacing;
        const QFont titleFont = PembyFont::font(titleSize);
        p.setFont(titleFont);
        const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title());
        // The title gets exactly its measured width, so the count starts one gap after it.
        PembyFont::drawText(p, QRect(x, 0, titleWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, title());
        if (!count_.isEmpty()) {
            x += titleWidth + innerSpacing;
            p.setFont(countFont(font()));
            p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       count_);
        }
    }

private:
    bool open_ = false;
    QString count_;
    PressStyle press_{this};
};

ListsHeader::ListsHeader(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setFixedHeight(height);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 0, 0);
    layout->setSpacing(8);

    toggle_ = new Toggle(this);
    connect(toggle_, &QAbstractButton::clicked, this,
            [this] { Motion::pointer([this] { model_.settings().setShowLists(!model_.settings().showLists()); }); });
    layout->addWidget(toggle_);

    plus_ = new GlyphButton(Pixels::plus(), Palette::pembyFaint, glyphFrame, this);
    // The tooltip names the list cap and the platform's own text for Ctrl+Shift+N.
    PlainText::setToolTip(plus_, QStringLiteral("Another list. Up to ") + QString::number(Planner::listCap)
                                     + QStringLiteral(".  ")
                                     + QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N).toString(QKeySequence::NativeText));
    plus_->setAccessibleName(QStringLiteral("New list"));
    connect(plus_, &QAbstractButton::clicked, this, [this] { Motion::pointer([this] { model_.lists().addList(); }); });
    layout->addWidget(plus_);

    options_ = new GlyphButton(Pixels::dots(), Palette::pembyFaint, glyphFrame, this);
    options_->setToolTip(QStringLiteral("Lists"));
    options_->setAccessibleName(QStringLiteral("List options"));
    // Built once; prepareMenu sets which actions are enabled each time it opens.
    menu_ = new QMenu(this);
    QAction* newList = menu_->addAction(QStringLiteral("New List"));
    connect(newList, &QAction::triggered, this, [this] { Motion::pointer([this] { model_.lists().addList(); }); });
    QAction* hide = menu_->addAction(QStringLiteral("Hide Lists"));
    connect(hide, &QAction::triggered, this, [this] { Motion::pointer([this] { model_.settings().setShowLists(false); }); });
    menu_->addSeparator();
    QAction* deleteOthers = menu_->addAction(QStringLiteral("Delete the Other Lists…"));
    // Only starts the question; the dialog itself comes from syncDialog when
    // deletingAllListsChanged ends a transition.
    connect(deleteOthers, &QAction::triggered, this, [this] { model_.lists().requestDeleteAllLists(); });
    connect(menu_, &QMenu::aboutToShow, this, &ListsHeader::prepareMenu);
    connect(options_, &QAbstractButton::clicked, this, [this] {
        menu_->popup(options_->mapToGlobal(QPoint(0, options_->height())));
    });
    layout->addWidget(options_);
    layout->addStretch(1);

    // Once per operation: the names and the buttons, then the question, which names a
    // list as the plan has it now.
    connect(&model_.transitions(), &ModelTransitions::ended, this, [this](const ModelChanges& changes) {
        if (changes.containsAny({&AppModel::plannerChanged, &PlannerSettings::showListsChanged}))
            refresh();
        if (changes.containsAny({&PlannerLists::listToDeleteChanged, &PlannerLists::deletingAllListsChanged}))
            syncDialog();
    });
    // Initial state, before any transition has ended.
    refresh();
    syncDialog();
}

ListsHeader::~ListsHeader()
{
    // The question goes with the header; its answer must not reach the model later.
    if (dialog_) {
        dialog_->disconnect(this);
        delete dialog_;
    }
}

QAbstractButton* ListsHeader::toggle() const { return toggle_; }

QString ListsHeader::firstListName() const
{
    const auto& lists = model_.planner().lists;
    // With no lists the name falls back to "eventually".
    return lists.isEmpty() ? QStringLiteral("eventually") : lists.first().name;
}

QString ListsHeader::deleteTitle() const
{
    const auto& lists = model_.planner().lists;
    const std::optional<int> index = model_.lists().listToDelete();
    // An empty title when no valid list is being asked about.
    if (!index || *index < 0 || *index >= lists.size())
        return {};
    const EventuallyList& list = lists[*index];
    const qsizetype n = list.things.size();
    // Singular only for one: 0 gives "0 things", 1 gives "1 thing".
    const QString things = n == 1 ? QStringLiteral("1 thing") : QString::number(n) + QStringLiteral(" things");
    return QStringLiteral("Delete ") + list.name + QStringLiteral("? It has ") + things + u'.';
}

QString ListsHeader::countLine() const
{
    // While the lists show, the toggle carries no count.
    if (model_.settings().showLists())
        return {};
    const auto& lists = model_.planner().lists;
    qsizetype waiting = 0;
    for (const EventuallyList& list : lists)
        waiting += std::count_if(list.things.cbegin(), list.things.cend(), [](const Thing& t) { return !t.done; });
    // One list with 5 open things reads "5 waiting"; three lists read "3 lists · 5 waiting".
    if (lists.size() == 1)
        return QString::number(waiting) + QStringLiteral(" waiting");
    return QString::number(lists.size()) + QStringLiteral(" lists · ") + QString::number(waiting)
        + QStringLiteral(" waiting");
}

void ListsHeader::refresh()
{
    const bool shown = model_.settings().showLists();
    toggle_->setState(shown, countLine());
    const QString help = shown ? QStringLiteral("Hide the lists") : QStringLiteral("Show the lists");
    toggle_->setToolTip(help + QStringLiteral("  L"));
    toggle_->setAccessibleName(help + QStringLiteral(" with no date"));
    // The plus hides while the lists are hidden or the list cap is reached.
    plus_->setVisible(shown && model_.planner().lists.size() < Planner::listCap);
    options_->setVisible(shown);
    // A rename or re-read can change the names the open question shows.
    updateDialogTexts();
}

void ListsHeader::prepareMenu()
{
    const qsizetype lists = model_.planner().lists.size();
    const QList<QAction*> actions = menu_->actions();
    // Indexes follow the construction order: 0 New List, 1 Hide Lists, 2 the separator, 3 Delete
    // the Other Lists…; a new action must keep that order. With a single list there is nothing
    // else to delete.
    actions[0]->setEnabled(lists < Planner::listCap);
    actions[3]->setEnabled(lists != 1);
}

void ListsHeader::syncDialog()
{
    // A single-list question wins when both are set.
    const Asking wanted = model_.lists().listToDelete() ? Asking::OneList
        : model_.lists().deletingAllLists()             ? Asking::AllLists
                                                : Asking::None;
    // The same question still stands: only its texts refresh.
    if (wanted == asking_) {
        updateDialogTexts();
        return;
    }
    if (dialog_) {
        // The model stopped asking (or asks something else): this question has no answer.
        dialog_->disconnect(this);
        dialog_->close();
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
    // Reset before the early returns, so a stale question never counts as open.
    asking_ = Asking::None;
    if (wanted == Asking::None)
        return;
    const bool one = wanted == Asking::OneList;
    if (one) {
        const int index = *model_.lists().listToDelete();
        // The index no longer names a list, so the question is dropped instead of shown.
        if (index < 0 || index >= model_.planner().lists.size()) {
            model_.lists().setListToDelete(std::nullopt);
            return;
        }
        // Kept so updateDialogTexts can tell when another list has taken the index.
        askedName_ = model_.planner().lists[index].name;
    }

    asking_ = wanted;
    // Texts start empty; updateDialogTexts fills them, including keep_'s, which names the first
    // list.
    auto* asked = new ConfirmDialog(QString(), QString(), this);
    dialog_ = asked;
    keep_ = asked->addChoice(QString(), ConfirmDialog::Role::Plain);
    remove_ = asked->addChoice(one ? QStringLiteral("Delete Them Too") : QStringLiteral("Delete Their Things Too"),
                               ConfirmDialog::Role::Destructive);
    asked->addChoice(QStringLiteral("Cancel"), ConfirmDialog::Role::Cancel);
    updateDialogTexts();
    connect(asked, &QDialog::finished, this, [this, asked, wanted] {
        const QAbstractButton* chosen = asked->chosen();
        // A dialog closed without a choice matches neither button, which answer treats as cancel.
        const bool keep = chosen && chosen == keep_;
        const bool remove = chosen && chosen == remove_;
        asked->deleteLater();
        // Cleared only if no newer dialog has replaced this one.
        if (dialog_ == asked)
            dialog_ = nullptr;
        answer(wanted, keep, remove);
    });
    // Shown window-modal without blocking; the answer arrives through finished.
    asked->open();
}

void ListsHeader::answer(Asking asked, bool keep, bool remove)
{
    // Reset first, so a syncDialog that follows the model call sees no question open.
    asking_ = Asking::None;
    if (asked == Asking::OneList) {
        const std::optional<int> index = model_.lists().listToDelete();
        if (!index)
            return;
        // Deleting clears the question itself, after checking that the list at the index
        // is still the one asked about; clearing it first would skip that check.
        if (keep || remove)
            Motion::pointer([&] { model_.lists().deleteList(*index, keep); });
        else
            model_.lists().setListToDelete(std::nullopt);
        return;
    }
    // keep moves the other lists' things to the first list; remove deletes them with the lists.
    if (keep || remove)
        Motion::pointer([&] { model_.lists().deleteAllLists(keep); });
    else
        model_.lists().setDeletingAllLists(false);
}

void ListsHeader::updateDialogTexts()
{
    if (!dialog_)
        return;
    const QString first = firstListName();
    const QString undo = pemby::undoShortcutText() + QStringLiteral(" brings it all back.");
    if (asking_ == Asking::OneList) {
        const auto& lists = model_.planner().lists;
        const int index = model_.lists().listToDelete().value_or(-1);
        // Checked on every refresh, not only on opening, since a re-read can put another list at
        // the index while the dialog is up.
        if (index < 0 || index >= lists.size() || lists[index].name != askedName_) {
            // Another list stands there now: the user was never asked about it.
            model_.lists().setListToDelete(std::nullopt);
            return;
        }
        dialog_->setTexts(deleteTitle(), undo);
        dialog_->setChoiceText(keep_, QStringLiteral("Move Them to ") + first);
    } else {
        // The all-lists question names the first list, which is never deleted.
        dialog_->setTexts(QStringLiteral("Delete every list but ") + first + u'?',
                          first + QStringLiteral(" always stays. ") + undo);
        dialog_->setChoiceText(keep_, QStringLiteral("Move Their Things to ") + first);
    }
}
