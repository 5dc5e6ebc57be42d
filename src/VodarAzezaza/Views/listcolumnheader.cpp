/*
 * Draws the header of one undated list's column and keeps it in step with the model. refresh reads
 * the name and open count from the planner's list at index_; place positions the delete cross and
 * the edit field; paintEvent draws the name (unless the field covers it), the count at the right
 * edge and the rule. Renaming follows the model's single editing target: startRename sets it, and
 * syncEditing creates or removes the EditField whenever that target starts or stops naming this
 * list. Hovering fades the cross in and out through fade_.
 */
#include "listcolumnheader.h"

#include "appmodel.h"
#include "openthings.h"
#include "editfield.h"
#include "glyphbutton.h"
#include "motion.h"
#include "palette.h"
#include "pembyfont.h"
#include "plaintext.h"
#include "plannerlists.h"
#include "ruled.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int padding = 4;
constexpr int spacing = 8;
constexpr int nameSize = 20;
constexpr int countSize = 12;
constexpr qreal ruleWeight = 2;
const QSize crossFrame(22, 22);

// Takes the font by value, so the widget's own font is untouched; only the pixel size changes.
QFont countFont(QFont base)
{
    base.setPixelSize(countSize);
    return base;
}

// Whether the list at `index` still has the name an edit began with.
bool stillNamed(const AppModel& model, int index, const QString& name)
{
    const auto& lists = model.planner().lists;
    // Compared by name, so a list that took this index after a re-read under another name is not
    // renamed.
    return index >= 0 && index < lists.size() && lists[index].name == name;
}

} // namespace

ListColumnHeader::ListColumnHeader(AppModel& model, int index, QWidget* parent)
    : QWidget(parent), model_(model), index_(index)
{
    setFixedHeight(Ruled::headerHeight);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // The first list (index 0) gets no cross, so delete_ stays null and every later use checks it.
    if (index_ >= 1) {
        delete_ = GlyphButton::cross(Palette::pembyMuted, crossFrame, this);
        delete_->setToolTip(QStringLiteral("Delete this list"));
        // The cross starts with no ink; only the hover fade raises it.
        delete_->setInkOpacity(0);
        connect(delete_, &GlyphButton::clicked, this,
                [this] { Motion::pointer([this] { model_.lists().requestDeleteList(index_); }); });
    }
    fade_.setEasingCurve(QEasingCurve::OutQuad);
    fade_.setDuration(fadeMs);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (delete_)
            delete_->setInkOpacity(v.toReal());
    });
    connect(&model_, &AppModel::plannerChanged, this, &ListColumnHeader::refresh);
    connect(&model_.openThings(), &OpenThings::editingChanged, this, &ListColumnHeader::syncEditing);
    // Run once here so a header built while its name is already being edited shows the field at
    // once.
    refresh();
    syncEditing();
}

QString ListColumnHeader::name() const { return name_; }

int ListColumnHeader::openCount() const { return open_; }

QString ListColumnHeader::countText() const { return QString::number(open_); }

void ListColumnHeader::refresh()
{
    const auto& lists = model_.planner().lists;
    QString name;
    int open = 0;
    if (index_ >= 0 && index_ < lists.size()) {
        name = lists[index_].name;
        // Each thing not done adds one: three things with one done give 2.
        for (const Thing& thing : lists[index_].things)
            open += !thing.done;
    }
    // Unchanged name and count skip the relayout and repaint that every plannerChanged would
    // otherwise cause.
    if (name == name_ && open == open_)
        return;
    name_ = name;
    open_ = open;
    if (delete_)
        delete_->setAccessibleName(QStringLiteral("Delete ") + name_);
    setAccessibleName(name_);
    // The count's width can change (9 to 10 adds a digit), which moves the cross and narrows the
    // name, so place runs before the repaint.
    place();
    update();
}

QRect ListColumnHeader::nameRect() const
{
    const int countWidth = QFontMetrics(countFont(font())).horizontalAdvance(countText());
    // With width 200 and a 14-wide count: right = 200 - 4 - 14 - 8 = 174; with the cross showing
    // at x = 152, right = 144 and the name is 140 wide.
    int right = width() - padding - countWidth - spacing;
    if (delete_ && !delete_->isHidden())
        right = delete_->x() - spacing;
    // The max keeps a very narrow header from giving a negative width.
    return QRect(padding, 0, std::max(0, right - padding), height());
}

void ListColumnHeader::place()
{
    const int countWidth = QFontMetrics(countFont(font())).horizontalAdvance(countText());
    if (delete_) {
        // Set before nameRect is read, since nameRect checks whether the cross is hidden; while
        // the field is open it widens into the cross's space.
        delete_->setVisible(!field_);
        delete_->move(width() - padding - countWidth - spacing - crossFrame.width(),
                      (height() - crossFrame.height()) / 2);
    }
    if (field_) {
        const QRect r = nameRect();
        const int h = field_->sizeHint().height();
        field_->setGeometry(r.left(), (height() - h) / 2, r.width(), h);
    }
}

void ListColumnHeader::resizeEvent(QResizeEvent*) { place(); }

QSize ListColumnHeader::sizeHint() const
{
    // Room for the whole name, the cross, the count, three gaps and padding on both sides;
    // minimumSizeHint is 0 wide, so a narrow column elides the name instead.
    const int width = padding * 2 + QFontMetrics(PembyFont::font(nameSize)).horizontalAdvance(name_) + 3 * spacing
        + crossFrame.width() + QFontMetrics(countFont(font())).horizontalAdvance(countText());
    return QSize(width, Ruled::headerHeight);
}

QSize ListColumnHeader::minimumSizeHint() const { return QSize(0, Ruled::headerHeight); }

void ListColumnHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // While the field edits the name, only the count and the rule are painted.
    if (!field_) {
        const QFont nameFont = PembyFont::font(nameSize);
        p.setFont(nameFont);
        p.setPen(QColor(Palette::pembyText));
        const QRect r = nameRect();
        PembyFont::drawText(p, r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                            QFontMetrics(nameFont).elidedText(name_, Qt::ElideRight, r.width()));
    }
    p.setFont(countFont(font()));
    p.setPen(QColor(Palette::pembyMuted));
    p.drawText(rect().adjusted(padding, 0, -padding, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
               countText());
    Ruled::paint(p, rect(), Palette::pembyText, ruleWeight);
}

void ListColumnHeader::syncEditing()
{
    const bool wanted = model_.editing() == Editing::listName(index_);
    // field_ is a QPointer, so a field deleted elsewhere reads as no field here.
    if (wanted == bool(field_))
        return;
    if (!wanted) {
        // Hiding it hands whatever was typed to its removal handler.
        EditField* gone = field_;
        // Cleared before the hide, so a syncEditing re-entered from the removal handler finds no
        // field to remove.
        field_ = nullptr;
        gone->hide();
        gone->deleteLater();
        place();
        update();
        return;
    }

    // Copied by value: the handlers are connected with the field as context and need nothing from
    // the header.
    AppModel* model = &model_;
    const int index = index_;
    const QString began = name_;
    // Clears the edit only while it still names this list, so it never ends an edit that moved
    // elsewhere.
    const auto close = [model, index] {
        if (model->editing() == Editing::listName(index))
            model->setEditing(std::nullopt);
    };
    field_ = new EditField(name_, QString(), PembyFont::font(nameSize), false, this);
    connect(field_, &EditField::committed, field_, [model, index, began, close](const QString& text) {
        if (stillNamed(*model, index, began))
            model->lists().renameList(index, text);
        close();
    });
    connect(field_, &EditField::cancelled, field_, close);
    // Text left in a field removed without a commit is renamed under the same name check.
    field_->commitOnRemoval(model, [model, index, began](const QString& text) {
        if (stillNamed(*model, index, began))
            model->lists().renameList(index, text);
    });
    place();
    field_->show();
    update();
}

void ListColumnHeader::setHovering(bool hovering)
{
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    if (!delete_)
        return;
    const qreal target = hovering_ ? 1 : 0;
    fade_.stop();
    if (!Motion::animates()) {
        delete_->setInkOpacity(target);
        return;
    }
    // Starting from the current opacity lets a fade turn midway without a jump: leaving at 0.6
    // fades from 0.6 to 0 over the full 120 ms.
    fade_.setStartValue(delete_->inkOpacity());
    fade_.setEndValue(target);
    fade_.start();
}

void ListColumnHeader::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void ListColumnHeader::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

void ListColumnHeader::startRename() { model_.setEditing(Editing::listName(index_)); }

void ListColumnHeader::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only a left double click on the name with no field open starts a rename; anything else goes
    // to QWidget.
    if (event->button() != Qt::LeftButton || field_ || !nameRect().contains(event->position().toPoint())) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    startRename();
}

QMenu* ListColumnHeader::makeMenu()
{
    auto* menu = new QMenu(this);
    // Each right click builds a fresh menu, which deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(QStringLiteral("Rename")), &QAction::triggered, this, &ListColumnHeader::startRename);
    connect(menu->addAction(QStringLiteral("New Thing")), &QAction::triggered, this,
            [this] { model_.startNewThing(Place::inList(index_)); });
    if (index_ >= 1) {
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("Delete List…")), &QAction::triggered, this,
                [this] { Motion::pointer([this] { model_.lists().requestDeleteList(index_); }); });
    }
    return menu;
}

void ListColumnHeader::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu belongs to the name's area only, and not while it is being edited.
    if (field_ || !nameRect().contains(event->pos())) {
        QWidget::contextMenuEvent(event);
        return;
    }
    event->accept();
    makeMenu()->popup(event->globalPos());
}
