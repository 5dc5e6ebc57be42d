/*
 * Moves steps between the plan's Step and the store's SharedStep, writes and reads the store's
 * JSON text for steps, and shortens a row read from the store to the size bounds. Each shortening
 * of title, note, link or steps is flagged in the row's `cut` bits. Decoding is all or nothing:
 * one malformed element yields no steps at all.
 */
#include "sharedthing.h"

#include "things.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pemby {

QList<Step> plannerSteps(const QList<SharedStep>& steps)
{
    QList<Step> planned;
    planned.reserve(steps.size());
    // The order is kept; only the title and done flag are carried over.
    for (const SharedStep& step : steps)
        planned.append(Step{step.title, step.done});
    return planned;
}

QList<SharedStep> sharedSteps(const QList<Step>& steps)
{
    QList<SharedStep> shared;
    shared.reserve(steps.size());
    for (const Step& step : steps)
        shared.append(SharedStep{step.title, step.done});
    return shared;
}

QString encodeSharedSteps(const QList<SharedStep>& steps)
{
    // Most things have no steps: their text is one constant, not a string for each row
    // the store keeps.
    if (steps.isEmpty())
        return QStringLiteral("[]");
    QJsonArray array;
    for (const SharedStep& step : steps)
        array.append(QJsonObject{{QStringLiteral("title"), step.title}, {QStringLiteral("done"), step.done}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<SharedStep> decodeSharedSteps(const QString& json)
{
    // Most things have no steps; their text needs no parser.
    if (json == u"[]")
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return {};
    QList<SharedStep> steps;
    for (const QJsonValue& value : doc.array()) {
        // One bad element throws away every step, not just that one.
        if (!value.isObject())
            return {};
        const QJsonObject object = value.toObject();
        const QJsonValue title = object.value(QStringLiteral("title"));
        const QJsonValue done = object.value(QStringLiteral("done"));
        if (!title.isString() || !done.isBool())
            return {};
        steps.append({title.toString(), done.toBool()});
    }
    return steps;
}

void boundRow(SharedThing& row, bool stepsCut)
{
    // Cut where a character ends: half a surrogate pair is no text.
    const auto cut = [](QString& text, qsizetype most) {
        // Returns whether it cut. Example: with a bound of 1000 and a 1001-unit text whose unit at
        // index 999 is a high surrogate, the cut falls at 999, one unit short of the bound.
        if (text.size() <= most)
            return false;
        qsizetype at = most;
        if (at > 0 && text[at - 1].isHighSurrogate())
            --at;
        text.truncate(at);
        return true;
    };
    if (cut(row.title, maxRowTitle))
        row.cut |= SharedThing::Title;
    if (cut(row.note, maxRowNote))
        row.cut |= SharedThing::Note;
    if (row.link && cut(*row.link, maxRowLink))
        row.cut |= SharedThing::Link;
    // A note id that is too long is dropped whole rather than cut, and no cut bit is set for it.
    if (row.noteID && row.noteID->size() > maxRowName)
        row.noteID.reset();
    // The app tag is shortened but not flagged.
    cut(row.sourceApp, maxRowName);
    // Steps are flagged when their text was already refused unread or there are too many of them;
    // only the first maxRowSteps are kept.
    if (stepsCut || row.steps.size() > maxRowSteps)
        row.cut |= SharedThing::Steps;
    if (row.steps.size() > maxRowSteps)
        row.steps.resize(maxRowSteps);
    for (SharedStep& step : row.steps) {
        // Each step title is cut on its own, and any single cut flags Steps.
        if (cut(step.title, maxRowTitle))
            row.cut |= SharedThing::Steps;
    }
}

} // namespace pemby
