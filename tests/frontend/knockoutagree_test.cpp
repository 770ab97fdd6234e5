// The linked knockout's agreement between the machines: the status codes
// and replies the network thread would store are set by a polled task that
// stands in for the other machines, so the waits see them arrive.
#include <algorithm>
#include <vector>

#include "core/core.h"
#include "frontend/frontend.h"
#include "net/net.h"
#include "tests/frontend/frontfixture.h"

namespace {

// What the other machines have said by the time the task has run `after`
// times; the task gives up (the link is lost) after kPeerLimit runs.
struct Peer {
    int32_t after = 0;
    int16_t statusCode = 0;  // to a client, from the host
    int16_t reply1 = 0, reply2 = 0;  // to the host, from players 1 and 2
    int16_t nodeState2 = 0;
    bool linkLost = false;
};
constexpr int32_t kPeerLimit = 1000;

Peer gPeer;
int32_t gPolls;

void deliver(const Peer &p) {
    Packet_gStatusCode = p.statusCode;
    Packet_gNodeReply[1] = p.reply1;
    Packet_gNodeReply[2] = p.reply2;
    Packet_gNodeState[2] = p.nodeState2;
    if (p.linkLost)
        Packet_gLinkLost = 1;
}

int32_t peerTask(int32_t, int32_t) {
    ++gPolls;
    ++Timer_gPollTicks;
    if (gPolls == gPeer.after)
        deliver(gPeer);
    if (gPolls >= kPeerLimit)
        Packet_gLinkLost = 1;
    return 0;
}

class KnockoutAgree : public FrontEnd {
protected:
    void TearDown() override {
        removetask(peerTask);
        Stattool_gKnockout = nullptr;
        deliver(Peer{});
        Packet_ResetState(1);
        GameSetup_gData.localPlayer = 0;
        FrontEnd::TearDown();
    }
};

TEST_F(KnockoutAgree, TheMachinesAgreeThroughTheirStatusCodes) {
    openScreen();
    enum Link { Cable = 2, Network = 4 };
    struct Case {
        const char *what;
        Link link;
        int32_t local, humans;
        std::vector<int16_t> in;  // knockout flags by player
        int32_t action;
        Peer peer;
        int32_t expected;
        bool waits;  // the answer came only after the wait
    };
    const Case cases[] = {
        {"every human out goes on at once", Network, 1, 3, {0, 0, 0}, 4, {}, 4, false},
        {"a client ready gets the host's go-on", Network, 1, 3, {1, 1, 1}, 4, {5, 1}, 4, true},
        {"a client ready hears the host quit", Network, 1, 3, {1, 1, 1}, 4, {5, 22}, 3, true},
        {"a client ready loses the link", Network, 1, 3, {1, 1, 1}, 4, {5, 0, 0, 0, 0, true}, 3, true},
        {"the cable host ready gets player 1's ready", Cable, 0, 2, {1, 1}, 4, {5, 0, 2}, 4, true},
        {"the cable host ready hears player 1 quit", Cable, 0, 2, {1, 1}, 4, {5, 0, 22}, 3, true},
        {"the cable host sees player 1 quit", Cable, 0, 2, {1, 1}, 1, {1, 0, 22}, 3, false},
        {"the cable host still in waits for its own key", Cable, 0, 2, {1, 1}, 1, {1, 0, 2}, 0, false},
        {"the cable host out follows player 1", Cable, 0, 2, {0, 1}, 1, {1, 0, 2}, 4, false},
        {"the network host drops a game with a player gone", Network, 0, 3, {1, 1, 1}, 1, {1, 0, 0, 0, 2}, 3, false},
        {"the network host out follows any player", Network, 0, 3, {0, 1, 1}, 1, {1, 0, 0, 2}, 4, false},
        {"the network host still in stays", Network, 0, 3, {1, 1, 1}, 1, {1, 0, 0, 2}, 0, false},
        {"the network host ready goes on", Network, 0, 3, {1, 1, 1}, 4, {}, 4, false},
        {"a client still in stays on the host's go-on", Network, 1, 3, {1, 1, 1}, 1, {1, 1}, 0, false},
        {"a client out follows the host's go-on", Network, 1, 3, {1, 0, 1}, 1, {1, 1}, 4, false},
        {"a client out answers a ready", Network, 1, 3, {1, 0, 1}, 1, {1, 2}, 4, false},
        {"a client hears the host quit", Network, 1, 3, {1, 1, 1}, 1, {1, 22}, 3, false},
        {"a client's poll goes on with a ready", Network, 1, 3, {1, 1, 1}, 2, {1, 2}, 4, false},
        {"a client's poll stays with nothing", Network, 1, 3, {1, 1, 1}, 2, {}, 0, false},
        {"the host's poll stays", Network, 0, 3, {1, 1, 1}, 2, {1, 0, 2}, 0, false},
        {"the cable client leaving tells the host", Cable, 1, 2, {1, 1}, 3, {}, 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Front_gSettings.gameMode = uint8_t(c.link);
        GameSetup_gData.localPlayer = c.local;
        GameSetup_gData.playerCount = c.humans;
        std::vector<int16_t> flags(kKnockoutRacers, 1);
        std::copy(c.in.begin(), c.in.end(), flags.begin());
        Stattool_gKnockout = flags.data();
        deliver(Peer{});
        Packet_ResetState(1);
        Packet_gCommState = c.link == Network ? 3 : 1;
        // What is already said arrives before the call; the rest while it waits.
        gPeer = c.peer;
        gPolls = 0;
        if (c.peer.after <= 1 && (c.peer.statusCode || c.peer.reply1 || c.peer.reply2 || c.peer.nodeState2))
            deliver(c.peer);
        addtask(peerTask, 0, 0);
        ++Timer_gPollTicks;
        EXPECT_EQ(Statdisp_KnockoutAgree(c.action), c.expected);
        removetask(peerTask);
        if (c.waits) {
            EXPECT_GE(gPolls, c.peer.after);
        }
        EXPECT_LT(gPolls, kPeerLimit);
        EXPECT_EQ(Packet_gLinkLost.load(), c.peer.linkLost ? 1 : 0);
    }
}

TEST_F(KnockoutAgree, ANetworkClientLeavingDropsItsLinkOnce) {
    Front_gSettings.gameMode = 4;
    GameSetup_gData.localPlayer = 2;
    GameSetup_gData.playerCount = 3;
    Packet_ResetState(1);
    Packet_gCommState = 3;
    EXPECT_EQ(Statdisp_KnockoutAgree(3), 3);
    EXPECT_EQ(Packet_gLinkLost.load(), 1);
    EXPECT_EQ(Packet_gLinkLossReported.load(), 1);
    // Already lost and reported by the player: left as it is.
    Packet_gLinkLossReported = 0;
    EXPECT_EQ(Statdisp_KnockoutAgree(3), 3);
    EXPECT_EQ(Packet_gLinkLossReported.load(), 0);
}

}  // namespace
