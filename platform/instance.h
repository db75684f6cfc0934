// One running copy of the program per user. The first ordinary start holds a lock file and
// listens on a local socket of its own in the user's runtime folder; a later start finds the
// running copies there, the lock's holder first, asks each for its 4-byte tag and hands its files
// to the first ordinary one ("KV40"), each path whole as UTF-8, and waits until the receiver has
// opened each. Copies in viewer ("KVVw") or render mode ("KVRe") answer too but are never chosen.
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
    // The process that held the lock when acquire last found it held (0: not known).
    int64_t holder() const { return m_holder; }
    // Why the last acquire could make no lock (-1): the file or folder and the cause, as one line.
    const std::string& refusal() const { return m_refusal; }

private:
    std::unique_ptr<QLockFile> m_lock;
    int64_t m_holder = 0;
    std::string m_refusal;
};

// The answering side, run by every instance with a main window.
class TInstanceServer : public QObject {
public:
    // open is called for each path handed over; it returns whether a document opened. raise
    // brings the main window to the front (restored when minimised).
    using OpenFn = std::function<bool(const std::string&)>;
    using RaiseFn = std::function<void()>;
    explicit TInstanceServer(eInstanceKind kind, OpenFn open = {}, RaiseFn raise = {});
    ~TInstanceServer() override;
    // suffix tells apart several servers of one process (tests).
    bool listen(const std::string& suffix = {});
    std::string name() const { return m_name; }
    // Who takes what is handed over (empty: nobody, not yet or no longer).
    void setTaker(OpenFn open, RaiseFn raise);
    // Held back (the program has begun to quit), or without a taker, nothing is taken: a start
    // that connects is answered its tag and its records wait unanswered, to be taken once taking
    // goes on; a start whose connection ends first knows they were not taken.
    void holdBack(bool hold);

private:
    struct SConnection {
        QPointer<QLocalSocket> socket;
        // What arrived and is not taken yet; a partial record waits for the rest.
        QByteArray buffer;
        // A record is being taken (an open may run an event loop that brings more).
        bool busy = false;
    };
    void serve(QLocalSocket* s);
    void scheduleTaking(const std::shared_ptr<SConnection>& conn);
    void takeRecords(const std::shared_ptr<SConnection>& conn);
    void forgetIfDone(const std::shared_ptr<SConnection>& conn);
    bool taking() const { return !m_hold && m_open; }
    eInstanceKind m_kind;
    OpenFn m_open;
    RaiseFn m_raise;
    bool m_hold = false;
    QLocalServer* m_server = nullptr;
    std::string m_name;
    // Every connection that lives or still holds records: what arrived is taken also after the
    // start that sent it has gone.
    std::vector<std::shared_ptr<SConnection>> m_connections;
};

// What became of a hand-over: whether an ordinary instance answered, how many of the paths it
// took (in order; each once it has opened it), and whether it came to the front at the end. Fewer
// paths than were given: the program ended (it quit, or died) before it took the rest.
struct SHandOver {
    bool answered = false;
    size_t taken = 0;
    bool raised = false;
};

// How long a start waits for an answer of the running program before it says that it waits.
constexpr int kWaitNoticeMs = 3000;

// Told once per start, when it has waited kWaitNoticeMs for the program with this process id
// without an answer (the program is stopped, hung, or holds a box up); the wait goes on as before.
using WaitNoticeFn = std::function<void(int64_t pid)>;

// The second start's side: hands the paths to the first ordinary instance that answers, the
// lock's holder first, and asks it to the front. A program that has taken the connection is
// waited for as long as it lives, however long it is busy.
SHandOver HandOverToRunningInstance(const std::vector<std::string>& paths, int64_t holder = 0,
                                    const WaitNoticeFn& waiting = {});

// What a start does before its main window: 0 go on (render or viewer mode, or no other
// instance), 1 the files were handed over (end the process), -1 no lock could be made, -2 the
// lock is held but nobody answered. The lock stays held by lock when 0 is returned. paths keeps
// what this start still has to open itself: all of them, or those that a program which ended
// meanwhile did not take. waiting hears, at most once, of a long wait for the program.
int StartSingleInstance(TInstanceLock& lock, bool renderOrViewer, std::vector<std::string>& paths,
                        const WaitNoticeFn& waiting = {});

}  // namespace platform
