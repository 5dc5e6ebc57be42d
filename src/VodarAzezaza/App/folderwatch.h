#pragma once
// The kernel's word that the plan folder changed, settled: the look follows at once,
// after a short settle, so that a sync tool's burst of writes is taken in one go.

#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class FolderWatch {
public:
    // `look` runs on `context`'s thread, never once it is gone.
    FolderWatch(std::chrono::milliseconds settle, QObject* context, std::function<void()> look);
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Listens on the descriptor the store has now (none below 0); on the one it listens
    // to already, listens again after a look.
    void watch(int descriptor);

private:
    QObject* context_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer settle_;
};
