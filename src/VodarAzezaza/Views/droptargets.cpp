/*
 * Drop handling for board rows and for the end line of a list. RowDrop and EndDrop are event
 * filters on their widgets: they turn a drag over them into a shared DropSpotState, and on drop
 * call a callback with the dropped text, or an empty list for a drag from inside the board.
 * InsertionLine widgets watch the same state and show a bar at the edge of their row or end line
 * when the spot matches. RowDrag::run starts a drag from a row and then calls endDrag on the board
 * drag if it is still alive.
 */
#include "droptargets.h"

#include "boarddrag.h"
#include "palette.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>

void DropSpotState::setSpot(const std::optional<DropSpot>& spot)
{
    // Emits only on a real change, so the insertion lines do not refresh on every drag move.
    if (spot == spot_)
        return;
    spot_ = spot;
    emit spotChanged();
}

namespace DropTargets {

// A null mime data counts as carrying no text.
bool carriesText(const QMimeData* data) { return data && data->hasText(); }

QStringList texts(const QMimeData* data)
{
    if (!carriesText(data))
        return {};
    // The whole text is one entry; nothing here splits it into lines.
    return {data->text()};
}

} // namespace DropTargets

namespace {

// A drag from this window moves what it carries; anything else is copied in.
Qt::DropAction wanted(const BoardDrag& drag) { return drag.isDraggingInside() ? Qt::MoveAction : Qt::CopyAction; }

void propose(QDragMoveEvent* event, Qt::DropAction action)
{
    // The wanted action is set only when the source offers it; the event is accepted either way so
    // the drag stays over the target.
    if (event->possibleActions() & action)
        event->setDropAction(action);
    event->accept();
}

// A drag over a target: only text is taken, and `settle` puts the spot under the pointer.
bool hoverOver(QEvent* event, const BoardDrag& drag, const std::function<void(qreal y)>& settle)
{
    // Enter and move events both reach here, and QDragEnterEvent derives from QDragMoveEvent, so
    // the cast holds for both.
    auto* move = static_cast<QDragMoveEvent*>(event);
    if (!DropTargets::carriesText(move->mimeData())) {
        // Ignored but still reported as handled, so the watched widget never handles a non-text
        // drag itself.
        move->ignore();
        return true;
    }
    settle(move->position().y());
    propose(move, wanted(drag));
    return true;
}

// The shared end of both targets' drops: the texts only for a drop from elsewhere, and
// the drop accepted only when the model took it.
void finishDrop(QDropEvent* event, const BoardDrag& drag, const std::function<bool(const QStringList&)>& perform)
{
    if (!DropTargets::carriesText(event->mimeData())) {
        event->ignore();
        return;
    }
    const Qt::DropAction action = wanted(drag);
    const QStringList texts = drag.isDraggingInside() ? QStringList() : DropTargets::texts(event->mimeData());
    // A drop the callback refuses is ignored, so the source sees no action taken.
    if (!perform(texts)) {
        event->ignore();
        return;
    }
    if (event->possibleActions() & action)
        event->setDropAction(action);
    event->accept();
}

} // namespace

RowDrop::RowDrop(QWidget* row, QString rowID, BoardDrag& drag, DropSpotState& spot, Perform perform)
    : QObject(row), rowID_(std::move(rowID)), drag_(drag), spot_(spot), perform_(std::move(perform))
{
    row->setAcceptDrops(true);
    row->installEventFilter(this);
}

void RowDrop::hover(qreal y)
{
    // isBelow decides from the pointer's y whether the spot goes above or below this row.
    spot_.setSpot(DropTargets::isBelow(y) ? DropSpot::below(rowID_) : DropSpot::above(rowID_));
}

bool RowDrop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        return hoverOver(event, drag_, [this](qreal y) { hover(y); });
    case QEvent::DragLeave: {
        const auto& spot = spot_.spot();
        // The spot is cleared only if it still points at this row; by the time of the leave it may
        // already belong to another row or to the end.
        if (spot && spot->kind() != DropSpot::Kind::End && spot->rowID() == rowID_)
            spot_.setSpot(std::nullopt);
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The half is read from the drop position before the spot is cleared.
        const bool below = DropTargets::isBelow(drop->position().y());
        spot_.setSpot(std::nullopt);
        // The callback is copied so it outlives this filter if the drop removes the row.
        const Perform perform = perform_;
        finishDrop(drop, drag_, [&](const QStringList& texts) { return perform(below, texts); });
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

EndDrop::EndDrop(QWidget* line, BoardDrag& drag, DropSpotState& spot, Perform perform)
    : QObject(line), drag_(drag), spot_(spot), perform_(std::move(perform))
{
    line->setAcceptDrops(true);
    line->installEventFilter(this);
}

bool EndDrop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        return hoverOver(event, drag_, [this](qreal) { spot_.setSpot(DropSpot::end()); });
    case QEvent::DragLeave:
        // Only an End spot is cleared here, leaving a row's spot alone.
        if (spot_.spot() == DropSpot::end())
            spot_.setSpot(std::nullopt);
        return true;
    case QEvent::Drop: {
        // The spot is cleared before the callback runs, so no insertion bar stays up after the
        // drop.
        spot_.setSpot(std::nullopt);
        const Perform perform = perform_;
        finishDrop(static_cast<QDropEvent*>(event), drag_, perform);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

InsertionLine::InsertionLine(QWidget* host, DropSpotState& spot, std::optional<QString> rowID)
    : QWidget(host), spot_(spot), rowID_(std::move(rowID))
{
    // The bar never takes clicks or focus from the widget under it. It follows the host's resizes
    // through the event filter.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    host->installEventFilter(this);
    connect(&spot_, &DropSpotState::spotChanged, this, &InsertionLine::refresh);
    refresh();
}

InsertionLine* InsertionLine::forRow(QWidget* row, DropSpotState& spot, const QString& rowID)
{
    return new InsertionLine(row, spot, rowID);
}

InsertionLine* InsertionLine::forEnd(QWidget* line, DropSpotState& spot) { return new InsertionLine(line, spot, std::nullopt); }

void InsertionLine::setActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    refresh();
}

void InsertionLine::setRowID(const QString& rowID)
{
    // An end line, which has no row ID, stays an end line; a row line just moves to the new ID.
    if (!rowID_ || *rowID_ == rowID)
        return;
    rowID_ = rowID;
    refresh();
}

std::optional<Qt::Edge> InsertionLine::edge() const
{
    const auto& spot = spot_.spot();
    // Nothing shows while the line is inactive or there is no spot.
    if (!spot || !active_)
        return std::nullopt;
    if (!rowID_)
        return spot->kind() == DropSpot::Kind::End ? std::optional(Qt::TopEdge) : std::nullopt;
    // A row line answers only to spots on its own row: Above puts the bar at the top edge and
    // Below at the bottom.
    if (spot->rowID() != *rowID_)
        return std::nullopt;
    switch (spot->kind()) {
    case DropSpot::Kind::Above: return Qt::TopEdge;
    case DropSpot::Kind::Below: return Qt::BottomEdge;
    case DropSpot::Kind::End: return std::nullopt;
    }
    return std::nullopt;
}

void InsertionLine::refresh()
{
    const auto at = edge();
    if (!at) {
        hide();
        return;
    }
    const QWidget* host = parentWidget();
    // A bar of `thickness` across the host, at y 0 or at host height minus thickness. raise()
    // keeps it above the host's other children.
    setGeometry(0, *at == Qt::TopEdge ? 0 : host->height() - thickness, host->width(), thickness);
    raise();
    show();
}

bool InsertionLine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        refresh();
    return QWidget::eventFilter(watched, event);
}

void InsertionLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(Palette::snooze));
}

namespace RowDrag {

namespace {
Runner& testRunner()
{
    // Empty unless a test sets one, in which case run hands the drag to it instead of exec.
    static Runner runner;
    return runner;
}
} // namespace

void setRunnerForTesting(Runner runner) { testRunner() = std::move(runner); }

void run(QWidget* source, BoardDrag& board, const QString& text)
{
    // The drop may remove the row (and so the drag's parent) while the drag runs, and
    // the model, and its drag with it, may be replaced; neither is touched unless it is
    // still there.
    QPointer<BoardDrag> alive(&board);
    QPointer<QDrag> drag = new QDrag(source);
    auto* data = new QMimeData;
    data->setText(text);
    drag->setMimeData(data);
    const QPixmap picture = source->grab();
    drag->setPixmap(picture);
    // Centres the hot spot horizontally in logical pixels, 16 px down. A grab 400 px wide at
    // device pixel ratio 2 gives x = 400 / 4 = 100.
    drag->setHotSpot(QPoint(picture.width() / (2 * std::max<qreal>(1, picture.devicePixelRatio())), 16));
    if (const Runner& runner = testRunner()) {
        runner(*drag);
        // The QPointer guards the case where the runner already deleted the drag.
        if (drag)
            drag->deleteLater();
    } else {
        // exec blocks until the drag ends. Move is the default, and Copy is also offered.
        drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    }
    // endDrag runs however the drag ended, whether it dropped, was refused or was cancelled.
    if (alive)
        alive->endDrag();
}

} // namespace RowDrag
