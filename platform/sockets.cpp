/*
 * Turns the callers' socket calls into POSIX ones on IPv4. Stream data passes straight through,
 * while sockSendTo puts a 2-byte header before the payload and sockRecvFrom strips it and returns
 * it as the address's socket number. sockBind and sockSendTo must agree on which configured port a
 * datagram uses, or peers stop hearing each other. Wrapped system calls report through noteResult
 * and refused arguments through fail; both set the per-thread error that sockLastError returns.
 */
#include "platform/sockets.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "platform/platform.h"

namespace {

constexpr int kIpxHeader = 2;
// A success that goes through noteResult resets this to kSockErrNone, so read it before the next
// socket call on the same thread.
thread_local int32_t t_lastError = kSockErrNone;

int32_t translateErrno(int e) {
    switch (e) {
    case 0: return kSockErrNone;
    case EAGAIN: return kSockErrWouldBlock;
    case EINPROGRESS: return kSockErrInProgress;
    case EALREADY: return kSockErrInProgress;
    case ECONNRESET: return kSockErrConnReset;
    case EPIPE: return kSockErrConnReset;
    case ENOBUFS: return kSockErrNoBuffers;
    case ENOTCONN: return kSockErrNotConnected;
    default: return kSockErrOther;
    }
}

// Records the error of a failed system call and passes its result on.
template <typename T>
T noteResult(T result) {
    t_lastError = result < 0 ? translateErrno(errno) : kSockErrNone;
    return result;
}

int32_t fail(int32_t error) {
    t_lastError = error;
    return kSocketError;
}

int translateFlags(int32_t flags) {
    // Without MSG_NOSIGNAL, sending on a broken stream raises SIGPIPE, which ends the process by
    // default; with it the call fails with EPIPE, reported as kSockErrConnReset.
    int out = MSG_NOSIGNAL;
    if (flags & kSockMsgPeek)
        out |= MSG_PEEK;
    return out;
}

sockaddr_in anyAddress(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    return a;
}

bool nodeIsBroadcast(const IpxAddress &a) {
    bool ones = true, zeros = true;
    for (uint8_t b : a.node) {
        ones = ones && b == 0xFF;
        zeros = zeros && b == 0;
    }
    return ones || zeros;
}

int sendDatagram(Socket s, const std::vector<uint8_t> &buf, uint32_t address, uint16_t port, int flags) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = address;
    return noteResult(
        static_cast<int>(sendto(s, buf.data(), buf.size(), flags, reinterpret_cast<sockaddr *>(&to), sizeof to)));
}

bool translateOption(int32_t level, int32_t option, int *sysLevel, int *sysOption) {
    if (level == kSockLevelSocket) {
        *sysLevel = SOL_SOCKET;
        switch (option) {
        case kSockOptBroadcast: *sysOption = SO_BROADCAST; return true;
        case kSockOptKeepAlive: *sysOption = SO_KEEPALIVE; return true;
        case kSockOptReuseAddr: *sysOption = SO_REUSEADDR; return true;
        default: return false;
        }
    }
    return false;
}

}  // namespace

int32_t sockStartup(uint16_t version, SockStartupInfo *info) {
    if (info) {
        info->version = version;
        // 65507 is the largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8 of
        // UDP header. The emulation's own header leaves 65505.
        info->maxDatagram = 65507 - kIpxHeader;
    }
    return 0;
}

int32_t sockCleanup() { return 0; }

Socket sockSocket(int32_t family, int32_t type, int32_t protocol) {
    Socket s;
    if (family == kSockFamilyIpx) {
        s = noteResult(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    } else {
        const int sysType = type == kSockDgram ? SOCK_DGRAM : SOCK_STREAM;
        const int sysProtocol = type == kSockDgram ? IPPROTO_UDP : (protocol == 0 ? 0 : IPPROTO_TCP);
        s = noteResult(socket(AF_INET, sysType, sysProtocol));
        if (s > 0) {
            const int one = 1;
            setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
    }
    if (s > 0) {
        const int one = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    return s;
}

// The length tells the address forms apart: exactly 14 bytes is IPX, 16 or more is IPv4. Only
// whether the given number is zero matters, not its value: IPX takes Config_gPort2 for nonzero and
// Config_gPort1 for zero, while IPv4 takes Config_gPort1 for nonzero and lets the system choose a
// port for zero. The caller's address is ignored and the socket is bound on every interface.
int32_t sockBind(Socket s, const void *address, int32_t length) {
    uint16_t port = 0;
    if (length == static_cast<int32_t>(sizeof(IpxAddress))) {
        IpxAddress ipx;
        std::memcpy(&ipx, address, sizeof ipx);
        port = ipx.socket != 0 ? Config_gPort2 : Config_gPort1;
    } else if (length >= static_cast<int32_t>(sizeof(InetAddress))) {
        InetAddress in;
        std::memcpy(&in, address, sizeof in);
        port = in.port != 0 ? Config_gPort1 : 0;
    } else {
        return fail(kSockErrOther);
    }
    sockaddr_in a = anyAddress(port);
    return noteResult(bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a));
}

int32_t sockConnect(Socket s, const void *address, int32_t length) {
    if (length < static_cast<int32_t>(sizeof(InetAddress)))
        return fail(kSockErrOther);
    InetAddress in;
    std::memcpy(&in, address, sizeof in);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port in the caller's address is not used; connections go to Config_gPort1, where
    // sockBind puts a stream that names a nonzero port.
    a.sin_port = htons(Config_gPort1);
    a.sin_addr.s_addr = in.address;
    return noteResult(connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a));
}

int32_t sockListen(Socket s, int32_t backlog) { return noteResult(listen(s, backlog)); }

namespace {
// Writes a POSIX address out in the caller's form, with its length.
void putInetAddress(const sockaddr_in &from, void *address, int32_t *length) {
    InetAddress out{};
    out.family = kSockFamilyInet;
    out.port = from.sin_port;
    out.address = from.sin_addr.s_addr;
    std::memcpy(address, &out, sizeof out);
    *length = sizeof out;
}
}  // namespace

Socket sockAccept(Socket s, void *address, int32_t *length) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const Socket c = noteResult(accept(s, reinterpret_cast<sockaddr *>(&from), &len));
    if (c >= 0 && address && length && *length >= static_cast<int32_t>(sizeof(InetAddress)))
        putInetAddress(from, address, length);
    return c;
}

int32_t sockGetSockName(Socket s, void *address, int32_t *length) {
    if (!length || !address)
        return fail(kSockErrOther);
    // An IPX caller gets a zeroed address and success without the system being asked about the
    // socket.
    if (*length == static_cast<int32_t>(sizeof(IpxAddress))) {
        std::memset(address, 0, sizeof(IpxAddress));
        t_lastError = kSockErrNone;
        return 0;
    }
    if (*length < static_cast<int32_t>(sizeof(InetAddress)))
        return fail(kSockErrOther);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    const int r = noteResult(getsockname(s, reinterpret_cast<sockaddr *>(&a), &len));
    if (r == 0)
        putInetAddress(a, address, length);
    return r;
}

int32_t sockSetSockOpt(Socket s, int32_t level, int32_t option, const void *value, int32_t length) {
    if (option == kSockOptNoDelay || option == kSockOptIpxRecvBroadcast)
        return fail(kSockErrOther);
    int sysLevel, sysOption;
    if (!translateOption(level, option, &sysLevel, &sysOption) || !value || length < 1)
        return fail(kSockErrOther);
    // The callers pass a 32-bit boolean or a single byte.
    int on = 0;
    // The value is copied out because it may not be aligned. With 1 to 3 bytes only the first is
    // looked at.
    if (length >= 4) {
        int32_t v;
        std::memcpy(&v, value, 4);
        on = v != 0;
    } else {
        on = *static_cast<const uint8_t *>(value) != 0;
    }
    return noteResult(setsockopt(s, sysLevel, sysOption, &on, sizeof on));
}

int32_t sockSendTo(Socket s, const void *data, int32_t length, int32_t flags, const void *address,
                   int32_t addressLength) {
    if (length < 0 || (length > 0 && !data) || !address || addressLength < static_cast<int32_t>(sizeof(IpxAddress)))
        return fail(kSockErrOther);
    IpxAddress to;
    std::memcpy(&to, address, sizeof to);
    // Header and payload must leave in one datagram, so they are joined here: 100 bytes of data
    // become a 102-byte send, and the caller is told 100.
    std::vector<uint8_t> buf(static_cast<size_t>(length) + kIpxHeader);
    std::memcpy(buf.data(), &to.socket, kIpxHeader);
    if (length > 0)
        std::memcpy(buf.data() + kIpxHeader, data, length);
    uint32_t ip;
    if (nodeIsBroadcast(to))
        ip = Config_gBroadcastAddress;
    else
        std::memcpy(&ip, to.node, 4);
    const int sysFlags = translateFlags(flags);
    // Socket number 0 goes to Config_gPort1 alone; another number sends the same bytes to
    // Config_gPort2 as well, where sockBind puts sockets with a nonzero number. The second send
    // happens only if the first was complete, and its result then replaces the first.
    int sent = sendDatagram(s, buf, ip, Config_gPort1, sysFlags);
    if (sent == static_cast<int>(buf.size()) && to.socket != 0)
        sent = sendDatagram(s, buf, ip, Config_gPort2, sysFlags);
    return sent >= kIpxHeader ? sent - kIpxHeader : sent;
}

int32_t sockRecvFrom(Socket s, void *buffer, int32_t length, int32_t flags, void *address, int32_t *addressLength) {
    if (length < 0 || (length > 0 && !buffer))
        return fail(kSockErrOther);
    std::vector<uint8_t> buf(static_cast<size_t>(length) + kIpxHeader);
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    // MSG_TRUNC reports the datagram's real length, so one too long for the
    // caller is refused rather than silently cut.
    const int got = noteResult(static_cast<int>(recvfrom(s, buf.data(), buf.size(), translateFlags(flags) | MSG_TRUNC,
                                                         reinterpret_cast<sockaddr *>(&from), &fromLen)));
    // Two bytes or fewer leave no payload, so an empty datagram counts as an error, not as a
    // result of 0.
    if (got <= kIpxHeader)
        return got < 0 ? got : fail(kSockErrOther);
    // For a 100-byte request buf holds 102 bytes; a 150-byte datagram makes got 150 and is
    // refused. Unless kSockMsgPeek was given, it has already left the queue and cannot be read
    // again.
    if (got > static_cast<int>(buf.size()))
        return fail(kSockErrOther);
    // A null addressLength is taken to mean there is room for 14 bytes. Too small a length drops
    // the address but still delivers the data.
    if (address && (!addressLength || *addressLength >= static_cast<int32_t>(sizeof(IpxAddress)))) {
        IpxAddress out{};
        out.family = kSockFamilyIpx;
        std::memcpy(out.node, &from.sin_addr.s_addr, 4);
        // The header holds the destination socket number the sender addressed, not a number of the
        // sender's own.
        std::memcpy(&out.socket, buf.data(), kIpxHeader);
        std::memcpy(address, &out, sizeof out);
    }
    std::memcpy(buffer, buf.data() + kIpxHeader, got - kIpxHeader);
    return got - kIpxHeader;
}

int32_t sockSend(Socket s, const void *data, int32_t length, int32_t flags) {
    return noteResult(static_cast<int32_t>(send(s, data, length, translateFlags(flags))));
}

int32_t sockRecv(Socket s, void *buffer, int32_t length, int32_t flags) {
    return noteResult(static_cast<int32_t>(recv(s, buffer, length, translateFlags(flags))));
}

void sockSetClear(SockSet *set) { set->count = 0; }

// A duplicate, or a socket beyond the 64th, is dropped without notice.
void sockSetAdd(Socket s, SockSet *set) {
    if (set->count < static_cast<int32_t>(sizeof set->sockets / sizeof set->sockets[0]) && !sockIsSet(s, set))
        set->sockets[set->count++] = s;
}

bool sockIsSet(Socket s, const SockSet *set) {
    for (int32_t i = 0; set && i < set->count; ++i)
        if (set->sockets[i] == s)
            return true;
    return false;
}

namespace {
// A time-out in whole milliseconds for poll, rounded up so that a wait of
// less than a millisecond still waits; a negative one waits not at all
// (poll would wait for ever), and none at all waits until a socket is ready.
int pollMilliseconds(const SockTimeout *timeout) {
    if (!timeout)
        return -1;
    const int64_t us = int64_t(timeout->seconds) * 1000000 + timeout->microseconds;
    if (us <= 0)
        return 0;
    // 1 microsecond gives (1 + 999) / 1000 = 1 ms, and 1500 give 2 ms. The sum is 64-bit because
    // 2148 seconds in microseconds already overflow 32 bits.
    return int(std::min<int64_t>((us + 999) / 1000, INT32_MAX));
}
}  // namespace

int32_t sockSelect(SockSet *read, SockSet *write, SockSet *except, const SockTimeout *timeout) {
    // poll has no limit on descriptor numbers, unlike select's fixed sets.
    std::vector<pollfd> fds;
    // A socket gets one entry for each set it is in, in the order read, write, except. The keep
    // calls below must follow the same order, since at walks fds once from start to end.
    auto add = [&](SockSet *set, short events) {
        for (int32_t i = 0; set && i < set->count; ++i) {
            pollfd p{set->sockets[i], events, 0};
            fds.push_back(p);
        }
    };
    add(read, POLLIN);
    add(write, POLLOUT);
    add(except, POLLPRI);
    const int r = noteResult(poll(fds.data(), fds.size(), pollMilliseconds(timeout)));
    if (r < 0)
        return r;
    int32_t ready = 0;
    size_t at = 0;
    auto keep = [&](SockSet *set, short events) {
        if (!set)
            return;
        int32_t n = 0;
        // Ready sockets move to the front in place; n never passes i, so no unread one is
        // overwritten. From {5, 7} with only 7 ready, the set becomes {7} with count 1. An error
        // or hang-up counts as ready in whichever set the socket is in.
        for (int32_t i = 0; i < set->count; ++i, ++at)
            if (fds[at].revents & (events | POLLERR | POLLHUP))
                set->sockets[n++] = set->sockets[i];
        set->count = n;
        ready += n;
    };
    keep(read, POLLIN);
    keep(write, POLLOUT);
    keep(except, POLLPRI);
    return ready;
}

int32_t sockIoctl(Socket s, int32_t command, uint32_t *argument) {
    if (!argument)
        return fail(kSockErrOther);
    if (command == kSockIoNonBlocking) {
        // F_SETFL replaces the whole set of status flags, so the current ones are read first and
        // only O_NONBLOCK is changed.
        const int fl = fcntl(s, F_GETFL);
        if (fl < 0)
            return noteResult(fl);
        return noteResult(fcntl(s, F_SETFL, *argument ? fl | O_NONBLOCK : fl & ~O_NONBLOCK));
    }
    if (command == kSockIoBytesWaiting) {
        int n = 0;
        const int r = noteResult(ioctl(s, FIONREAD, &n));
        if (r == 0)
            *argument = static_cast<uint32_t>(n);
        return r;
    }
    return fail(kSockErrOther);
}

int32_t sockClose(Socket s) { return noteResult(close(s)); }

int32_t sockLastError() { return t_lastError; }

uint16_t sockHtons(uint16_t value) { return htons(value); }

uint32_t sockResolveHost(const char *name) {
    if (!name || !*name)
        return 0;
    // A dotted address is converted directly, without a name lookup. Neither path touches the last
    // error, so 0 is the only sign of failure.
    in_addr a{};
    if (inet_pton(AF_INET, name, &a) == 1)
        return a.s_addr;
    addrinfo hints{};
    // Limiting the lookup to IPv4 is what makes the sockaddr_in cast below valid.
    hints.ai_family = AF_INET;
    addrinfo *res = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &res) != 0 || !res)
        return 0;
    const uint32_t ip = reinterpret_cast<sockaddr_in *>(res->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(res);
    return ip;
}

int32_t sockGetHostName(char *name, int32_t length) {
    if (!name || length <= 0)
        return fail(kSockErrOther);
    const int r = noteResult(gethostname(name, static_cast<size_t>(length)));
    // A name that does not fit may come back without its terminator, so the last byte is forced to
    // zero.
    name[length - 1] = '\0';
    return r;
}
