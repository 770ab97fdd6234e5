// What the race and the front end use of network modules that are not built
// yet. Each declaration moves to its module's header when the module lands;
// until then unbuilt.cpp gives it the body of a game with no link.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

struct InputFrame;

// The player list in the form of its packet (96 bytes).
struct NetPlayerList {
    uint8_t kind;
    char names[8][9];
    uint8_t reserved;
    int16_t count;  // players, host included
    int16_t ownNumber;  // the receiver's own player number
    int16_t slotPlayer[8];  // lobby slot to player number, -1 when empty
    uint8_t networked;
    uint8_t reserved2;
};
static_assert(sizeof(NetPlayerList) == 96 && offsetof(NetPlayerList, count) == 74 &&
              offsetof(NetPlayerList, ownNumber) == 76 && offsetof(NetPlayerList, networked) == 94);

// Network state. The link flags are set by the input thread's queue puts as
// well as by the network side, so they are atomics.
extern std::atomic<int16_t> Packet_gLinkLost;
extern std::atomic<int16_t> Packet_gLinkLossReported;
extern uint8_t Packet_gNetworked;  // 1 network game, 0 serial cable or modem
extern int16_t Packet_gNodeState[8];
extern NetPlayerList Packet_gPlayerList;

// 1 on the machine that hosts a linked game.
extern int16_t Packet_gIsHost;
// The link kind: 0 no link, 1 serial cable, 2 modem, 3 network.
extern uint8_t Packet_gCommState;

void Packet_ResetState(int32_t clearReported);
// A barrier of the linked machines; passes at once with no link.
void Packet_Sync(int32_t timeout, int32_t code);
// Closes every connection and the game: the state of no link.
void Packet_LeaveGame();
void DropDeadPlayers();

// The chat lines of a linked game drawn over the pause screen (mode 1).
void Chat_Draw(int32_t mode);

// In-race synchronisation.
void NetSync_SendFrame(const InputFrame &frame);
void NetSync_SendSetup();
void NetSync_WaitScreen();
// 1 to pause now; with no link the keys decide.
int32_t NetSync_CheckPause(int32_t keys);
// The agreed pause-menu result; with no link the local choice.
int32_t NetSync_PauseAgree(int32_t choice);
void NetSync_Start();
void NetSync_Stop();
void NetSync_Reset();

// Network services and games, for the front end's network menus.
struct NetService;
inline constexpr int32_t kNetAddressBytes = 20;
inline constexpr int32_t kNetGameSlots = 20;
// A game found on a service: its name, description and host address.
struct NetGameEntry {
    char name[28];
    int32_t description[4];
    uint8_t address[kNetAddressBytes];
};
static_assert(sizeof(NetGameEntry) == 64);
extern NetGameEntry Net_gGames[kNetGameSlots];
// The link kind the network game menu edits (0 local network, 1 internet).
extern uint8_t Net_gLinkKind;
// The next service of the list (cyclically), null when there is none.
NetService *Net_NextService(int32_t *sessionFlag);
const char *Net_ServiceName(const NetService *service);
// Lists the service's games into Net_gGames; their number.
int32_t Net_ListGames(int32_t timeout);
// 1 on success.
int32_t Net_HostGame(const char *name);
int32_t Net_JoinGame(const uint8_t *address);
// Asks the host's address; 1 when one was given.
int32_t Net_EnterAddress(uint8_t *address);

// The front end's request for a serial or modem link.
struct SerialLinkRequest {
    int32_t port;  // 0 is COM1
    char dialNumber[40];
    int32_t linkOpen;
};
// Nonzero when linked.
int32_t Serial_Connect(const SerialLinkRequest *request);
