// The footnote's and the toast's news, each a property of its own.
#include "footnotenews.h"

#include "transitionscope.h"

FootnoteNews::FootnoteNews(TransitionScope& scope, std::chrono::milliseconds toastDuration) : scope_(scope)
{
    // Joins the model's transition at transitionRank, so every assign below is told in that one
    // notice and not on its own.
    scope_.join(staticMetaObject, transitionRank);
    // Coarse timers may fire early; a toast gets its whole time.
    toastTimer_.setTimerType(Qt::PreciseTimer);
    toastTimer_.setSingleShot(true);
    toastTimer_.setInterval(toastDuration);
    // When the single-shot timer runs out, the toast is cleared through the scope too, so its end
    // reaches the views the same way its start did.
    connect(&toastTimer_, &QTimer::timeout, this,
            [this] { scope_.assign(this, toast_, std::optional<QString>(), &FootnoteNews::toastChanged); });
}

void FootnoteNews::showToast(const QString& text)
{
    scope_.assign(this, toast_, std::optional<QString>(text), &FootnoteNews::toastChanged);
    // Starting a running timer restarts it: with a 4 s duration, toast A at 0 s and toast B at 3
    // s, B is cleared at 7 s, not at 4 s.
    toastTimer_.start();
}

void FootnoteNews::setSaveError(const std::optional<QString>& error)
{
    scope_.assign(this, saveError_, error, &FootnoteNews::saveErrorChanged);
}

void FootnoteNews::setSyncError(const std::optional<QString>& error)
{
    scope_.assign(this, syncError_, error, &FootnoteNews::syncErrorChanged);
}

void FootnoteNews::setSkippedPlanFiles(const QStringList& names)
{
    scope_.assign(this, skippedPlanFiles_, names, &FootnoteNews::skippedFilesChanged);
}

void FootnoteNews::setSkippedCalendars(const QStringList& names)
{
    // Both skipped lists report their changes through the one skippedFilesChanged signal.
    scope_.assign(this, skippedCalendars_, names, &FootnoteNews::skippedFilesChanged);
}

void FootnoteNews::setFileNotice(const std::optional<PlannerStore::Notice>& notice)
{
    scope_.assign(this, fileNotice_, notice, &FootnoteNews::saveErrorChanged);
}

void FootnoteNews::setRollOverHeld(const std::optional<QString>& why)
{
    scope_.assign(this, rollOverHeld_, why, &FootnoteNews::saveErrorChanged);
}

void FootnoteNews::setRecoveryFile(const std::optional<QString>& path)
{
    scope_.assign(this, recoveryFile_, path, &FootnoteNews::saveErrorChanged);
}
