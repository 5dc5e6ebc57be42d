/*
 * Stacks the board for the model's mode above the footnote line in one vertical layout. The toast
 * is a loose child placed by hand near the bottom edge. A mode change replaces the board. The
 * toast is placed again on a resize, on a layout request and when the news reports a new toast,
 * and it is raised each time so it stays above a newly made board. FootnoteLine reads its text and
 * red state from the model after any operation that touches them, and repaints only when one of
 * them changed. ToastView follows the model's toast and fades its own opacity in or out, or jumps
 * at once when reduce motion is on.
 */
#include "plannercontent.h"

#include "appearance.h"
#include "appmodel.h"
#include "boards.h"
#include "footnotenews.h"
#include "notesmodel.h"
#include "otherapps.h"
#include "palette.h"
#include "plannersettings.h"
#include "plaintext.h"
#include "reducemotion.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

QFont pixelSized(QFont font, int size, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

} // namespace

// ---- Board area -------------------------------------------------------------------

PlannerContent::PlannerContent(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , layout_(new QVBoxLayout(this))
    , footnote_(new FootnoteLine(model, this))
    , toast_(new ToastView(model, this))
{
    // With no margins and no spacing, the board and the footnote line meet edge to edge.
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(footnote_);
    connect(&model, &AppModel::modeChanged, this, &PlannerContent::showMode);
    connect(&model.news(), &FootnoteNews::toastChanged, this, &PlannerContent::placeToast);
    showMode();
}

PlannerContent::~PlannerContent() = default;

void PlannerContent::showMode()
{
    const Mode mode = model_.mode();
    // board_ is a QPointer, so it is null on the first call and if the old board is already gone.
    if (board_) {
        // Hidden at once so the field it may hold hears it is gone; deleted once the
        // signal that got us here has finished with it.
        board_->hide();
        board_->deleteLater();
    }
    // What a screen reader calls the place the keys are in.
    setAccessibleName(mode == Mode::Week ? QStringLiteral("week board")
                      : mode == Mode::Month ? QStringLiteral("month board")
                                            : QStringLiteral("notes"));
    // The board goes in at index 0 with stretch 1, so it sits above the footnote and takes all the
    // height the fixed-height footnote leaves.
    QWidget* board = Boards::make(mode, model_, model_.notes(), this);
    board_ = board;
    layout_->insertWidget(0, board, 1);
    board->show();
    // A newly made board is the newest sibling and would cover the toast, so the toast is raised
    // above it.
    toast_->raise();
}

void PlannerContent::placeToast()
{
    QSize size = toast_->sizeHint();
    // With the area 600 wide, the toast is at most 600 - 52 = 548 wide, placed at x = (600 - 548)
    // / 2 = 26, with its bottom 40 px above the area's bottom edge.
    size.setWidth(std::min(size.width(), width() - 2 * footnoteSide));
    toast_->setGeometry((width() - size.width()) / 2, height() - toastLift - size.height(), size.width(),
                        size.height());
    toast_->raise();
}

bool PlannerContent::event(QEvent* event)
{
    // The toast asks for another size (a new text, another font): it is placed again.
    if (event->type() == QEvent::LayoutRequest)
        placeToast();
    return QWidget::event(event);
}

void PlannerContent::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor(Palette::pembyBackground));
}

void PlannerContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeToast();
}

// ---- Footnote ---------------------------------------------------------------------

FootnoteLine::FootnoteLine(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    // An Ignored horizontal policy lets the window grow narrower than the text; paintEvent elides
    // what does not fit.
    setFont(pixelSized(font(), 12));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Everything the footnote's text is made of, once per operation.
    connect(&model.transitions(), &ModelTransitions::ended, this, [this](const ModelChanges& changes) {
        if (changes.containsAny({&FootnoteNews::saveErrorChanged, &AppModel::modeChanged, &AppModel::plannerChanged,
                                 &AppModel::anchorChanged, &AppModel::todayChanged,
                                 &PlannerSettings::firstWeekdaySettingChanged, &OtherApps::familyThingsChanged,
                                 &FootnoteNews::syncErrorChanged, &FootnoteNews::skippedFilesChanged}))
            refresh();
    });
    // The notes model's save error and revision are heard directly, not through the model's
    // transitions.
    connect(&model.notes(), &NotesModel::saveErrorChanged, this, &FootnoteLine::refresh);
    connect(&model.notes(), &NotesModel::revisionChanged, this, &FootnoteLine::refresh);
    refresh();
}

void FootnoteLine::refresh()
{
    const QString text = model_.footnote(Appearance::current() == ColorScheme::Dark);
    // What the last quit could not save is as much the user's business as a save error.
    const bool oops = model_.saveError().has_value() || model_.recoveryFile().has_value();
    // If nothing changed, it returns early so it neither sets the tooltip again nor repaints.
    if (text == text_ && oops == oops_)
        return;
    text_ = text;
    oops_ = oops;
    // Only text longer than 80 characters gets a tooltip; shorter text sets an empty one, which
    // PlainText passes through unchanged.
    PlainText::setToolTip(this, text.size() > 80 ? text : QString());
    update();
}

bool FootnoteLine::event(QEvent* event)
{
    // The base class handles the event first, so refresh reads the appearance after the new
    // palette is in place.
    const bool handled = QWidget::event(event);
    // A change of appearance comes with the app's new palette.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        refresh();
    return handled;
}

QSize FootnoteLine::sizeHint() const
{
    // The width is the text's advance plus 26 on each side. The height is one line plus the 14 px
    // below it.
    return {fontMetrics().horizontalAdvance(text_) + 2 * PlannerContent::footnoteSide,
            fontMetrics().height() + PlannerContent::footnoteBelow};
}

QSize FootnoteLine::minimumSizeHint() const
{
    // The minimum width is just the 52 px of padding, so the layout may squeeze the text down to
    // nothing and elide it.
    return {2 * PlannerContent::footnoteSide, sizeHint().height()};
}

void FootnoteLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QColor(oops_ ? Palette::oops : Palette::pembyFaint));
    const QRect line = rect().adjusted(PlannerContent::footnoteSide, 0, -PlannerContent::footnoteSide,
                                       -PlannerContent::footnoteBelow);
    // A long save error with its folder path is cut, never wrapped over the board.
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text_, Qt::ElideMiddle, line.width()));
}

// ---- Toast ------------------------------------------------------------------------

ToastView::ToastView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , fade_(new QVariantAnimation(this))
{
    setFont(pixelSized(font(), 13, QFont::Medium));
    // Clicks pass through the toast to the board under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleDescription(QStringLiteral("updates frequently"));
    // The board area's ease-out.
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    // The control points (0, 0), (0.58, 1) and (1, 1) make the fade start fast and ease into its
    // end.
    easeOut.addCubicBezierSegment({0, 0}, {0.58, 1}, {1, 1});
    fade_->setEasingCurve(easeOut);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toReal();
        update();
    });
    // Hides only at the end of a fade out; a fade in that finishes leaves the toast up.
    connect(fade_, &QVariantAnimation::finished, this, [this] {
        if (!showing_)
            hide();
    });
    connect(&model.news(), &FootnoteNews::toastChanged, this, &ToastView::follow);
    hide();
    follow();
}

void ToastView::follow()
{
    const std::optional<QString>& toast = model_.toast();
    // A new toast while one is up replaces the text and fades in from the current opacity.
    if (toast) {
        text_ = *toast;
        setAccessibleName(text_);
        showing_ = true;
        show();
        fadeTo(1);
    } else if (showing_) {
        // The text stays while it fades.
        showing_ = false;
        fadeTo(0);
    }
    // updateGeometry reports the new size hint so PlannerContent can place the toast again.
    updateGeometry();
    update();
}

void ToastView::fadeTo(qreal target)
{
    // The old fade is stopped before opacity_ is read, so a fade out halfway in runs from, say,
    // 0.4 down to 0.
    fade_->stop();
    if (ReduceMotion::isOn()) {
        opacity_ = target;
        if (target == 0)
            hide();
        update();
        return;
    }
    fade_->setStartValue(opacity_);
    fade_->setEndValue(target);
    // Every fade takes the full 180 ms, however short the distance.
    fade_->setDuration(fadeMs);
    fade_->start();
}

void ToastView::changeEvent(QEvent* event)
{
    // A new font changes the text's width, so the size hint must be read again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

QSize ToastView::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // A pixel to spare: the advance is rounded, the elision is not.
    return {metrics.horizontalAdvance(text_) + 2 * 14 + 2, metrics.height() + 2 * 8};
}

void ToastView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_);
    // The half-pixel inset puts the 1 px outline on whole pixels, inside the widget.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius of half the height makes the two ends semicircles.
    const qreal radius = capsule.height() / 2;
    p.setBrush(QColor(Palette::ink));
    p.setPen(QPen(QColor(Palette::white.opacity(0.12)), 1));
    p.drawRoundedRect(capsule, radius, radius);
    p.setPen(QColor(Palette::paper));
    const QRect line = rect().adjusted(14, 0, -14, 0);
    p.drawText(line, Qt::AlignCenter, fontMetrics().elidedText(text_, Qt::ElideRight, line.width()));
}
