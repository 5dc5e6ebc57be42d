#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, the service manager stopping the
// app, Ctrl+C in a terminal, the terminal going away) as an ordinary request to quit.
// The handler does nothing but write the signal's number to a pipe; the event loop reads
// it and says so, so everything the quit does runs as usual on the GUI thread.
//
// API
//   auto* quitting = new QuitSignals(app);
//   connect(quitting, &QuitSignals::received, app, &PlannerApp::quit);
//
// Once one has arrived the signals take their default action again: a quit that hangs
// still ends at the second one. One instance at a time; it puts the default actions back
// when it goes. Made before the app's windows and model, so a signal that comes while
// they are being built is not the default end: it is answered once they are there.

#include <QObject>

#include <optional>

class QSocketNotifier;

class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;


    static const QList<int>& handled();
    // Holds the signals back until an instance takes them: called first thing in main,
    // it leaves no moment in which one ends the process the default way. Threads started
    // meanwhile keep them held back, so the handler always runs on this thread.
    static void holdBack();

    // The first signal that arrived, once the event loop has read it; a receiver
    // connected later (one that was still being built) acts on it from here.
    std::optional<int> arrived() const { return arrived_; }

signals:
    void received(int signal);

private:
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
    std::optional<int> arrived_;
};
