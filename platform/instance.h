// One running copy of the program per user. The first ordinary start holds a lock file and
// listens on a local socket of its own in the user's runtime folder; a later start finds the
// running copies there, asks each for its 4-byte tag and hands its files to the first ordinary
// one ("KV40"), each path whole as UTF-8, waiting until the receiver has opened it. Copies in
// viewer ("KVVw") or render mode ("KVRe") answer too but are never chosen.
#pragma once

#include <QByteArray>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QLockFile;

namespace platform {

enum class eInstanceKind : uint8_t { ordinary, viewer, render };

// The tag an instance answers with: the four bytes "KV40", "KVVw" or "KVRe", lowest first.
uint32_t InstanceTag(eInstanceKind kind);

// The folder of the lock file and the sockets; tests point it elsewhere (empty: the default,
// a "kestrova" folder in the user's runtime folder).
void SetInstanceFolder(const std::string& folder);
std::string InstanceFolder();

// The lock of the ordinary instance ("kV5.5 Application"). Released when destroyed.
class TInstanceLock {
public:
    TInstanceLock();
    ~TInstanceLock();
    // 0: this process holds the lock; 1: another live process holds it; -1: it cannot be made.
    int acquire();
    void release();

private:
    std::unique_ptr<QLockFile> m_lock;
};

// The answering side, run by every instance with a main window.
class TInstanceServer : public QObject {
public:
    // open is called for each path handed over; it returns whether a document opened. raise
    // brings the main window to the front (restored when minimised).
    TInstanceServer(eInstanceKind kind, std::function<bool(const std::string&)> open, std::function<void()> raise);
    ~TInstanceServer() override;
    // suffix tells apart several servers of one process (tests).
    bool listen(const std::string& suffix = {});
    std::string name() const { return m_name; }

private:
    struct SConnection {
        QPointer<QLocalSocket> socket;
        // What arrived and is not taken yet; a partial record waits for the rest.
        QByteArray buffer;
        // A record is being taken (an open may run an event loop that brings more).
        bool busy = false;
    };
    void serve(QLocalSocket* s);
    void takeRecords(const std::shared_ptr<SConnection>& conn);
    eInstanceKind m_kind;
    std::function<bool(const std::string&)> m_open;
    std::function<void()> m_raise;
    QLocalServer* m_server = nullptr;
    std::string m_name;
};

// How long a second start waits for each handed-over path to be opened; a question that the
// running program leaves open longer only ends the wait.
inline constexpr int kHandOverOpenWaitMs = 120000;

// The second start's side: hands the paths (the empty ones left out) to the first ordinary
// instance that answers and asks it to the front. False when none answered; once one has answered
// it has taken the paths, also when it does not confirm them in time.
bool HandOverToRunningInstance(const std::vector<std::string>& paths, int openWaitMs = kHandOverOpenWaitMs);

// What a start does before its main window: 0 go on (render or viewer mode, or no other
// instance), 1 the files were handed over (end the process), -1 no lock could be made, -2 the
// lock is held but nobody answered. The lock stays held by lock when 0 is returned.
int StartSingleInstance(TInstanceLock& lock, bool renderOrViewer, const std::vector<std::string>& paths);

}  // namespace platform
