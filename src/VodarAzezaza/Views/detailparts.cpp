/*
 * Builds the parts of a detail popover. A steps editor keeps a working copy of the steps and emits
 * saveAsked. A note button wraps its text to at most maxLines lines. There are small painted
 * buttons, and a helper lays out the title, steps and note at the top of a detail. The editor and
 * the note block each hold their own copy of the text: the detail reads kept() and pushes the note
 * in with setNote.
 */
#include "detailparts.h"

#include "checkbutton.h"
#include "pixelgrid.h"
#include "pixelview.h"
#include "rowtext.h"
#include "textutil.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// Note text pixel size, the block's inner padding, the gap before the menu mark, and the corner
// radius of the well.
constexpr int noteSize = 13;
constexpr int notePadX = 12;
constexpr int notePadY = 10;
constexpr int noteGap = 8;
constexpr qreal noteRadius = 10;

} // namespace

DetailField::DetailField(const QString& text, const QString& placeholder, int pixelSize, QWidget* parent)
    : QLineEdit(text, parent)
{
    setPlaceholderText(placeholder);
    setFont(sizedFont(font(), pixelSize));
    setFrame(false);
    // A transparent base lets the detail's own background show through the frameless field.
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // Shows the start of the text rather than leaving the cursor at its end.
    setCursorPosition(0);
}

void DetailField::setDone(bool done)
{
    // Only the strike-out and the text colour change, so it can be called again with either value.
    QFont f = font();
    f.setStrikeOut(done);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Text, done ? Palette::pembyFaint : Palette::pembyText);
    setPalette(p);
}

DetailTitle::DetailTitle(const QString& title, QWidget* parent)
    : DetailField(title, QStringLiteral("What is it"), 15, parent)
{
    // Replaces the base field's regular font with a 15 px semibold one.
    setFont(sizedFont(font(), 15, QFont::DemiBold));
    setObjectName(QStringLiteral("title"));
    // A long title shows its beginning until the user goes into it.
    setCursorPosition(0);
}

StepsEditor::StepsEditor(const QList<Step>& steps, QWidget* parent) : QWidget(parent), steps_(steps)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    lines_ = new QVBoxLayout;
    lines_->setContentsMargins(0, 0, 0, 0);
    lines_->setSpacing(6);
    column->addLayout(lines_);
    // Each existing step gets a line before the add field is laid out below them.
    for (int i = 0; i < steps_.size(); ++i)
        addLine(i);

    auto* add = new QHBoxLayout;
    add->setSpacing(6);
    auto* plus = new PixelView(Pixels::plus(), 2, this);
    plus->setForeground(Palette::pembyFaint);
    plus->setFixedSize(20, 22);
    add->addWidget(plus);
    add_ = new DetailField(QString(), QStringLiteral("Add a step"), 13, this);
    add_->setObjectName(QStringLiteral("newStep"));
    add->addWidget(add_, 1);
    column->addLayout(add);
    connect(add_, &QLineEdit::returnPressed, this, &StepsEditor::addStep);
}

// Steps whose titleText is empty drop out. The rest keep their done flag and are flattened with
// oneLineText, and any text still in the add field is appended as a step that is not done.
QList<Step> StepsEditor::kept() const
{
    QList<Step> kept;
    for (const Step& step : steps_) {
        if (!pemby::titleText(step.title).isEmpty())
            kept.append(Step{pemby::oneLineText(step.title), step.done});
    }
    // A step typed and not yet entered counts: the detail may go before Return.
    if (const QString typing = pemby::trimBlanks(add_->text()); !typing.isEmpty())
        kept.append(Step{typing, false});
    return kept;
}

// The lambdas capture the index, so each line writes back to its own slot of steps_. Steps are
// only ever appended here, so that index stays valid.
void StepsEditor::addLine(int index)
{
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    auto* check = new CheckButton(steps_[index].done, this);
    auto* field = new DetailField(steps_[index].title, QString(), 13, this);
    field->setObjectName(QStringLiteral("step"));
    field->setDone(steps_[index].done);
    line->addWidget(check);
    line->addWidget(field, 1);
    lines_->addLayout(line);
    connect(check, &CheckButton::clicked, this, [this, index, check, field] {
        // A tick flips the working copy, restyles both the check and the field, and asks for a
        // save at once.
        steps_[index].done = !steps_[index].done;
        check->setDone(steps_[index].done);
        field->setDone(steps_[index].done);
        emit saveAsked();
    });
    // Typing updates the copy on every edit without asking for a save; Return in the field asks
    // for one.
    connect(field, &QLineEdit::textEdited, this, [this, index](const QString& text) { steps_[index].title = text; });
    connect(field, &QLineEdit::returnPressed, this, &StepsEditor::saveAsked);
}

void StepsEditor::addStep()
{
    // Blank input is ignored. Otherwise the step is appended and given a line at the last index.
    // The add field is cleared before saveAsked, so a save that reads kept() does not count the
    // step twice.
    const QString title = pemby::trimBlanks(add_->text());
    if (title.isEmpty())
        return;
    steps_.append(Step{title, false});
    addLine(int(steps_.size()) - 1);
    add_->clear();
    emit saveAsked();
    // The keys stay here for the next step.
    add_->setFocus(Qt::OtherFocusReason);
}

NoteBlock::NoteBlock(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("note"));
    setFont(sizedFont(font(), noteSize));
    // Tab focus only, so a click on the note never takes the keys from the field the user was
    // typing in.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Opens the note. Same editor as Pemby Notes."));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Height-for-width lets the layout give the block the height of its wrapped lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(QStringLiteral("Add a note"));
}

void NoteBlock::setNote(const QString& note)
{
    // An unchanged note returns early. Otherwise the geometry is invalidated, since the number of
    // lines may change.
    if (note == note_)
        return;
    note_ = note;
    setAccessibleName(note_.isEmpty() ? QStringLiteral("Add a note") : note_);
    updateGeometry();
    update();
}

QStringList NoteBlock::lines(int width) const
{
    const QString text = note_.isEmpty() ? QStringLiteral("Add a note") : note_;
    // Width left for text after both paddings, the gap and the menu mark, and never below 1. At
    // the 272 px of sizeHint this is 272 - 24 - 8 - the mark's advance.
    const int textWidth = std::max(1, width - 2 * notePadX - noteGap - fontMetrics().horizontalAdvance(QStringLiteral("\u2261")));
    QStringList out;
    const QStringList paragraphs = pemby::splitLines(text);
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font());
        layout.beginLayout();
        // Each paragraph is wrapped on its own with QTextLayout, and every laid-out line is copied
        // out as a substring.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(textWidth);
            out.append(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        // An empty paragraph also adds an empty entry, so blank lines in the note keep their
        // space.
        if (paragraph.isEmpty())
            out.append(QString());
        // Collection stops once there are more than maxLines entries. One paragraph may overshoot,
        // and the next block trims it.
        if (out.size() > maxLines)
            break;
    }
    // Keeps the first maxLines lines and elides the last with an ellipsis to the text width. Six
    // wrapped lines become four, the fourth ending in " …".
    if (out.size() > maxLines) {
        out = out.mid(0, maxLines);
        out.last() = fontMetrics().elidedText(out.last().trimmed() + QStringLiteral(" \u2026"), Qt::ElideRight, textWidth);
    }
    return out;
}

QStringList NoteBlock::shownLines() const { return lines(width()); }

int NoteBlock::heightForWidth(int width) const
{
    // Lines times line spacing, plus top and bottom padding: 2 lines give 2 × lineSpacing + 20.
    return int(lines(width).size()) * fontMetrics().lineSpacing() + 2 * notePadY;
}

QSize NoteBlock::sizeHint() const
{
    // The width inside the detail's padding: 304 - 2 × 16 = 272.
    const int w = DetailMetrics::width - 2 * DetailMetrics::padding;
    return QSize(w, heightForWidth(w));
}

void NoteBlock::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath well;
    well.addRoundedRect(QRectF(rect()), noteRadius, noteRadius);
    p.fillPath(well, QColor(Palette::pembyWell));
    // The ring shows only while the block has focus, which it gets only by Tab.
    paintFocusRing(p, this, noteRadius);
    if (isDown())
        p.fillPath(well, QColor(Palette::pembyWell));

    const QFontMetrics m = fontMetrics();
    const QString menuMark = QStringLiteral("\u2261");
    const int markWidth = m.horizontalAdvance(menuMark);
    // The placeholder is drawn muted and a real note in the text colour.
    p.setPen(QColor(note_.isEmpty() ? Palette::pembyMuted : Palette::pembyText));
    int y = notePadY;
    for (const QString& line : shownLines()) {
        p.drawText(QRect(notePadX, y, width() - 2 * notePadX - noteGap - markWidth, m.lineSpacing()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += m.lineSpacing();
    }
    p.setPen(QColor(Palette::pembyFaint));
    // The menu mark sits at the right of the first line's row, whatever the number of lines.
    p.drawText(QRect(width() - notePadX - markWidth, notePadY, markWidth, m.lineSpacing()),
               Qt::AlignRight | Qt::AlignVCenter, menuMark);
}

LinkButton::LinkButton(const QString& text, int pixelSize, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setFont(sizedFont(font(), pixelSize));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Hover events make the button repaint as the pointer enters and leaves, so the underline in
    // paintEvent follows underMouse().
    setAttribute(Qt::WA_Hover);
    setAccessibleName(text);
}

QSize LinkButton::sizeHint() const
{
    const QFontMetrics m = fontMetrics();
    // The text's advance and height, each with 2 px more.
    return QSize(m.horizontalAdvance(text()) + 2, m.height() + 2);
}

void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QFont f = font();
    f.setUnderline(underMouse());
    p.setFont(f);
    // Enabled links use the snooze colour; disabled ones turn faint.
    p.setPen(QColor(isEnabled() ? Palette::pembySnooze : Palette::pembyFaint));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    paintFocusRing(p, this, 3);
}

void paintFocusRing(QPainter& p, const QWidget* control, qreal radius)
{
    // Nothing is drawn without focus. The painter state is saved and restored so the caller's pen
    // and brush survive.
    if (!control->hasFocus())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(control->palette().color(QPalette::Highlight), 1.5));
    p.setBrush(Qt::NoBrush);
    // The 0.75 inset keeps the 1.5 px pen wholly inside the control's rect.
    p.drawRoundedRect(QRectF(control->rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    p.restore();
}

SwitchToggle::SwitchToggle(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void SwitchToggle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At the 28 x 16 hint the track is 27 x 15 and the radius is 7.5. The knob is 12 across at y
    // 2, with x 2 when off and x 14 when on.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal r = track.height() / 2;
    QPainterPath pill;
    pill.addRoundedRect(track, r, r);
    p.fillPath(pill, isChecked() ? QColor(Palette::snooze) : QColor(Palette::pembyRule));
    const qreal knob = track.height() - 3;
    const qreal x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Palette::white));
    p.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
    paintFocusRing(p, this, r);
}

DetailDivider::DetailDivider(QWidget* parent) : QWidget(parent)
{
    // A 1 px line that stretches across whatever width the layout gives it.
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DetailDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(Palette::pembyRule));
}

DetailTop makeDetailTop(QWidget* detail, const QString& title, const QList<Step>& steps)
{
    // The column layout is owned by `detail`. The title, steps and note are added in that order,
    // and the caller appends its own lines through `column`.
    detail->setFixedWidth(DetailMetrics::width);
    DetailTop top;
    top.column = new QVBoxLayout(detail);
    top.column->setContentsMargins(DetailMetrics::padding, DetailMetrics::padding, DetailMetrics::padding,
                                   DetailMetrics::padding);
    top.column->setSpacing(DetailMetrics::spacing);
    top.title = new DetailTitle(title, detail);
    top.steps = new StepsEditor(steps, detail);
    top.note = new NoteBlock(detail);
    for (QWidget* part : {static_cast<QWidget*>(top.title), static_cast<QWidget*>(top.steps),
                          static_cast<QWidget*>(top.note)})
        top.column->addWidget(part);
    return top;
}

QWidget* detailLabel(const QString& text, const PembyColor& color, QWidget* parent, int pixelSize)
{
    // Text and colour are set on a RowText at the given pixel size.
    auto* label = new RowText(pixelSize, parent);
    label->setText(text);
    label->setColor(color);
    return label;
}

QWidget* detailLine(const QString& label, const QList<QWidget*>& controls, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(detailLabel(label, Palette::pembyMuted, line));
    row->addStretch(1);
    for (QWidget* control : controls) {
        // Each control is reparented into the line, so it is deleted with it. The label sits left,
        // and the stretch pushes the controls right.
        control->setParent(line);
        row->addWidget(control);
    }
    return line;
}
