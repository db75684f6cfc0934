#include "platform/instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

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
// How long a start waits for an answer at each step; opening a file may take a while.
constexpr int kAnswerWaitMs = 2000;

constexpr char kSocketPrefix[] = "instance-";

bool ReadExactly(QLocalSocket& s, char* out, qint64 n, int waitMs)
{
    qint64 got = 0;
    QElapsedTimer t;
    t.start();
    while (got < n) {
        const qint64 r = s.read(out + got, n - got);
        if (r < 0) return false;
        got += r;
        if (got == n) break;
        const int left = waitMs - int(t.elapsed());
        if (left <= 0 || !s.waitForReadyRead(left)) return false;
    }
    return true;
}

bool WriteAll(QLocalSocket& s, const QByteArray& bytes)
{
    if (s.write(bytes) != bytes.size()) return false;
    return s.waitForBytesWritten(kAnswerWaitMs) || s.bytesToWrite() == 0;
}

QByteArray TagBytes(uint32_t tag)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i) b[i] = char((tag >> (8 * i)) & 0xFF);
    return b;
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
    const QString folder = QString::fromStdString(InstanceFolder());
    if (!QDir().mkpath(folder)) return -1;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_lock = std::make_unique<QLockFile>(folder + QStringLiteral("/application.lock"));
    // A lock left by a process that died is taken over; a live holder's never.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) return 0;
    const QLockFile::LockError e = m_lock->error();
    m_lock.reset();
    return e == QLockFile::LockFailedError ? 1 : -1;
}

void TInstanceLock::release()
{
    if (m_lock) m_lock->unlock();
    m_lock.reset();
}

// ---- the answering side ----

TInstanceServer::TInstanceServer(eInstanceKind kind, std::function<bool(const std::string&)> open,
                                 std::function<void()> raise)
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
    QObject::connect(s, &QLocalSocket::readyRead, this, [this, conn] {
        if (!conn->socket) return;
        conn->buffer.append(conn->socket->readAll());
        if (conn->busy) return;
        conn->busy = true;
        QTimer::singleShot(0, this, [this, conn] { takeRecords(conn); });
    });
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
    while (!buffer.isEmpty()) {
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
}

// ---- the handing side ----

bool HandOverToRunningInstance(const std::vector<std::string>& paths, int openWaitMs)
{
    const QDir dir(QString::fromStdString(InstanceFolder()));
    const QStringList names =
        dir.entryList({QString::fromLatin1(kSocketPrefix) + QStringLiteral("*")}, QDir::System | QDir::Files, QDir::Name);
    for (const QString& n : names) {
        QLocalSocket s;
        s.connectToServer(dir.filePath(n));
        if (!s.waitForConnected(kAnswerWaitMs)) continue;
        char tag[4];
        if (!ReadExactly(s, tag, 4, kAnswerWaitMs) || TagBytes(InstanceTag(eInstanceKind::ordinary)) != QByteArray(tag, 4))
            continue;
        // The running program that answered has taken the files: whatever becomes of the answers
        // below, this start never goes on as a second program beside it on the same files.
        bool answered = true;
        for (const std::string& p : paths) {
            if (p.empty()) continue;
            if (p.size() > kMaxPathBytes) continue;
            QByteArray rec(1, kPathRecord);
            for (int i = 0; i < 4; ++i) rec.append(char((uint32_t(p.size()) >> (8 * i)) & 0xFF));
            rec.append(p.data(), qsizetype(p.size()));
            char done = 0;
            // Each path waits until the receiver has opened it, as the files open in order.
            if (!WriteAll(s, rec) || !ReadExactly(s, &done, 1, openWaitMs)) {
                answered = false;
                break;
            }
        }
        char done = 0;
        if (answered && WriteAll(s, QByteArray(1, kRaiseRecord))) ReadExactly(s, &done, 1, kAnswerWaitMs);
        s.disconnectFromServer();
        return true;
    }
    return false;
}

int StartSingleInstance(TInstanceLock& lock, bool renderOrViewer, const std::vector<std::string>& paths)
{
    if (renderOrViewer) return 0;
    const int held = lock.acquire();
    if (held == 0) return 0;
    if (held < 0) return -1;
    return HandOverToRunningInstance(paths) ? 1 : -2;
}

}  // namespace platform
