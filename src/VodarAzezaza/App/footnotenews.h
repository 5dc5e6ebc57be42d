#pragma once
// What the footnote and the toast tell besides the board: the toast, the last save's
// failure, why the family sync is off, the files left out, what the plan store did of
// its own accord, the held roll-over and the recovery file of the last quit. A part of
// the model: the model decides when each piece of news begins and ends; this part keeps
// it and tells, in the model's one transition.

#include "plannerstore.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <optional>

class TransitionScope;

class FootnoteNews : public QObject {
    Q_OBJECT

public:
    // Where its signals go in the model's one notice (transitionscope.h): after the
    // model's own up to the mode and what is open on a thing, ahead of the search's.
    static constexpr int transitionRank = 20;

    FootnoteNews(TransitionScope& scope, std::chrono::milliseconds toastDuration);

    // Set by showToast and cleared after the toast's time.
    const std::optional<QString>& toast() const { return toast_; }
    // A newer toast replaces the one up and gets its own full time.
    void showToast(const QString& text);

    // The last failure to save, shown until a save succeeds.
    const std::optional<QString>& saveError() const { return saveError_; }
    void setSaveError(const std::optional<QString>& error);
    // Why syncing with the family store is off, while it is.
    const std::optional<QString>& syncError() const { return syncError_; }
    void setSyncError(const std::optional<QString>& error);
    // Plan files left alone for not being regular files (links), and calendar files
    // left out for being larger than any calendar a person keeps (16 MB).
    const QStringList& skippedPlanFiles() const { return skippedPlanFiles_; }
    void setSkippedPlanFiles(const QStringList& names);
    const QStringList& skippedCalendars() const { return skippedCalendars_; }
    void setSkippedCalendars(const QStringList& names);

    // These three say their changes with the save error's signal: the footnote shows
    // them in its place.
    // What the plan store did of its own accord the last time it took in outside
    // changes (a sync tool's copy merged, another version kept beside), while it is news.
    const std::optional<PlannerStore::Notice>& fileNotice() const { return fileNotice_; }
    void setFileNotice(const std::optional<PlannerStore::Notice>& notice);
    // Why the last roll-over was held back, while it is.
    const std::optional<QString>& rollOverHeld() const { return rollOverHeld_; }
    void setRollOverHeld(const std::optional<QString>& why);
    // The recovery file an earlier quit wrote, while it is news.
    const std::optional<QString>& recoveryFile() const { return recoveryFile_; }
    void setRecoveryFile(const std::optional<QString>& path);

signals:
    void toastChanged();
    void saveErrorChanged();
    void syncErrorChanged();
    void skippedFilesChanged();

private:
    TransitionScope& scope_;
    std::optional<QString> toast_;
    QTimer toastTimer_;
    std::optional<QString> saveError_;
    std::optional<QString> syncError_;
    QStringList skippedPlanFiles_;
    QStringList skippedCalendars_;
    std::optional<PlannerStore::Notice> fileNotice_;
    std::optional<QString> rollOverHeld_;
    std::optional<QString> recoveryFile_;
};
