#include "platform/instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_output.h"

namespace platform {

namespace {

std::string g_folder;

// What travels: the server's tag first; then records of a type byte, for a path followed by
// its byte length (32 bits, little-endian) and its UTF-8 bytes; each record answered by one byte.
constexpr char kPathRecord = 'P';
constexpr char kRaiseRecord = 'F';
constexpr char kDone = 1;
// A path longer than this is no path; the stream is dropped.
constexpr uint32_t kMaxPathBytes = 1u << 16;
// How long a start waits to be connected, for the lock's holder to listen, and for the tag of a
// socket that is not the holder's (a program beside it that need not answer ever).
constexpr int kAnswerWaitMs = 2000;
// A wait that lasts as long as the connection.
constexpr int kWhileConnected = -1;
// How often a start tries again when the program it handed over to ended without taking its paths
// and without giving up its lock, and the pause between the tries.
constexpr int kMaxHandOverRounds = 50;
constexpr int kRoundPauseMs = 20;

constexpr char kSocketPrefix[] = "instance-";

bool ProcessLives(int64_t pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

// A start's wait for one program's answer. A wait that lasts as long as the connection is taken
// in slices so that, once no answer has come for kWaitNoticeMs, the start can say that it waits;
// each answer begins the count again. It is said once.
class CAnswerWait {
public:
    CAnswerWait(int64_t pid, const WaitNoticeFn& notice) : m_pid(pid), m_notice(notice) { m_quiet.start(); }
    void answered() { m_quiet.restart(); }
    void stillWaiting()
    {
        if (m_told || !m_notice || m_quiet.elapsed() < kWaitNoticeMs) return;
        m_told = true;
        m_notice(m_pid);
    }

private:
    int64_t m_pid;
    const WaitNoticeFn& m_notice;
    QElapsedTimer m_quiet;
    bool m_told = false;
};

// Short enough that the notice comes on time, long enough to cost nothing.
constexpr int kWaitSliceMs = 100;

// The next bytes, waited for as long as the connection lasts.
bool WaitForBytes(QLocalSocket& s, CAnswerWait* wait)
{
    while (!s.waitForReadyRead(kWaitSliceMs)) {
        if (s.state() != QLocalSocket::ConnectedState || s.error() != QLocalSocket::SocketTimeoutError) return false;
        if (wait) wait->stillWaiting();
    }
    return true;
}

bool ReadExactly(QLocalSocket& s, char* out, qint64 n, int waitMs, CAnswerWait* wait = nullptr)
{
    qint64 got = 0;
    QElapsedTimer t;
    t.start();
    while (got < n) {
        const qint64 r = s.read(out + got, n - got);
        if (r < 0) return false;
        if (r > 0 && wait) wait->answered();
        got += r;
        if (got == n) break;
        if (waitMs == kWhileConnected) {
            if (!WaitForBytes(s, wait)) return false;
            continue;
        }
        const int left = waitMs - int(t.elapsed());
        if (left <= 0 || !s.waitForReadyRead(left)) return false;
    }
    return true;
}

// Written as long as the receiver lives: a stopped program's socket takes no more bytes until it
// goes on.
bool WriteAll(QLocalSocket& s, const QByteArray& bytes, CAnswerWait& wait)
{
    if (s.write(bytes) != bytes.size()) return false;
    while (s.bytesToWrite() > 0)
        if (!s.waitForBytesWritten(kWaitSliceMs)) {
            if (s.state() != QLocalSocket::ConnectedState || s.error() != QLocalSocket::SocketTimeoutError)
                return false;
            wait.stillWaiting();
        }
    return true;
}

// The lock's holder listens a moment after it has taken the lock: its socket is waited for while
// it lives.
bool ConnectTo(QLocalSocket& s, const QString& path, int64_t holder)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        s.connectToServer(path);
        if (s.waitForConnected(kAnswerWaitMs)) return true;
        s.abort();
        if (t.elapsed() >= kAnswerWaitMs || !ProcessLives(holder)) return false;
        QThread::msleep(10);
    }
}

QByteArray TagBytes(uint32_t tag)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i) b[i] = char((tag >> (8 * i)) & 0xFF);
    return b;
}

bool IsPathToSend(const std::string& p) { return !p.empty() && p.size() <= kMaxPathBytes; }

// The process whose socket this is: the number after the prefix (tests put a suffix after it).
int64_t SocketOwner(const QString& name)
{
    constexpr int64_t kMaxPid = int64_t(1) << 40;
    int64_t pid = 0;
    for (qsizetype i = qsizetype(sizeof kSocketPrefix) - 1; i < name.size() && name[i].isDigit() && pid < kMaxPid; ++i)
        pid = pid * 10 + name[i].digitValue();
    return pid;
}

}  // namespace

uint32_t InstanceTag(eInstanceKind kind)
{
    const char* t = kind == eInstanceKind::viewer ? "KVVw" : kind == eInstanceKind::render ? "KVRe" : "KV40";
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}

void SetInstanceFolder(const std::string& folder) { g_folder = folder; }

std::string InstanceFolder()
{
    if (!g_folder.empty()) return g_folder;
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder, a folder of the user's own in the temporary one.
    if (base.isEmpty()) base = QDir::tempPath() + QStringLiteral("/kestrova-") + QString::number(getuid());
    return (base + QStringLiteral("/kestrova")).toStdString();
}

// ---- the lock ----

TInstanceLock::TInstanceLock() = default;

TInstanceLock::~TInstanceLock() { release(); }

int TInstanceLock::acquire()
{
    m_refusal.clear();
    const std::string folderPath = InstanceFolder();
    const QString folder = QString::fromStdString(folderPath);
    errno = 0;
    if (!QDir().mkpath(folder)) {
        const int cause = errno;
        m_refusal = "cannot make the folder " + folderPath + ": " +
                    (cause != 0 ? std::strerror(cause) : "it cannot be made");
        return -1;
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A lock held is read for its holder: a pipe in the lock's place would hold the start until
    // something wrote into it, a link to a device would be read without end. Only a file the
    // lock itself made is taken for a lock.
    const std::string lockPath = folderPath + "/application.lock";
    struct stat st {};
    if (::lstat(lockPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        m_refusal = "cannot take the lock " + lockPath + ": " +
                    (S_ISDIR(st.st_mode)   ? std::string(std::strerror(EISDIR))
                     : S_ISLNK(st.st_mode) ? std::string("a link, not the lock's own file")
                                           : NotARegularFileText(st.st_mode));
        return -1;
    }
    m_lock = std::make_unique<QLockFile>(QString::fromStdString(lockPath));
    // A lock left by a process that died is taken over; a live holder's never.
    m_lock->setStaleLockTime(0);
    m_holder = 0;
    if (m_lock->tryLock(0)) return 0;
    const QLockFile::LockError e = m_lock->error();
    qint64 pid = 0;
    QString host, app;
    if (e == QLockFile::LockFailedError && m_lock->getLockInfo(&pid, &host, &app)) m_holder = pid;
    m_lock.reset();
    // A lock this user may not read (its holder unknown) or not open to take over (its holder gone)
    // is held by nobody who can be reached, and would stay so at every start.
    if (e == QLockFile::LockFailedError && (m_holder <= 0 || !ProcessLives(m_holder)) &&
        ::access(lockPath.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
        m_refusal = "cannot take the lock " + lockPath + ": " + std::strerror(EACCES);
        return -1;
    }
    if (e != QLockFile::LockFailedError)
        m_refusal = "cannot take the lock " + lockPath + ": " +
                    (e == QLockFile::PermissionError ? std::strerror(EACCES) : "it cannot be written");
    return e == QLockFile::LockFailedError ? 1 : -1;
}

void TInstanceLock::release()
{
    if (m_lock) m_lock->unlock();
    m_lock.reset();
}

// ---- the answering side ----

TInstanceServer::TInstanceServer(eInstanceKind kind, OpenFn open, RaiseFn raise)
    : m_kind(kind), m_open(std::move(open)), m_raise(std::move(raise))
{
}

TInstanceServer::~TInstanceServer()
{
    if (m_server) m_server->close();
}

bool TInstanceServer::listen(const std::string& suffix)
{
    const QString folder = QString::fromStdString(InstanceFolder());
    if (!QDir().mkpath(folder)) return false;
    m_name = InstanceFolder() + "/" + kSocketPrefix + std::to_string(QCoreApplication::applicationPid()) + suffix;
    const QString path = QString::fromStdString(m_name);
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) return false;
    QObject::connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) serve(s);
    });
    return true;
}

void TInstanceServer::setTaker(OpenFn open, RaiseFn raise)
{
    m_open = std::move(open);
    m_raise = std::move(raise);
    holdBack(m_hold);
}

void TInstanceServer::holdBack(bool hold)
{
    m_hold = hold;
    for (const std::shared_ptr<SConnection>& conn : m_connections)
        if (!conn->buffer.isEmpty()) scheduleTaking(conn);
}

void TInstanceServer::serve(QLocalSocket* s)
{
    QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    s->write(TagBytes(InstanceTag(m_kind)));
    s->flush();
    // Opening a path may show a box, whose event loop can end the connection and free the socket
    // (the second start was ended meanwhile) or bring the next record. So the records are taken
    // from the event loop, never inside the socket's own signal (which must not see its socket
    // freed under it), one at a time, and the socket is reached only through a guard.
    auto conn = std::make_shared<SConnection>();
    conn->socket = s;
    m_connections.push_back(conn);
    QObject::connect(s, &QLocalSocket::readyRead, this, [this, conn] {
        if (!conn->socket) return;
        conn->buffer.append(conn->socket->readAll());
        scheduleTaking(conn);
    });
    QObject::connect(s, &QObject::destroyed, this, [this, conn] {
        conn->socket = nullptr;
        forgetIfDone(conn);
    });
}

void TInstanceServer::forgetIfDone(const std::shared_ptr<SConnection>& conn)
{
    // What is left of a start that has gone, while taking goes on, is a record cut short.
    if (!conn->socket && !conn->busy && (conn->buffer.isEmpty() || taking())) std::erase(m_connections, conn);
}

void TInstanceServer::scheduleTaking(const std::shared_ptr<SConnection>& conn)
{
    if (conn->busy || !taking()) return;
    conn->busy = true;
    QTimer::singleShot(0, this, [this, conn] { takeRecords(conn); });
}

void TInstanceServer::takeRecords(const std::shared_ptr<SConnection>& conn)
{
    const QPointer<TInstanceServer> self(this);
    QByteArray& buffer = conn->buffer;
    // What was handed over is opened even when the start that sent it has gone meanwhile; only the
    // answers are left out then.
    const auto answer = [&conn] {
        if (!conn->socket) return;
        conn->socket->write(QByteArray(1, kDone));
        conn->socket->flush();
    };
    const auto drop = [&conn, &buffer] {
        buffer.clear();
        if (conn->socket) conn->socket->abort();
    };
    // Each record is taken only while taking goes on: a quit begun under the open of one leaves
    // the next unanswered.
    while (!buffer.isEmpty() && taking()) {
        const char type = buffer.at(0);
        if (type == kRaiseRecord) {
            buffer.remove(0, 1);
            if (m_raise) m_raise();
            if (!self) return;
            answer();
            continue;
        }
        if (type != kPathRecord) {
            drop();
            break;
        }
        if (buffer.size() < 5) break;
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n |= uint32_t(uint8_t(buffer.at(1 + i))) << (8 * i);
        if (n > kMaxPathBytes) {
            drop();
            break;
        }
        if (buffer.size() < qsizetype(5 + n)) break;
        const std::string path(buffer.constData() + 5, n);
        buffer.remove(0, qsizetype(5 + n));
        const bool opened = m_open && m_open(path);
        if (!self) return;
        if (opened && m_raise) m_raise();
        if (!self) return;
        answer();
    }
    conn->busy = false;
    forgetIfDone(conn);
}

// ---- the handing side ----

SHandOver HandOverToRunningInstance(const std::vector<std::string>& paths, int64_t holder, const WaitNoticeFn& waiting)
{
    SHandOver result;
    const QDir dir(QString::fromStdString(InstanceFolder()));
    QStringList names =
        dir.entryList({QString::fromLatin1(kSocketPrefix) + QStringLiteral("*")}, QDir::System | QDir::Files, QDir::Name);
    // The lock's holder is the running program: asked first, also before its socket is there.
    const QString holders = QString::fromLatin1(kSocketPrefix) + QString::number(holder);
    if (holder > 0) {
        names.removeAll(holders);
        names.prepend(holders);
    }
    for (const QString& n : names) {
        const bool isHolder = holder > 0 && n == holders;
        QLocalSocket s;
        if (!ConnectTo(s, dir.filePath(n), isHolder ? holder : 0)) continue;
        CAnswerWait wait(SocketOwner(n), waiting);
        // The holder answers once its event loop runs again, however long it is busy (a large
        // picture opening, a stopped process): its socket has taken the connection, and the
        // connection ends when it dies.
        char tag[4];
        if (!ReadExactly(s, tag, 4, isHolder ? kWhileConnected : kAnswerWaitMs, &wait) ||
            TagBytes(InstanceTag(eInstanceKind::ordinary)) != QByteArray(tag, 4))
            continue;
        result.answered = true;
        // Every record goes at once: what the program has received it opens in order, also when
        // an open holds a box up for long or this start is ended while it waits.
        QByteArray records;
        std::vector<size_t> sent;  // the place in paths of each record sent
        for (size_t i = 0; i < paths.size(); ++i) {
            const std::string& p = paths[i];
            if (!IsPathToSend(p)) continue;
            records.append(kPathRecord);
            for (int b = 0; b < 4; ++b) records.append(char((uint32_t(p.size()) >> (8 * b)) & 0xFF));
            records.append(p.data(), qsizetype(p.size()));
            sent.push_back(i);
        }
        records.append(kRaiseRecord);
        WriteAll(s, records, wait);
        // Each path is answered once the program has opened it; one that was held back when the
        // program ended (it quit, or died) has no answer.
        size_t answers = 0;
        char done = 0;
        while (answers < sent.size() && ReadExactly(s, &done, 1, kWhileConnected, &wait)) ++answers;
        result.taken = answers < sent.size() ? sent[answers] : paths.size();
        result.raised = answers == sent.size() && ReadExactly(s, &done, 1, kWhileConnected, &wait);
        s.disconnectFromServer();
        return result;
    }
    return result;
}

int StartSingleInstance(TInstanceLock& lock, bool renderOrViewer, std::vector<std::string>& paths,
                        const WaitNoticeFn& waiting)
{
    if (renderOrViewer) return 0;
    // One notice for the whole start, however many rounds it takes.
    bool told = false;
    const WaitNoticeFn once = [&](int64_t pid) {
        if (told || !waiting) return;
        told = true;
        waiting(pid);
    };
    std::erase_if(paths, [](const std::string& p) { return !IsPathToSend(p); });
    const bool hadPaths = !paths.empty();
    for (int round = 0; round < kMaxHandOverRounds; ++round) {
        if (round > 0) QThread::msleep(kRoundPauseMs);
        const int held = lock.acquire();
        if (held == 0) return 0;
        if (held < 0) return -1;
        const SHandOver h = HandOverToRunningInstance(paths, lock.holder(), once);
        // Nobody answered while the holder lives (or is not known): the running program cannot be
        // reached. A holder that died meanwhile left its lock to be taken in the next round.
        if (!h.answered && (lock.holder() <= 0 || ProcessLives(lock.holder()))) return -2;
        paths.erase(paths.begin(), paths.begin() + ptrdiff_t(h.taken));
        if (h.answered && paths.empty() && (hadPaths || h.raised)) return 1;
        // The program ended before it took the rest (it was quitting): a program that quits gives
        // up its lock before its socket, so the next round runs this start as the program, or
        // hands the rest to one started since.
    }
    return -2;
}

}  // namespace platform
