// Bodies of network callees whose modules are not built yet: each behaves
// as in a game with no link, and goes when its module lands.
#include "unbuilt.h"

// Defines the network state and gives answers that let one machine carry on alone: barriers return
// at once, pause calls hand back the local input, and host, join and serial calls report no
// connection. Within these bodies only Packet_ResetState writes the state, which starts zeroed, so
// Packet_gIsHost is 0 until the first reset.
std::atomic<int16_t> Packet_gLinkLost;
std::atomic<int16_t> Packet_gLinkLossReported;
uint8_t Packet_gNetworked;
int16_t Packet_gNodeState[8];
NetPlayerList Packet_gPlayerList;
int16_t Packet_gIsHost;
uint8_t Packet_gCommState;
NetGameEntry Net_gGames[kNetGameSlots];
uint8_t Net_gLinkKind;

void Packet_ResetState(int32_t clearReported) {
    Packet_gIsHost = 1;
    Packet_gPlayerList.count = 1;
    Packet_gLinkLost = 0;
    Packet_gCommState = 0;
    // Packet_LeaveGame passes 0, so a loss already marked as reported stays marked after leaving.
    if (clearReported)
        Packet_gLinkLossReported = 0;
}
void Packet_Sync(int32_t, int32_t) {}
void Packet_LeaveGame() { Packet_ResetState(0); }
void Chat_Draw(int32_t) {}
void DropDeadPlayers() {}
void NetSync_SendFrame(const InputFrame &) {}
void NetSync_SendSetup() {}
void NetSync_WaitScreen() {}
int32_t NetSync_CheckPause(int32_t keys) { return keys; }
int32_t NetSync_PauseAgree(int32_t choice) { return choice; }
void NetSync_Start() {}
void NetSync_Stop() {}
void NetSync_Reset() {}
NetService *Net_NextService(int32_t *) { return nullptr; }
const char *Net_ServiceName(const NetService *) { return ""; }
int32_t Net_ListGames(int32_t) { return 0; }
int32_t Net_HostGame(const char *) { return 0; }
int32_t Net_JoinGame(const uint8_t *) { return 0; }
int32_t Net_EnterAddress(uint8_t *) { return 0; }
int32_t Serial_Connect(const SerialLinkRequest *) { return 0; }
