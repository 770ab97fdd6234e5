// Socket tests talk only to loopback, on ports picked free for each test.
#include "platform/platform.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

uint32_t loopback() { return htonl(INADDR_LOOPBACK); }

// A free UDP or TCP port on loopback right now.
uint16_t freePort(int type) {
    // The port field stays zero, which asks the kernel to choose a free port, and getsockname
    // reads its choice back. The socket is closed before returning so that the caller can bind the
    // same number.
    const int s = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = loopback();
    bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

// A plain UDP socket bound to loopback:port that the test reads raw.
struct RawListener {
    // Owned: the destructor closes it. Don't copy a listener, or the same descriptor would be
    // closed twice.
    int fd;
    explicit RawListener(uint16_t port) {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = loopback();
        // EXPECT and not ASSERT, because the ASSERT macros return from the function and can't be
        // used in a constructor.
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    }
    ~RawListener() { close(fd); }
    // The next datagram within 1 s, or "" when none comes.
    std::string next() {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 1000) != 1)
            return "";
        char buf[2048];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        // A timeout, an error and an empty datagram all come back as "", so a test can't tell them
        // apart.
        return n > 0 ? std::string(buf, n) : std::string();
    }
    // True only when nothing arrives for 100 ms; a poll error gives false. It doesn't read, so a
    // waiting datagram stays queued.
    bool quiet() {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 100) == 0;
    }
};

// Takes ip in network byte order and copies it into the first four node bytes; the last two stay
// zero. The socket number is stored unswapped, and 0x4545 has the same bytes in either order.
IpxAddress ipxTo(uint32_t ip, uint16_t socketNumber) {
    IpxAddress a{};
    a.family = kSockFamilyIpx;
    std::memcpy(a.node, &ip, 4);
    a.socket = socketNumber;
    return a;
}

class Sockets : public ::testing::Test {
protected:
    // Member initialisers run when the fixture is built, before SetUp, so these hold the values
    // that TearDown must put back.
    uint16_t savedPort1 = Config_gPort1, savedPort2 = Config_gPort2;
    uint32_t savedBcast = Config_gBroadcastAddress;
    void SetUp() override {
        Config_gPort1 = freePort(SOCK_DGRAM);
        // The first port was closed again, so the kernel may hand out the same number twice. The
        // two must differ, or a test couldn't tell which port a datagram went to.
        do
            Config_gPort2 = freePort(SOCK_DGRAM);
        while (Config_gPort2 == Config_gPort1);
        Config_gBroadcastAddress = loopback();
    }
    void TearDown() override {
        Config_gPort1 = savedPort1;
        Config_gPort2 = savedPort2;
        Config_gBroadcastAddress = savedBcast;
    }
};

}  // namespace

TEST_F(Sockets, IpxDatagramGoesToBothPortsLedBySocketNumber) {
    // Both listeners must be bound before the send, since a datagram to an unbound port is lost.
    RawListener p1(Config_gPort1), p2(Config_gPort2);
    const Socket s = sockSocket(kSockFamilyIpx, kSockDgram, 1000);
    ASSERT_GT(s, 0);
    const IpxAddress to = ipxTo(loopback(), 0x4545);
    // The result counts the payload only: 5 is returned although 7 bytes go out, two for the
    // socket number and five for the text.
    EXPECT_EQ(sockSendTo(s, "hello", 5, 0, &to, sizeof to), 5);
    EXPECT_EQ(p1.next(), std::string("\x45\x45hello"));
    EXPECT_EQ(p2.next(), std::string("\x45\x45hello"));
    sockClose(s);
}

TEST_F(Sockets, SocketNumberZeroIsSentOnceToTheFirstPort) {
    RawListener p1(Config_gPort1), p2(Config_gPort2);
    const Socket s = sockSocket(kSockFamilyIpx, kSockDgram, 1000);
    const IpxAddress to = ipxTo(loopback(), 0);
    EXPECT_EQ(sockSendTo(s, "ab", 2, 0, &to, sizeof to), 2);
    // The length is given because the leading zero bytes would otherwise end the string at once.
    EXPECT_EQ(p1.next(), std::string("\0\0ab", 4));
    EXPECT_TRUE(p2.quiet());
    sockClose(s);
}

TEST_F(Sockets, BroadcastNodesUseTheConfiguredAddress) {
    // The loopback network's broadcast address: nothing leaves the machine.
    Config_gBroadcastAddress = inet_addr("127.255.255.255");
    const Socket rx = sockSocket(kSockFamilyIpx, kSockDgram, 1000);
    IpxAddress own = ipxTo(0, 0);
    ASSERT_EQ(sockBind(rx, &own, sizeof own), 0);  // zero socket: first port
    const Socket s = sockSocket(kSockFamilyIpx, kSockDgram, 1000);
    const int32_t on = 1;
    // The system refuses to send to a broadcast address from a socket that doesn't have this
    // option.
    ASSERT_EQ(sockSetSockOpt(s, kSockLevelSocket, kSockOptBroadcast, &on, 4), 0);
    // A node of all 0xFF and a node of all zeros must both be replaced by the configured address.
    for (uint8_t fill : {uint8_t{0xFF}, uint8_t{0x00}}) {
        IpxAddress to{};
        to.family = kSockFamilyIpx;
        std::memset(to.node, fill, sizeof to.node);
        EXPECT_EQ(sockSendTo(s, "x", 1, 0, &to, sizeof to), 1) << int(fill);
        SockSet set;
        sockSetClear(&set);
        sockSetAdd(rx, &set);
        SockTimeout oneSecond{1, 0};
        // The ASSERT keeps a lost datagram from hanging the test: sockRecvFrom on this blocking
        // socket would wait for good.
        ASSERT_EQ(sockSelect(&set, nullptr, nullptr, &oneSecond), 1) << int(fill);
        char buf[8] = {};
        IpxAddress from{};
        int32_t fromLen = sizeof from;
        EXPECT_EQ(sockRecvFrom(rx, buf, sizeof buf, 0, &from, &fromLen), 1) << int(fill);
        EXPECT_EQ(buf[0], 'x');
        // The sender's socket number is the one that led the datagram, here 0 because the
        // destination was zero-initialised.
        EXPECT_EQ(from.socket, 0);
    }
    sockClose(s);
    sockClose(rx);
}

TEST_F(Sockets, ReceiveRebuildsTheIpxAddress) {
    const Socket rx = sockSocket(kSockFamilyIpx, kSockDgram, 1000);
    IpxAddress own = ipxTo(0, 0x4545);
    ASSERT_EQ(sockBind(rx, &own, sizeof own), 0);  // non-zero socket: second port
    const Socket tx = sockSocket(kSockFamilyIpx, kSockDgram, 1000);
    const IpxAddress to = ipxTo(loopback(), 0x4545);
    ASSERT_EQ(sockSendTo(tx, "payload", 7, 0, &to, sizeof to), 7);

    char buf[64] = {};
    IpxAddress from;
    // Filled with junk so that a field which sockRecvFrom leaves unwritten fails the checks below.
    std::memset(&from, 0xCC, sizeof from);
    int32_t fromLen = sizeof from;
    SockSet set;
    sockSetClear(&set);
    sockSetAdd(rx, &set);
    SockTimeout oneSecond{1, 0};
    ASSERT_EQ(sockSelect(&set, nullptr, nullptr, &oneSecond), 1);
    EXPECT_TRUE(sockIsSet(rx, &set));
    // Nine bytes arrive and 7 is returned: the two leading bytes go into from.socket and don't
    // reach buf.
    EXPECT_EQ(sockRecvFrom(rx, buf, sizeof buf, 0, &from, &fromLen), 7);
    EXPECT_EQ(std::string(buf, 7), "payload");
    EXPECT_EQ(from.family, kSockFamilyIpx);
    const uint8_t zero4[4] = {};
    EXPECT_EQ(std::memcmp(from.network, zero4, 4), 0);
    uint32_t ip;
    // The IPv4 address sits in the first four node bytes, in network order, the reverse of what
    // ipxTo does. The remaining two node bytes must be zero.
    std::memcpy(&ip, from.node, 4);
    EXPECT_EQ(ip, loopback());
    EXPECT_EQ(from.node[4], 0);
    EXPECT_EQ(from.node[5], 0);
    EXPECT_EQ(from.socket, 0x4545);
    EXPECT_EQ(fromLen, static_cast<int32_t>(sizeof from));
    // Only the second port is bound here: one copy arrives, not two.
    sockSetAdd(rx, &set);
    SockTimeout brief{0, 100000};
    // Zero means that the 100 ms ran out with nothing to read, so the single datagram was the only
    // one.
    EXPECT_EQ(sockSelect(&set, nullptr, nullptr, &brief), 0);
    sockClose(tx);
    sockClose(rx);
}

TEST_F(Sockets, SelectTimeOutsBelowAMillisecondStillWaitAndNegativeOnesDoNot) {
    // Nothing is sent to this socket, so each select below can only end by its timeout.
    const Socket rx = sockSocket(kSockFamilyIpx, kSockDgram, 1000);
    SockSet set{};
    // Neither positive timeout is a whole number of milliseconds. Cut down to milliseconds, 1500
    // us would wait only 1000 and 300 us not at all, and both would miss atLeast.
    struct Case {
        SockTimeout timeout;
        std::chrono::microseconds atLeast;
    } cases[] = {
        {{0, 1500}, std::chrono::microseconds(1500)},
        {{0, 300}, std::chrono::microseconds(300)},
        {{-1, 0}, std::chrono::microseconds(0)},
        {{0, -5}, std::chrono::microseconds(0)},
    };
    for (const Case &c : cases) {
        // The set is emptied and filled again for each case, because a select changes the set it
        // is given.
        set.count = 0;
        sockSetAdd(rx, &set);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(sockSelect(&set, nullptr, nullptr, &c.timeout), 0);
        // For the negative timeouts atLeast is 0, so this check can't fail. What those cases show
        // is that the call returns 0 and doesn't wait forever.
        EXPECT_GE(std::chrono::steady_clock::now() - start, c.atLeast) << c.timeout.microseconds;
    }
    sockClose(rx);
}

TEST_F(Sockets, ShortAndOversizedDatagramsGiveMinusOne) {
    const Socket rx = sockSocket(kSockFamilyIpx, kSockDgram, 1000);
    IpxAddress own = ipxTo(0, 0);
    ASSERT_EQ(sockBind(rx, &own, sizeof own), 0);  // zero socket: first port
    const int raw = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(Config_gPort1);
    to.sin_addr.s_addr = loopback();
    // Sends through a plain system socket, so each test string must carry its own two leading
    // bytes.
    auto sendRaw = [&](const std::string &d) {
        sendto(raw, d.data(), d.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    };
    char buf[8];
    IpxAddress from;
    int32_t fromLen = sizeof from;
    sendRaw(std::string("\x45\x45", 2));
    // Two bytes are a socket number with no payload, which counts as an error and not as an empty
    // message.
    EXPECT_EQ(sockRecvFrom(rx, buf, sizeof buf, 0, &from, &fromLen), -1);
    sendRaw(std::string("\x45\x45") + std::string(20, 'z'));  // longer than buf
    // The 20 payload bytes don't fit the 8 of buf. The result is -1, not a shortened message.
    EXPECT_EQ(sockRecvFrom(rx, buf, sizeof buf, 0, &from, &fromLen), -1);
    // Joined from two strings because f is a hex digit and would be read as part of the \x45
    // escape before it.
    sendRaw(std::string("\x45\x45") + "fits");
    // Getting this datagram also shows that both refused ones were taken off the queue; otherwise
    // one of them would come back here.
    EXPECT_EQ(sockRecvFrom(rx, buf, sizeof buf, 0, &from, &fromLen), 4);
    close(raw);
    sockClose(rx);
}

TEST_F(Sockets, IpxSocketNameIsAllZero) {
    const Socket s = sockSocket(kSockFamilyIpx, kSockDgram, 1000);
    IpxAddress a;
    // Junk beforehand, so that the zeros must have been written by the call.
    std::memset(&a, 0x5A, sizeof a);
    int32_t len = sizeof a;
    EXPECT_EQ(sockGetSockName(s, &a, &len), 0);
    const IpxAddress zero{};
    EXPECT_EQ(std::memcmp(&a, &zero, sizeof a), 0);
    sockClose(s);
}

TEST_F(Sockets, RefusedOptionsAndPassedOptions) {
    const Socket s = sockSocket(kSockFamilyInet, kSockStream, 0);
    ASSERT_GT(s, 0);
    const int32_t one = 1;
    EXPECT_EQ(sockSetSockOpt(s, kSockLevelTcp, kSockOptNoDelay, &one, 4), -1);
    // The same option is refused at the socket level and at the IPX level.
    EXPECT_EQ(sockSetSockOpt(s, kSockLevelSocket, kSockOptIpxRecvBroadcast, &one, 4), -1);
    EXPECT_EQ(sockSetSockOpt(s, kSockLevelIpx, kSockOptIpxRecvBroadcast, &one, 4), -1);
    EXPECT_EQ(sockSetSockOpt(s, kSockLevelSocket, kSockOptKeepAlive, &one, 4), 0);
    int v = 0;
    socklen_t len = sizeof v;
    // The handle goes straight into the system's getsockopt, so this test relies on a Socket being
    // a plain descriptor.
    getsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &v, &len);
    EXPECT_EQ(v, 1);
    // The test doesn't ask for address reuse: it is already on for this stream socket.
    getsockopt(s, SOL_SOCKET, SO_REUSEADDR, &v, &len);
    EXPECT_EQ(v, 1);
    sockClose(s);
}

TEST_F(Sockets, TcpConnectsToTheFirstPortAndSurvivesAPeerThatCloses) {
    // SetUp looked for a free UDP port, which says nothing about TCP. The new port must be in
    // place before the bind and the connect, which both use it.
    Config_gPort1 = freePort(SOCK_STREAM);
    const Socket listener = sockSocket(kSockFamilyInet, kSockStream, 0);
    InetAddress any{};
    any.family = kSockFamilyInet;
    any.port = sockHtons(1);  // names a port: the first configured one is used
    ASSERT_EQ(sockBind(listener, &any, sizeof any), 0);
    ASSERT_EQ(sockListen(listener, 4), 0);

    const Socket client = sockSocket(kSockFamilyInet, kSockStream, 0);
    InetAddress to{};
    to.family = kSockFamilyInet;
    to.port = sockHtons(9);  // overwritten with the first configured port
    to.address = loopback();
    ASSERT_EQ(sockConnect(client, &to, sizeof to), 0);
    int nodelay = 0;
    socklen_t len = sizeof nodelay;
    // The caller may not set this option, as RefusedOptionsAndPassedOptions shows, yet it is on
    // after the connect.
    getsockopt(client, IPPROTO_TCP, 1 /* TCP_NODELAY */, &nodelay, &len);
    EXPECT_EQ(nodelay, 1);

    InetAddress peer{};
    int32_t peerLen = sizeof peer;
    // The kernel finished the handshake while the client connected, so the connection already
    // waits in the queue and accept returns without a second thread.
    const Socket server = sockAccept(listener, &peer, &peerLen);
    ASSERT_GE(server, 0);
    EXPECT_EQ(peer.address, loopback());
    sockClose(server);

    // Writing to a stream the peer closed gives errors, never SIGPIPE.
    uint32_t nonBlocking = 1;
    // Non-blocking, so that a send can't hang the loop below when the buffer is full.
    EXPECT_EQ(sockIoctl(client, kSockIoNonBlocking, &nonBlocking), 0);
    int32_t last = 0;
    // The first sends may still succeed, since the kernel takes the data before the peer's reset
    // comes back. Up to 50 tries with 2 ms between them give it about 100 ms.
    for (int i = 0; i < 50 && last >= 0; ++i) {
        last = sockSend(client, "data", 4, 0);
        usleep(2000);
    }
    EXPECT_EQ(last, -1);
    // The system can report such a send as a broken pipe or as a reset; callers are to see this
    // one code.
    EXPECT_EQ(sockLastError(), kSockErrConnReset);
    char buf[4];
    // Both end of stream (0) and an error (-1) are accepted here.
    EXPECT_LE(sockRecv(client, buf, sizeof buf, 0), 0);
    sockClose(client);
    sockClose(listener);
}

TEST_F(Sockets, ANonBlockingConnectIsInProgress) {
    Config_gPort1 = freePort(SOCK_STREAM);
    const Socket listener = sockSocket(kSockFamilyInet, kSockStream, 0);
    InetAddress any{};
    any.family = kSockFamilyInet;
    any.port = sockHtons(1);
    ASSERT_EQ(sockBind(listener, &any, sizeof any), 0);
    ASSERT_EQ(sockListen(listener, 4), 0);
    const Socket client = sockSocket(kSockFamilyInet, kSockStream, 0);
    uint32_t on = 1;
    ASSERT_EQ(sockIoctl(client, kSockIoNonBlocking, &on), 0);
    InetAddress to{};
    // The port is left at zero, as the connect uses the first configured port anyway.
    to.family = kSockFamilyInet;
    to.address = loopback();
    EXPECT_EQ(sockConnect(client, &to, sizeof to), -1);
    EXPECT_EQ(sockLastError(), kSockErrInProgress);
    // The connection completes: the socket becomes writable.
    SockSet set;
    sockSetClear(&set);
    sockSetAdd(client, &set);
    SockTimeout oneSecond{1, 0};
    // The client goes into the write set, where a finished connect shows up. No accept is needed,
    // since the kernel completes the handshake for a listening socket.
    EXPECT_EQ(sockSelect(nullptr, &set, nullptr, &oneSecond), 1);
    sockClose(client);
    sockClose(listener);
}

TEST_F(Sockets, WouldBlockIsTranslated) {
    const Socket s = sockSocket(kSockFamilyIpx, kSockDgram, 1000);
    IpxAddress own = ipxTo(0, 0);
    ASSERT_EQ(sockBind(s, &own, sizeof own), 0);
    uint32_t on = 1;
    ASSERT_EQ(sockIoctl(s, kSockIoNonBlocking, &on), 0);
    char buf[16];
    // Null sender arguments are allowed when the caller doesn't want the address.
    EXPECT_EQ(sockRecvFrom(s, buf, sizeof buf, 0, nullptr, nullptr), -1);
    EXPECT_EQ(sockLastError(), kSockErrWouldBlock);
    // Starts at 99 so that the zero has to come from the call.
    uint32_t waiting = 99;
    EXPECT_EQ(sockIoctl(s, kSockIoBytesWaiting, &waiting), 0);
    EXPECT_EQ(waiting, 0u);
    sockClose(s);
}

TEST(SocketsLookup, ResolvesDottedAndLocalNames) {
    EXPECT_EQ(sockResolveHost("127.0.0.1"), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(sockResolveHost("localhost"), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(sockResolveHost(""), 0u);
}
