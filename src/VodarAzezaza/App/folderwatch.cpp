// The plan folder's watch, with its settle.
#include "folderwatch.h"

FolderWatch::FolderWatch(std::chrono::milliseconds settle, QObject* context, std::function<void()> look)
    : context_(context)
{
    settle_.setSingleShot(true);
    settle_.setInterval(settle);
    QObject::connect(&settle_, &QTimer::timeout, context, std::move(look));
}

void FolderWatch::watch(int descriptor)
{
    if (notifier_ && notifier_->socket() == descriptor) {
        notifier_->setEnabled(true);
        return;
    }
    notifier_.reset();
    if (descriptor < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    // Level-triggered: quiet until the settled look has read what the kernel told.
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, context_, [this] {
        notifier_->setEnabled(false);
        settle_.start();
    });
}
