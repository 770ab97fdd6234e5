// Sockets for the network transports: IPv4 streams pass through to the
// system; IPX datagrams travel as UDP on the two configured ports with the
// IPX socket number as a 2-byte header and the peer's IPv4 address in the
// IPX node.
#pragma once

#include <cstdint>

using Socket = int32_t;
constexpr Socket kInvalidSocket = -1;
constexpr int32_t kSocketError = -1;

// Address families and socket kinds as the transports name them.
constexpr int32_t kSockFamilyInet = 2;
constexpr int32_t kSockFamilyIpx = 6;
constexpr int32_t kSockStream = 1;
constexpr int32_t kSockDgram = 2;

// Options the emulation refuses at any level: Nagle is already off on every
// socket, and IPX broadcast reception has no meaning over UDP.
constexpr int32_t kSockOptNoDelay = 1;
constexpr int32_t kSockOptIpxRecvBroadcast = 0x400F;

// Levels and options translated to the system's (our own numbering).
constexpr int32_t kSockLevelSocket = 0x10;
constexpr int32_t kSockLevelTcp = 0x11;
constexpr int32_t kSockLevelIpx = 0x12;
constexpr int32_t kSockOptBroadcast = 0x20;
constexpr int32_t kSockOptKeepAlive = 0x21;
constexpr int32_t kSockOptReuseAddr = 0x22;

// ioctl commands: non-blocking mode, bytes waiting.
constexpr int32_t kSockIoNonBlocking = 1;
constexpr int32_t kSockIoBytesWaiting = 2;

// The last error of a socket call on this thread, translated.
enum SockError : int32_t {
    kSockErrNone = 0,
    kSockErrWouldBlock = 1,
    kSockErrInProgress = 2,
    kSockErrConnReset = 3,
    kSockErrNoBuffers = 4,
    kSockErrNotConnected = 5,
    kSockErrOther = 99,
};

#pragma pack(push, 1)
// The 14-byte IPX socket address.
struct IpxAddress {
    uint16_t family;  // 6
    uint8_t network[4];  // network number
    uint8_t node[6];  // peer's IPv4 address (network order), then 0, 0
    uint16_t socket;  // in the byte order the game gives it
};
#pragma pack(pop)
static_assert(sizeof(IpxAddress) == 14, "IpxAddress is 14 bytes on the wire");

// The 16-byte IPv4 socket address: family 2, port and address in network
// order, eight zero bytes.
struct InetAddress {
    uint16_t family;
    uint16_t port;
    uint32_t address;
    uint8_t zero[8];
};
static_assert(sizeof(InetAddress) == 16, "InetAddress is 16 bytes");

struct SockStartupInfo {
    uint16_t version;
    uint16_t maxDatagram;  // largest IPX payload the emulation carries
};

// A set of sockets for sockSelect.
struct SockSet {
    int32_t count;
    Socket sockets[64];
};

struct SockTimeout {
    int32_t seconds;
    int32_t microseconds;
};

int32_t sockStartup(uint16_t version, SockStartupInfo *info);
int32_t sockCleanup();
Socket sockSocket(int32_t family, int32_t type, int32_t protocol);
int32_t sockBind(Socket s, const void *address, int32_t length);
int32_t sockConnect(Socket s, const void *address, int32_t length);
int32_t sockListen(Socket s, int32_t backlog);
Socket sockAccept(Socket s, void *address, int32_t *length);
int32_t sockGetSockName(Socket s, void *address, int32_t *length);
int32_t sockSetSockOpt(Socket s, int32_t level, int32_t option, const void *value, int32_t length);
int32_t sockSendTo(Socket s, const void *data, int32_t length, int32_t flags, const void *address,
                   int32_t addressLength);
int32_t sockRecvFrom(Socket s, void *buffer, int32_t length, int32_t flags, void *address, int32_t *addressLength);
int32_t sockSend(Socket s, const void *data, int32_t length, int32_t flags);
int32_t sockRecv(Socket s, void *buffer, int32_t length, int32_t flags);
int32_t sockSelect(SockSet *read, SockSet *write, SockSet *except, const SockTimeout *timeout);
bool sockIsSet(Socket s, const SockSet *set);
void sockSetClear(SockSet *set);
void sockSetAdd(Socket s, SockSet *set);
int32_t sockIoctl(Socket s, int32_t command, uint32_t *argument);
int32_t sockClose(Socket s);
int32_t sockLastError();
uint16_t sockHtons(uint16_t value);
// IPv4 address of a host name or dotted address, in network order; 0 when
// it cannot be resolved.
uint32_t sockResolveHost(const char *name);
int32_t sockGetHostName(char *name, int32_t length);

// recv/recvfrom flag: look without taking.
constexpr int32_t kSockMsgPeek = 2;
