/*
 * Splits text into lines and joins them back, and turns a file's lines into a compact layout in
 * which each run of lines owned by one unit becomes a single Unit entry and every unowned line is
 * kept as it stands. placeLines builds that layout from each line's owner, and tails collects the
 * text the Unit entries carry. writePlace later rewrites one section from that layout and its
 * current units. It keeps each unowned line after the unit it followed, and appends the section's
 * new layout to the written PlanLayout. blankBeforeHeading and dropIfAllTaken keep blank-line
 * counts and empty records in step with what is written.
 */
#include "planlayout.h"


#include <QHash>
#include <QSet>

#include <algorithm>

namespace planlayout {

// A trailing newline adds no empty last line: "a\n\nb\n" gives "a", "", "b", and empty text gives
// no lines.
QStringList lines(QStringView text)
{
    if (text.isEmpty())
        return {};
    QStringList out = text.toString().split(u'\n');
    if (text.endsWith(u'\n'))
        out.removeLast();
    return out;
}

// Every line, the last included, ends in a newline, so for text that is empty or ends in one,
// joined(lines(text)) gives the same text back.
QString joined(const QStringList& lines)
{
    // Made once at its final size: a file has thousands of lines.
    qsizetype size = lines.size();
    for (const QString& line : lines)
        size += line.size();
    QString out;
    out.reserve(size);
    for (const QString& line : lines) {
        out += line;
        out += u'\n';
    }
    return out;
}

// Returns how many blank lines were cut, so the caller can record them; a list of only blanks ends
// up empty.
int cutTrailingBlanks(QStringList& lines)
{
    int blanks = 0;
    while (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
        ++blanks;
    }
    return blanks;
}

QList<LayoutLine> placeLines(const QStringList& lines, const QList<QUuid>& owners, const QHash<QUuid, QString>& tails)
{
    QList<QStringView> views;
    views.reserve(lines.size());
    for (const QString& line : lines)
        views.append(line);
    return placeLines(std::span<const QStringView>(views.cbegin(), views.cend()), owners, tails);
}

QList<LayoutLine> placeLines(std::span<const QStringView> lines, const QList<QUuid>& owners,
                             const QHash<QUuid, QString>& tails)
{
    QList<LayoutLine> out;
    out.reserve(qsizetype(lines.size()));
    QUuid last;
    // owners is indexed once per line, so it must have at least as many entries as lines.
    for (size_t i = 0; i < lines.size(); ++i) {
        const QUuid& owner = owners[qsizetype(i)];
        if (owner.isNull()) {
            out.append(LayoutLine{LayoutLine::Kind::Kept, lines[i].toString(), {}});
        } else if (owner != last) {
            // An owner missing from tails gets an empty tail.
            out.append(LayoutLine{LayoutLine::Kind::Unit, tails.value(owner), owner});
            last = owner;
        }
    }
    return out;
}

QHash<QUuid, QString> tails(const PlanLayout& layout)
{
    QHash<QUuid, QString> out;
    for (const LayoutSection& section : layout.sections) {
        for (const LayoutLine& line : section.lines) {
            // Units with empty text are left out, so looking one up later yields an empty string.
            if (line.kind == LayoutLine::Kind::Unit && !line.text.isEmpty())
                out.insert(line.unit, line.text);
        }
    }
    return out;
}

void dropIfAllTaken(LayoutSection& section)
{
    const bool anyKept = std::any_of(section.lines.cbegin(), section.lines.cend(), [](const LayoutLine& line) {
        // A section is cleared only when all its lines are Unit entries with empty text.
        return line.kind != LayoutLine::Kind::Unit || !line.text.isEmpty();
    });
    if (!anyKept)
        section.lines.clear();
}

void blankBeforeHeading(QStringList& out, PlanLayout& written)
{
    // No blank is added at the start of the output or after a blank; one that is added is counted
    // in the previous written section's blanksAfter, so it is reproduced when that layout is
    // written again.
    if (out.isEmpty() || out.last().isEmpty())
        return;
    out.append(QString());
    if (!written.sections.isEmpty())
        ++written.sections.last().blanksAfter;
}

void writePlace(QStringList& out, const LayoutSection& section, const QList<LayoutUnit>& units,
                const QList<LayoutLine>& extraOpening, PlanLayout& written, const QList<LayoutLine>& extraClosing)
{
    if (section.heading) {
        blankBeforeHeading(out, written);
        out.append(*section.heading);
    }
    LayoutSection next = section;
    next.lines.clear();

    // Each kept line follows the unit it followed when that unit is still here; one
    // that went (removed, or moved to another section) passes its lines on to the
    // nearest unit before it that stayed, or to the opening of the section. Most places
    // keep no line at all, and need none of this.
    QList<LayoutLine> opening;
    QHash<QUuid, QList<LayoutLine>> after;
    const bool anyKept = std::any_of(section.lines.cbegin(), section.lines.cend(),
                                     [](const LayoutLine& line) { return line.kind != LayoutLine::Kind::Unit; });
    if (anyKept) {
        QSet<QUuid> here;
        here.reserve(units.size());
        for (const LayoutUnit& unit : units)
            here.insert(unit.key);
        QUuid anchor;
        for (const LayoutLine& line : section.lines) {
            if (line.kind == LayoutLine::Kind::Unit) {
                if (here.contains(line.unit))
                    anchor = line.unit;
                continue;
            }
            (anchor.isNull() ? opening : after[anchor]).append(line);
        }
    }
    opening.append(extraOpening);

    // A place whose every line was taken records none (dropIfAllTaken): while nothing
    // kept or named twice turns up, its lines are not made at all.
    const bool recorded = !opening.isEmpty() || !after.isEmpty() || !extraClosing.isEmpty()
        || std::any_of(units.cbegin(), units.cend(), [](const LayoutUnit& unit) { return !unit.tail.isEmpty(); });
    if (recorded)
        next.lines.reserve(opening.size() + units.size() + extraClosing.size() + section.lines.size());
    const auto keep = [&](const QList<LayoutLine>& kept) {
        for (const LayoutLine& line : kept) {
            out.append(line.text);
            next.lines.append(line);
        }
    };
    keep(opening);
    for (const LayoutUnit& unit : units) {
        out.append(unit.lines);
        if (recorded)
            next.lines.append(LayoutLine{LayoutLine::Kind::Unit, unit.tail, unit.key});
        // Kept lines come after the unit's own lines, in the order they had.
        if (const auto kept = after.constFind(unit.key); kept != after.cend())
            keep(*kept);
    }
    keep(extraClosing);
    for (int i = 0; i < section.blanksAfter; ++i)
        out.append(QString());
    dropIfAllTaken(next);
    written.sections.append(std::move(next));
}

// Name-based: the same id and occurrence always give the same key, and the 0x1F separator keeps id
// "x" with occurrence 12 apart from id "x1" with occurrence 2.
QUuid ruleKey(const QString& id, int occurrence)
{
    static const QUuid space = QUuid::fromString(u"6f1d7c2e-3b4a-4c5d-8e9f-0a1b2c3d4e5f");
    return QUuid::createUuidV5(space, id + u'\x1f' + QString::number(occurrence));
}

} // namespace planlayout
