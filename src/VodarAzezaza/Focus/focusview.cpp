/*
 * Fills the focus panel with a header, a scrolling thing column and a toast laid over the bottom.
 * The header row holds the source button and the count label, then a stretch, then the pin and
 * expand buttons. Each model transition refreshes the column's place and the header, or only the
 * header when only other apps' things changed. The column's line count sets the scroll area's
 * height and so the view's height, which goes out in heightChanged. The model's toast reaches
 * FocusToast, which fades it and sends changed so the view can place it. Keys are claimed in
 * ShortcutOverride and then passed to the model's key map in keyPressEvent.
 */
#include "focusview.h"

#include "appmodel.h"
#include "openthings.h"
#include "boardselection.h"
#include "focusmode.h"
#include "footnotenews.h"
#include "glyphbutton.h"
#include "keymap.h"
#include "motion.h"
#include "otherapps.h"
#include "palette.h"
#include "pembyfont.h"
#include "plaintext.h"
#include "plannersettings.h"
#include "ruled.h"
#include "thingcolumn.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

// ---- Header -------------------------------------------------------------------------

// The name of the place in focus; a click opens the menu that switches it.
class SourceButton : public QAbstractButton {
public:
    explicit SourceButton(QWidget* parent) : QAbstractButton(parent)
    {
        // With NoFocus, clicking the title opens the menu without pulling the keys away from the
        // view, which answers every press.
        setFocusPolicy(Qt::NoFocus);
        setFont(PembyFont::font(20));
        setToolTip(QStringLiteral("Switch: today, tomorrow, or a list"));
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

    // The width is the text's advance plus 2 px. Under the Maximum horizontal policy the button
    // never grows past its text, but it can shrink to the 24 px minimum, where paintEvent elides
    // the text.
    QSize sizeHint() const override
    {
        return QSize(fontMetrics().horizontalAdvance(text()) + 2, FocusView::headerHeight);
    }
    QSize minimumSizeHint() const override { return QSize(24, FocusView::headerHeight); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QColor(Palette::pembyText));
        // Drawn at 70% opacity while pressed. The text is elided to the current width, so a long
        // list name ends in an ellipsis.
        p.setOpacity(isDown() ? 0.7 : 1);
        PembyFont::drawText(p, rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                            fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

// The header's strip: dragging it moves the panel, a double click leaves focus mode.
class FocusHeader : public QWidget {
public:
    FocusHeader(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
    {
        setFixedHeight(FocusView::headerHeight);
        source = new SourceButton(this);
        // FocusView later fetches this layout with header_->layout() and casts it to QHBoxLayout
        // to append its own widgets, so it must stay a horizontal box layout.
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 0, 2, 0);
        row->setSpacing(8);
        row->addWidget(source, 0);
    }

    SourceButton* source;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        // Stores where the press was on screen and where the window stood. moving_ stays false
        // until the pointer has gone the drag distance.
        pressedAt_ = event->globalPosition().toPoint();
        windowAt_ = window()->pos();
        moving_ = false;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!pressedAt_)
            return QWidget::mouseMoveEvent(event);
        const QPoint now = event->globalPosition().toPoint();
        // The Manhattan length is checked against the platform's drag distance. With a distance of
        // 10, a travel of (4, 3) sums to 7 and is ignored, so a plain click never moves the panel.
        if (!moving_ && (now - *pressedAt_).manhattanLength() < QApplication::startDragDistance())
            return;
        if (!moving_) {
            moving_ = true;
            // The window manager moves the window when it can; it then owns the pointer
            // until the button goes up, and this press is over.
            if (QWindow* handle = window()->windowHandle(); handle && handle->startSystemMove()) {
                // Clearing the press makes every later move fall through to the base class until
                // the next press.
                pressedAt_.reset();
                return;
            }
        }
        // The fallback moves by hand, by the pointer's travel since the press. A press at (500,
        // 300) with the window at (900, 16) and the pointer now at (480, 310) puts the window at
        // (880, 26).
        window()->move(windowAt_ + now - *pressedAt_);
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release ends either kind of drag, so the next press starts fresh.
        pressedAt_.reset();
        moving_ = false;
        QWidget::mouseReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mouseDoubleClickEvent(event);
        // The second press of the double click is dropped, so no drag starts before the button
        // goes up.
        pressedAt_.reset();
        event->accept();
        model_.focusMode().exitFocusMode();
    }

private:
    AppModel& model_;
    std::optional<QPoint> pressedAt_;
    QPoint windowAt_;
    bool moving_ = false;
};

// ---- Toast --------------------------------------------------------------------------

namespace {

// Space inside the capsule around the text, the gap above the view's bottom edge, and the margin
// kept from each side of the view.
constexpr int toastPadX = 12;
constexpr int toastPadY = 6;
constexpr int toastBelow = 10;
constexpr int toastSide = 8;

QFont toastFont(const QFont& base)
{
    // Copies the base font, so the family is kept, and sets only the size (12 px) and the weight.
    QFont f = base;
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    return f;
}

} // namespace

FocusToast::FocusToast(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setFont(toastFont(font()));
    // Presses go through the toast to the rows beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleDescription(QStringLiteral("updates frequently"));
    // The fade drives opacity_ and repaints. When it finishes, the toast hides only if no new
    // toast arrived meanwhile.
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toReal();
        update();
    });
    connect(&fade_, &QVariantAnimation::finished, this, [this] {
        if (!showing_)
            hide();
    });
    connect(&model_.news(), &FootnoteNews::toastChanged, this, &FocusToast::follow);
    hide();
    // Starts hidden, then matches whatever toast the model already holds.
    follow();
}

// Called whenever the model's toast changes. A fade already running stops and a new one starts
// from the current opacity, so a toast that comes back mid fade-out brightens again without a
// jump.
void FocusToast::follow()
{
    const std::optional<QString>& toast = model_.toast();
    showing_ = toast.has_value();
    // A toast that goes keeps its text while it fades.
    if (toast)
        text_ = *toast;
    setAccessibleName(text_);
    fade_.stop();
    const qreal target = showing_ ? 1 : 0;
    if (showing_)
        show();
    // Sent before the fade starts, so the view resizes and places the toast for the new text while
    // it is still faint.
    emit changed();
    // When motion is off, opacity jumps straight to 0 or 1 and a gone toast hides at once.
    if (!Motion::animates()) {
        opacity_ = target;
        if (!showing_)
            hide();
        update();
        return;
    }
    Motion::configure(fade_, fadeMs);
    fade_.setStartValue(opacity_);
    fade_.setEndValue(target);
    fade_.start();
}

// The text wraps in the width less both paddings, at least 1 px, and its height is capped at two
// lines. For example, with a width of 264 the text gets 240; a one-line text 100 px wide yields
// 124 by one line spacing plus 12.
QSize FocusToast::sizeWithin(int width) const
{
    const int textWidth = std::max(1, width - 2 * toastPadX);
    const QFontMetrics metrics(font());
    QRect bounds = metrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, text_);
    const int twoLines = 2 * metrics.lineSpacing();
    bounds.setHeight(std::min(bounds.height(), twoLines));
    return QSize(std::min(width, bounds.width() + 2 * toastPadX), bounds.height() + 2 * toastPadY);
}

void FocusToast::paintEvent(QPaintEvent*)
{
    // An empty text paints nothing, not even the capsule.
    if (text_.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_);
    // Inset half a pixel so the 1 px stroke lands on whole pixels. A radius of half the height
    // gives round ends.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    QPainterPath path;
    path.addRoundedRect(capsule, radius, radius);
    p.fillPath(path, QColor(Palette::ink));
    // On a dark panel the ink capsule would vanish: a faint edge keeps it apart.
    p.setPen(QPen(QColor(Palette::white.opacity(0.12)), 1));
    p.drawPath(path);
    p.setPen(QColor(Palette::paper));
    const QRect inside = rect().adjusted(toastPadX, toastPadY, -toastPadX, -toastPadY);
    // Two lines at most; a longer toast ends in an ellipsis.
    const QFontMetrics metrics(font());
    QString shown = text_;
    // When the wrapped text is taller than the inside, one character at a time is chopped until
    // the rest plus an ellipsis fits. Trailing spaces are trimmed before the ellipsis is appended.
    if (metrics.boundingRect(inside.adjusted(0, 0, 0, 10000), Qt::TextWordWrap, text_).height() > inside.height()) {
        while (shown.size() > 1
               && metrics.boundingRect(inside.adjusted(0, 0, 0, 10000), Qt::TextWordWrap, shown + u'…').height()
                      > inside.height())
            shown.chop(1);
        shown = shown.trimmed() + u'…';
    }
    p.drawText(inside, Qt::AlignCenter | Qt::TextWordWrap, shown);
}

// ---- The view -----------------------------------------------------------------------

QString FocusView::countText(const QList<Thing>& things, int othersOpen, int othersAll)
{
    // Counts own things and other apps' things together. Example: 3 things with 1 done, plus
    // others 2 open of 4, gives all 7, open 4, so "4 left". Zero things at all outrank "all done".
    const int all = int(things.size()) + othersAll;
    const int open =
        int(std::count_if(things.cbegin(), things.cend(), [](const Thing& t) { return !t.done; })) + othersOpen;
    if (all == 0)
        return QStringLiteral("nothing. suspicious.");
    if (open == 0)
        return QStringLiteral("all done");
    return QString::number(open) + QStringLiteral(" left");
}

FocusView::FocusView(AppModel& model, int maxRows, QWidget* parent)
    : QWidget(parent), model_(model), maxRows_(std::max(1, maxRows))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padSide, padTop, padSide, padBottom);
    column->setSpacing(spacing);

    header_ = new FocusHeader(model_, this);
    auto* headerRow = static_cast<QHBoxLayout*>(header_->layout());
    count_ = PlainText::label(QString(), header_);
    QFont countFont = count_->font();
    countFont.setPixelSize(12);
    count_->setFont(countFont);
    QPalette countPalette = count_->palette();
    countPalette.setColor(QPalette::WindowText, Palette::pembyMuted);
    count_->setPalette(countPalette);
    // The label lets presses through to the header, so a drag that starts on the count still moves
    // the panel.
    count_->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerRow->addWidget(count_);
    // The stretch after the count pushes the pin and the expand button to the right end of the
    // header.
    headerRow->addStretch(1);
    headerRow->addSpacing(4);
    pin_ = new GlyphButton(Pixels::pin(), Palette::pembySnooze, QSize(buttonSide, buttonSide), header_);
    pin_->setLook(Pixels::pin(), Palette::pembySnooze, true);
    expand_ = new GlyphButton(Pixels::expand(), Palette::pembyMuted, QSize(buttonSide, buttonSide), header_);
    for (GlyphButton* button : {pin_, expand_})
        button->setCursor(Qt::PointingHandCursor);
    expand_->setToolTip(QStringLiteral("Back to the full window  ")
                        + QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F).toString(QKeySequence::NativeText));
    expand_->setAccessibleName(QStringLiteral("Leave focus mode"));
    headerRow->addWidget(pin_);
    headerRow->addWidget(expand_);
    column->addWidget(header_);

    sourceMenu_ = new QMenu(this);
    // The items are rebuilt each time the menu opens, so renamed, added or removed lists show as
    // they are now.
    connect(sourceMenu_, &QMenu::aboutToShow, this, [this] { sourceMenu(); });
    connect(header_->source, &QAbstractButton::clicked, this, [this] {
        SourceButton* source = header_->source;
        // Pops up with the menu's left edge under the title, 6 px above the button's bottom.
        sourceMenu_->popup(source->mapToGlobal(QPoint(0, source->height() - 6)));
    });

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* lines = new QWidget;
    auto* linesRow = new QHBoxLayout(lines);
    linesRow->setContentsMargins(6, 0, 6, 0);
    column_ = new ThingColumn(model_, model_.focusPlace(), lines);
    column_->setMinRows(1);
    // Each row is aligned to the top of a stretching box inside the scroll area. The scroll area,
    // not the column, limits how many lines are visible.
    column_->setCap(std::nullopt);
    linesRow->addWidget(column_, 1, Qt::AlignTop);
    scroll_->setWidget(lines);
    // The scroll area paints its content's background; the glass must show through.
    lines->setAutoFillBackground(false);
    column->addWidget(scroll_);

    // The toast is a child of the view but sits outside its layout; placeToast sets its geometry
    // by hand.
    toast_ = new FocusToast(model_, this);
    connect(toast_, &FocusToast::changed, this, &FocusView::placeToast);

    hover_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&hover_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        buttonOpacity_ = value.toReal();
        pin_->setInkOpacity(buttonOpacity_);
        expand_->setInkOpacity(buttonOpacity_);
    });
    // The buttons start at the dimmed opacity the hover animation begins from.
    pin_->setInkOpacity(buttonOpacity_);
    expand_->setInkOpacity(buttonOpacity_);

    // The pin only flips the setting. The button's look follows through floatsChanged and syncPin,
    // so a change made elsewhere shows here too.
    connect(pin_, &QAbstractButton::clicked, this, [this] { model_.settings().setFloats(!model_.settings().floats()); });
    connect(expand_, &QAbstractButton::clicked, this, [this] { model_.focusMode().exitFocusMode(); });
    connect(column_, &ThingColumn::lineCountChanged, this, &FocusView::fitRows);

    // Once per operation: the place and with it the header, or the header alone when
    // only other apps' things changed.
    connect(&model_.transitions(), &ModelTransitions::ended, this, [this](const ModelChanges& changes) {
        if (changes.containsAny({&FocusMode::focusSourceChanged, &AppModel::todayChanged, &AppModel::plannerChanged}))
            followPlace();
        else if (changes.containsAny({&OtherApps::familyThingsChanged, &OtherApps::tickedExternalChanged}))
            syncHeader();
    });
    connect(&model_.settings(), &PlannerSettings::floatsChanged, this, &FocusView::syncPin);
    // The keys come back after an inline edit, without a click.
    connect(&model_.openThings(), &OpenThings::editingChanged, this, [this] {
        if (!model_.editing() && isVisible())
            setFocus(Qt::OtherFocusReason);
    });

    // Matches the column, header, pin and height to the model as it stands at construction.
    followPlace();
    syncPin();
    fitRows();
}

FocusView::~FocusView()
{
    // The column and its rows may still tell the model something as they go; nothing
    // here must hear it back half torn down.
    disconnect(&model_, nullptr, this, nullptr);
    disconnect(&model_.transitions(), nullptr, this, nullptr);
}

QWidget* FocusView::header() const
{
    return header_;
}

QString FocusView::sourceTitle() const
{
    return header_->source->text();
}

QString FocusView::countText() const
{
    return count_->text();
}

QMenu& FocusView::sourceMenu()
{
    // Clearing removes the items from the previous opening before the current ones are added.
    sourceMenu_->clear();
    sourceMenu_->addAction(QStringLiteral("Today"), this, [this] { model_.focusMode().setFocusSource(FocusSource::today()); });
    sourceMenu_->addAction(QStringLiteral("Tomorrow"), this,
                           [this] { model_.focusMode().setFocusSource(FocusSource::tomorrow()); });
    sourceMenu_->addSeparator();
    const QList<EventuallyList>& lists = model_.planner().lists;
    for (int i = 0; i < lists.size(); ++i) {
        // A list's name is the user's text: never a mnemonic.
        QString name = lists[i].name;
        // Doubling each ampersand makes a name like "R&D" show as typed instead of underlining a
        // letter.
        name.replace(u'&', QStringLiteral("&&"));
        // The index is captured by value, so an item chooses the list at the position it held when
        // the menu was built.
        sourceMenu_->addAction(name, this, [this, i] { model_.focusMode().setFocusSource(FocusSource::list(i)); });
    }
    return *sourceMenu_;
}

void FocusView::followPlace()
{
    // The column is pointed at the place before the header is synced and the height is fitted, so
    // the count and the row total match the new place.
    column_->setPlace(model_.focusPlace());
    syncHeader();
    fitRows();
}

void FocusView::syncHeader()
{
    const FocusSource& source = model_.focusMode().focusSource();
    const Place place = model_.focusPlace();
    QString title;
    switch (source.kind()) {
    case FocusSource::Kind::Today:
        title = QStringLiteral("today");
        break;
    case FocusSource::Kind::Tomorrow:
        title = QStringLiteral("tomorrow");
        break;
    // Today and tomorrow have fixed titles; a list takes the model's label for the place.
    case FocusSource::Kind::List:
        title = model_.label(place);
        break;
    }
    // The text and accessible name change only when the title differs. updateGeometry makes the
    // layout ask the button's new size hint, which follows the text width.
    if (header_->source->text() != title) {
        header_->source->setText(title);
        header_->source->setAccessibleName(title);
        header_->source->updateGeometry();
    }

    // Other apps' things count only on today.
    int othersOpen = 0;
    int othersAll = 0;
    // Other apps' things join the count only when the place in focus is today's day.
    if (place == Place::onDay(model_.today())) {
        const QList<SharedThing> others = model_.otherApps().todayFromOthers();
        othersAll = int(others.size());
        othersOpen = int(std::count_if(others.cbegin(), others.cend(), [](const SharedThing& t) { return !t.done; }));
    }
    count_->setText(countText(model_.planner().things(place), othersOpen, othersAll));
}

void FocusView::syncPin()
{
    const bool floats = model_.settings().floats();
    pin_->setLook(floats ? Pixels::pin() : Pixels::pinOff(), floats ? Palette::pembySnooze : Palette::pembyMuted, floats);
    pin_->setToolTip(floats ? QStringLiteral("Floating. Above it all. (P)") : QStringLiteral("Not floating. Just a window. (P)"));
    pin_->setAccessibleName(floats ? QStringLiteral("Floating on top") : QStringLiteral("Not floating"));
}

int FocusView::rowCount() const
{
    return column_->lineCount();
}

int FocusView::contentHeight() const
{
    // The height is 54 px of padding, header and spacing plus at most maxRows lines. With maxRows
    // 10, three lines add three line heights, while twenty-five lines add only ten.
    return padTop + headerHeight + spacing + std::min(maxRows_, rowCount()) * Ruled::lineHeight + padBottom;
}

void FocusView::fitRows()
{
    const int n = rowCount();
    // Up to maxRows the list is exactly as tall as its lines and does not scroll.
    scroll_->setFixedHeight(std::min(maxRows_, n) * Ruled::lineHeight);
    scroll_->setVerticalScrollBarPolicy(maxRows_ >= n ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (maxRows_ >= n)
        scroll_->verticalScrollBar()->setValue(0);
    const int h = contentHeight();
    setFixedHeight(h);
    // reported_ starts at -1, so the first fit always emits. Later fits emit only when the height
    // really changes.
    if (h != reported_) {
        reported_ = h;
        emit heightChanged(h);
    }
}

void FocusView::placeToast()
{
    // The toast is centred, 10 px above the bottom, within the width less 8 px on each side; a 280
    // px view leaves it 264 px.
    const QSize size = toast_->sizeWithin(width() - 2 * toastSide);
    toast_->setGeometry((width() - size.width()) / 2, height() - toastBelow - size.height(), size.width(),
                        size.height());
    // Raised above its siblings so the scroll area never covers it.
    toast_->raise();
}

void FocusView::setTranslucent(bool translucent)
{
    // An unchanged look skips the repaint.
    if (translucent == translucent_)
        return;
    translucent_ = translucent;
    update();
}

void FocusView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, cornerRadius, cornerRadius);
    // Glass where a compositor blends the panel with what lies behind it: the
    // background let through, tinted; elsewhere the same colours, opaque.
    QColor base = Palette::pembyBackground;
    // At 78% alpha the background shows through before the glass tint is laid on; without a
    // compositor the same fill stays opaque. The edge is the text colour at 12%.
    if (translucent_)
        base.setAlphaF(0.78f);
    p.fillPath(shape, base);
    p.fillPath(shape, QColor(Palette::pembyGlassTint));
    QColor edge = Palette::pembyText;
    edge.setAlphaF(0.12f);
    p.setPen(QPen(edge, 1));
    p.drawPath(shape);
}

void FocusView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The toast is anchored to the bottom edge, so every resize places it again.
    placeToast();
}

void FocusView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Every press anywhere in the panel, rows included, passes by here first.
    if (QWindow* handle = window()->windowHandle(); handle && handle != watchedWindow_) {
        // The native window can differ from one show to the next, so the filter leaves the old
        // handle before it watches the new one.
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = handle;
        handle->installEventFilter(this);
    }
    // Each show gives the view the keys.
    setFocus(Qt::OtherFocusReason);
    placeToast();
}

bool FocusView::eventFilter(QObject* watched, QEvent* event)
{
    // Presses on the whole window arrive here before any widget. The base result is returned, so
    // the press still reaches its target.
    if (watched == watchedWindow_ && event->type() == QEvent::MouseButtonPress) {
        emit activateRequested();
        // A field that has the keys keeps them; otherwise they come here.
        QWidget* holder = QApplication::focusWidget();
        // A focus widget in this window, such as an inline editor, keeps the keys; only a focus
        // elsewhere, or none, is replaced by the view.
        if (!holder || holder->window() != window())
            setFocus(Qt::MouseFocusReason);
    }
    return QWidget::eventFilter(watched, event);
}

bool FocusView::selectsFirst(const QKeyEvent& event) const
{
    // Up or Down counts only when neither the selection nor an other app's thing is selected.
    return (event.key() == Qt::Key_Up || event.key() == Qt::Key_Down) && model_.selection().ids().isEmpty()
        && !model_.otherApps().selectedExternal();
}

bool FocusView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Option and Meta chords are the menus' (⌥⌘T), never the key map's.
        if (!(key->modifiers() & (Qt::AltModifier | Qt::MetaModifier))
            && (selectsFirst(*key) || model_.wouldHandleKey(KeyPress::fromEvent(*key), true))) {
            // Accepting the override sends the key to keyPressEvent as a plain press instead of
            // firing a shortcut bound to the same key.
            key->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void FocusView::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier))
        return QWidget::keyPressEvent(event);
    if (selectsFirst(*event)) {
        const QList<Thing> things = model_.planner().things(model_.focusPlace());
        // Selects the place's first thing, or clears the selection when the place is empty.
        model_.selection().select(things.isEmpty() ? std::nullopt : std::optional<QUuid>(things.constFirst().id));
        event->accept();
        return;
    }
    if (model_.handleKey(KeyPress::fromEvent(*event), true) == KeyPress::Result::Handled) {
        event->accept();
        return;
    }
    // Keys the key map does not handle go to the base class, which passes them on to the parent.
    QWidget::keyPressEvent(event);
}

void FocusView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void FocusView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

void FocusView::setHovering(bool hovering)
{
    // The same state twice does nothing. The target is full ink on hover and 0.6 off it.
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    const qreal target = hovering ? 1 : dimmed;
    hover_.stop();
    if (!Motion::animates()) {
        buttonOpacity_ = target;
        pin_->setInkOpacity(target);
        expand_->setInkOpacity(target);
        return;
    }
    hover_.setDuration(hoverMs);
    // Starting from the current opacity lets a quick leave and re-enter reverse smoothly instead
    // of jumping.
    hover_.setStartValue(buttonOpacity_);
    hover_.setEndValue(target);
    hover_.start();
}
