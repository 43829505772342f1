// Transport commands, loops, beat jumps, the command ring and the track hand-over, driven block
// by block. Output and track rate are 44.1 kHz and the grid is 120 bpm from 0 s unless a case
// says otherwise, so one beat is 22050 frames and half a second.
#include "engine/DeckEngineTestRig.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

namespace zuv::test
{
namespace
{
constexpr double kRate = 44100.0;
constexpr double kBeatSec = 0.5;
// Sixty seconds of track, or 120 beats on the default grid; the end-of-track cases count on this
// length.
constexpr int kTrackFrames = 60 * 44100;
// These two give names to the bare bool that a Seek carries, so a case shows whether the target is
// taken literally or shifted to keep the beat phase.
constexpr bool kExact = DeckEngine::kExactSeek;
constexpr bool kKeepPhase = DeckEngine::kPhaseKeepingSeek;

double beatsToSec (double beats)
{
    return beats * kBeatSec;
}

class DeckCommands : public ::testing::Test
{
protected:
    // The grid goes in before the load, and load() runs an empty block, so each test begins with
    // the track already taken and the deck at 0 s.
    void SetUp() override
    {
        rig.engine.setGrid (120.0, 0.0);
        rig.load (makeConstant (kTrackFrames, kRate, 0.25f));
    }

    /** Puts the stopped deck at a position, exactly. */
    void placeAt (double seconds)
    {
        // The seek has to be exact, because a phase-keeping one may land beside the requested
        // spot. The empty block then applies it without advancing time, so tests can compare
        // positions down to 1e-9.
        rig.engine.post (Cmd::Seek, seconds, kExact);
        rig.block (0);
    }

    // Converts with the fixed half-second beat and does not ask the engine for its grid, so the
    // result is a grid position only while the grid is 120 bpm from 0 s.
    double positionBeats() const { return rig.engine.positionSec.load() / kBeatSec; }

    DeckRig rig { kRate };
};

//==============================================================================
struct CommandCase
{
    const char* name;
    bool quantize;
    bool playing;
    double startBeats;
    Cmd cmd;
    // Seconds for Seek and SetCue, beats for BeatJump; the expected results of the other rows do
    // not depend on it.
    double value;
    bool flag;
    double expectBeats;    // position afterwards
    double expectCueBeats; // NaN: not checked
    bool expectPlaying;
};

// NaN does not compare equal even to itself, so the test has to ask std::isnan before it checks
// the cue.
const double kNoCheck = std::numeric_limits<double>::quiet_NaN();
const double kEndBeats = kTrackFrames / kRate / kBeatSec;

// From beat 2.1 a phase-keeping seek to 5.3 lands on 5.1, the nearest spot with phase 0.1. The
// unquantised seek to -1.2 s aims at beat -2.4: a playing deck is moved up three whole beats to
// 0.6, a stopped one goes to 0. A jump of -8 from 3.3 gives -4.7 and is moved up five beats to
// 0.3. At the far end no phase is kept: 119 + 4 becomes 120.
const CommandCase kCommandCases[] = {
    { "CueDownStoppedSnapsToNearestBeat", true, false, 3.6, Cmd::CueDown, 0, false, 4.0, 4.0, true },
    { "CueDownStoppedUnsnapped", false, false, 3.6, Cmd::CueDown, 0, false, 3.6, 3.6, true },
    { "SeekKeepsBeatPhase", true, true, 2.1, Cmd::Seek, beatsToSec (5.3), kKeepPhase, 5.1, kNoCheck, true },
    { "SeekExactIgnoresPhase", true, true, 2.1, Cmd::Seek, beatsToSec (5.3), kExact, 5.3, kNoCheck, true },
    { "SeekUnquantised", false, true, 2.1, Cmd::Seek, beatsToSec (5.3), kKeepPhase, 5.3, kNoCheck, true },
    { "SeekStoppedKeepsNoPhase", true, false, 2.1, Cmd::Seek, beatsToSec (5.3), kKeepPhase, 5.3, kNoCheck, false },
    { "SeekBeforeStartPlayingMovesByWholeBeats", false, true, 2.0, Cmd::Seek, -1.2, kKeepPhase, 0.6, kNoCheck, true },
    { "SeekBeforeStartStoppedGoesToZero", false, false, 2.0, Cmd::Seek, -1.2, kKeepPhase, 0.0, kNoCheck, false },
    { "SeekPastEndClamps", false, false, 2.0, Cmd::Seek, 1000.0, kKeepPhase, kEndBeats, kNoCheck, false },
    { "SetCueLeavesPosition", true, true, 2.0, Cmd::SetCue, 3.0, false, 2.0, 6.0, true },
    { "SetCueClampsToTrack", true, false, 2.0, Cmd::SetCue, -3.0, false, 2.0, 0.0, false },
    { "BeatJumpForward", true, true, 3.3, Cmd::BeatJump, 4.0, false, 7.3, kNoCheck, true },
    { "BeatJumpAcrossStartKeepsPhase", true, true, 3.3, Cmd::BeatJump, -8.0, false, 0.3, kNoCheck, true },
    { "BeatJumpOntoStart", true, false, 3.0, Cmd::BeatJump, -8.0, false, 0.0, kNoCheck, false },
    { "BeatJumpPastEndClamps", true, true, kEndBeats - 1.0, Cmd::BeatJump, 4.0, false, kEndBeats, kNoCheck, true },
    { "PlayPauseStarts", true, false, 1.0, Cmd::PlayPause, 0, false, 1.0, kNoCheck, true },
    { "PlayPauseStops", true, true, 1.0, Cmd::PlayPause, 0, false, 1.0, kNoCheck, false },
    { "PauseStops", true, true, 1.0, Cmd::Pause, 0, false, 1.0, kNoCheck, false },
    { "PlayOnPlayingDeckStaysPlaying", true, true, 1.0, Cmd::Play, 0, false, 1.0, kNoCheck, true },
    { "UnknownCodeDoesNothing", true, true, 1.0, (Cmd) 15, 4.0, false, 1.0, kNoCheck, true },
};

class DeckCommandTable : public DeckCommands, public ::testing::WithParamInterface<CommandCase>
{
};

TEST_P (DeckCommandTable, MovesTransportAsSpecified)
{
    const auto& c = GetParam();
    rig.control.quantize = c.quantize;
    placeAt (beatsToSec (c.startBeats));
    // Play and the command under test are read in the same empty block, so the deck is playing but
    // still exactly at startBeats when the command runs.
    if (c.playing)
        rig.engine.post (Cmd::Play);
    rig.engine.post (c.cmd, c.value, c.flag);
    rig.block (0);

    EXPECT_NEAR (positionBeats(), c.expectBeats, 1e-6);
    if (! std::isnan (c.expectCueBeats))
        EXPECT_NEAR (rig.engine.cueSec.load() / kBeatSec, c.expectCueBeats, 1e-6);
    EXPECT_EQ (rig.engine.isPlaying.load(), c.expectPlaying);
}

// GoogleTest builds each test's full name from this string, so a new row needs a name that is
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P (Commands, DeckCommandTable, ::testing::ValuesIn (kCommandCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// On a stopped deck CueDown sets the cue and plays from it. CueUp stops and goes back to that
// snapped cue at beat 4, not to 3.6 where the deck stood before.
TEST_F (DeckCommands, CueHoldPlaysUntilReleaseThenReturns)
{
    placeAt (beatsToSec (3.6));
    rig.engine.post (Cmd::CueDown);
    // 4410 frames are 0.1 s or 0.2 beats, so the deck gets from beat 4 to about 4.2.
    rig.block (4410);
    EXPECT_TRUE (rig.engine.isPlaying.load());
    EXPECT_GT (positionBeats(), 4.1);

    rig.engine.post (Cmd::CueUp);
    rig.block (0);
    EXPECT_FALSE (rig.engine.isPlaying.load());
    EXPECT_NEAR (positionBeats(), 4.0, 1e-9);
}

TEST_F (DeckCommands, PlayWhileCueHeldKeepsPlayingAfterRelease)
{
    // Either start command turns the held cue into normal playback, so the CueUp that follows no
    // longer stops the deck. All three are read in one block, in the order posted.
    for (auto second : { Cmd::Play, Cmd::PlayPause })
    {
        placeAt (1.0);
        rig.engine.post (Cmd::CueDown);
        rig.engine.post (second);
        rig.engine.post (Cmd::CueUp);
        rig.block (512);
        EXPECT_TRUE (rig.engine.isPlaying.load());
        // The next pass needs a stopped deck: on a playing one CueDown would return to the old cue
        // instead of setting a new one.
        rig.engine.post (Cmd::Pause);
        rig.block (0);
    }
}

// While the deck plays, CueDown leaves the stored cue alone, stops and jumps to it, here from just
// past 5 s back to 2 s. No frame is rendered afterwards, so the position equals the cue exactly.
TEST_F (DeckCommands, CueDownWhilePlayingStopsAtCue)
{
    rig.engine.post (Cmd::SetCue, 2.0);
    placeAt (5.0);
    rig.engine.post (Cmd::Play);
    rig.block (512);
    rig.engine.post (Cmd::CueDown);
    rig.block (0);
    EXPECT_FALSE (rig.engine.isPlaying.load());
    EXPECT_DOUBLE_EQ (rig.engine.positionSec.load(), 2.0);
}

TEST_F (DeckCommands, WithoutGridBeatJumpsHalfSecondsAndNothingSnaps)
{
    // A tempo of 0 means no grid. A beat then counts as half a second, so the jump goes to 1.3 + 3
    // x 0.5 = 2.8 s, and the cue is set right there with nothing to snap to.
    rig.engine.setGrid (0.0, 0.0);
    placeAt (1.3);
    rig.engine.post (Cmd::BeatJump, 3.0);
    rig.engine.post (Cmd::CueDown);
    rig.block (0);
    EXPECT_NEAR (rig.engine.positionSec.load(), 2.8, 1e-9);
    EXPECT_NEAR (rig.engine.cueSec.load(), 2.8, 1e-9);

    // Beat loops have no such half-second fallback: without a grid the command is refused.
    rig.engine.post (Cmd::BeatLoop, 4.0);
    rig.block (0);
    EXPECT_FALSE (rig.engine.isLooping.load());
}

//==============================================================================
TEST_F (DeckCommands, BeatLoopSetsThenLeavesOnSecondPress)
{
    placeAt (beatsToSec (3.3));
    // Quantised, the loop starts on beat 3 rather than at 3.3, and its four beats are counted from
    // there, to 7.
    rig.engine.post (Cmd::BeatLoop, 4.0);
    rig.block (0);
    EXPECT_TRUE (rig.engine.isLooping.load());
    EXPECT_NEAR (rig.engine.loopInSec.load(), beatsToSec (3.0), 1e-9);
    EXPECT_NEAR (rig.engine.loopOutSec.load(), beatsToSec (7.0), 1e-9);
    EXPECT_NEAR (positionBeats(), 3.3, 1e-9); // inside the loop: no jump

    // The same length posted again while the loop is on switches it off instead of setting a new
    // loop.
    rig.engine.post (Cmd::BeatLoop, 4.0);
    rig.block (0);
    EXPECT_FALSE (rig.engine.isLooping.load());
}

TEST_F (DeckCommands, BeatLoopUnquantisedStartsAtPosition)
{
    rig.control.quantize = false;
    placeAt (beatsToSec (3.3));
    // With quantize off both ends keep the deck's offset from the beat: in at 3.3, out half a beat
    // later at 3.8.
    rig.engine.post (Cmd::BeatLoop, 0.5);
    rig.block (0);
    EXPECT_NEAR (rig.engine.loopInSec.load(), beatsToSec (3.3), 1e-9);
    EXPECT_NEAR (rig.engine.loopOutSec.load(), beatsToSec (3.8), 1e-9);
    EXPECT_NEAR (positionBeats(), 3.3, 1e-9);
}

// The loop runs from beat 3 to 3.03125, so the deck at 3.3 is already past its end. It goes to the
// loop's start; wrapping by the offset, as LoopResize does, would give 3.01875.
TEST_F (DeckCommands, ShortestBeatLoopJumpsBackToItsStart)
{
    placeAt (beatsToSec (3.3));
    rig.engine.post (Cmd::BeatLoop, 1.0 / 32.0);
    rig.block (0);
    EXPECT_NEAR (rig.engine.loopOutSec.load() - rig.engine.loopInSec.load(), beatsToSec (1.0 / 32.0), 1e-9);
    EXPECT_NEAR (positionBeats(), 3.0, 1e-9);
}

TEST_F (DeckCommands, BeatLoopSnappedBeforeTrackStartMovesToFirstBeatInside)
{
    // First beat at 0.2 s: the beat at or below 0.05 s lies at -0.3 s, before the track.
    rig.engine.setGrid (120.0, 0.2);
    placeAt (0.05);
    rig.engine.post (Cmd::Play);
    rig.engine.post (Cmd::BeatLoop, 4.0);
    rig.block (0);
    EXPECT_TRUE (rig.engine.isLooping.load());
    // The loop keeps its full four beats, from 0.2 to 2.2 s. The deck at 0.05 s now lies before it
    // and is moved to its start.
    EXPECT_NEAR (rig.engine.loopInSec.load(), 0.2, 1e-9);
    EXPECT_NEAR (rig.engine.loopOutSec.load(), 2.2, 1e-9);
    EXPECT_NEAR (rig.engine.positionSec.load(), 0.2, 1e-9);

    // The other loop commands accept it now.
    rig.engine.post (Cmd::LoopResize, 2.0);
    rig.block (0);
    // Resizing counts from loop in, so two beats end at 0.2 + 1.0 = 1.2 s.
    EXPECT_NEAR (rig.engine.loopOutSec.load(), 1.2, 1e-9);
}

TEST_F (DeckCommands, LoopInThenLoopOutCloseByGivesOneBeat)
{
    // LoopOut at the very spot of LoopIn would make a loop without length, so the engine gives it
    // one beat, or half a second when there is no grid. Both come to 1.0 + 0.5 = 1.5 s here.
    for (double bpm : { 120.0, 0.0 })
    {
        rig.engine.setGrid (bpm, 0.0);
        placeAt (beatsToSec (2.0));
        rig.engine.post (Cmd::LoopIn);
        rig.block (0);
        EXPECT_NEAR (rig.engine.loopInSec.load(), 1.0, 1e-9);
        // An end of -1 means that none is set. The second pass comes after a loop had already been
        // made, so LoopIn has to bring the end back to this value.
        EXPECT_DOUBLE_EQ (rig.engine.loopOutSec.load(), -1.0);
        EXPECT_FALSE (rig.engine.isLooping.load());

        rig.engine.post (Cmd::LoopOut);
        rig.block (0);
        EXPECT_TRUE (rig.engine.isLooping.load());
        EXPECT_NEAR (rig.engine.loopOutSec.load(), 1.5, 1e-9) << "beat or half second";
        rig.engine.post (Cmd::LoopExit);
        rig.block (0);
        EXPECT_FALSE (rig.engine.isLooping.load());
    }
}

// LoopIn rounds to the nearest beat, so 1.6 goes up to 2 and 1.4 goes down to 1. Only the loop
// point snaps: the deck stays put even where the loop now begins after it.
TEST_F (DeckCommands, LoopInSnapsToTheNearestBeatOnlyWhileQuantized)
{
    const struct
    {
        bool quantize;
        double atBeats, expectBeats;
    } cases[] = { { true, 1.6, 2.0 }, { true, 1.4, 1.0 }, { false, 1.6, 1.6 } };

    for (const auto& c : cases)
    {
        rig.control.quantize = c.quantize;
        placeAt (beatsToSec (c.atBeats));
        rig.engine.post (Cmd::LoopIn);
        rig.block (0);
        SCOPED_TRACE (c.atBeats);
        EXPECT_NEAR (rig.engine.loopInSec.load(), beatsToSec (c.expectBeats), 1e-9);
        EXPECT_NEAR (positionBeats(), c.atBeats, 1e-9) << "the position does not move";
    }
}

TEST_F (DeckCommands, LoopInSnapsAndLoopOutJumpsBackWhenPastIt)
{
    // The three commands are read in order within one block: loop in snaps from 1.6 to 2, the deck
    // moves to 5.8, and loop out snaps up to 6. The deck is still inside the loop and stays.
    placeAt (beatsToSec (1.6));
    rig.engine.post (Cmd::LoopIn);
    rig.engine.post (Cmd::Seek, beatsToSec (5.8), kExact);
    rig.engine.post (Cmd::LoopOut);
    rig.block (0);
    EXPECT_NEAR (rig.engine.loopInSec.load(), beatsToSec (2.0), 1e-9);
    EXPECT_NEAR (rig.engine.loopOutSec.load(), beatsToSec (6.0), 1e-9);
    EXPECT_NEAR (positionBeats(), 5.8, 1e-9);

    // Unquantised, loop out lands on the position itself, so the deck wraps to loop in.
    rig.control.quantize = false;
    rig.engine.post (Cmd::LoopOut);
    rig.block (0);
    // The end itself does not belong to the loop, so a deck standing exactly on it counts as
    // outside.
    EXPECT_NEAR (rig.engine.loopOutSec.load(), beatsToSec (5.8), 1e-9);
    EXPECT_NEAR (positionBeats(), 2.0, 1e-9);
}

TEST_F (DeckCommands, LoopOutNeedsLoopIn)
{
    placeAt (2.0);
    // With no loop in set, none of the three commands has anything to work on: no loop starts and
    // the end keeps its unset value of -1.
    rig.engine.post (Cmd::LoopOut);
    rig.engine.post (Cmd::Reloop);
    rig.engine.post (Cmd::LoopResize, 2.0);
    rig.block (0);
    EXPECT_FALSE (rig.engine.isLooping.load());
    EXPECT_DOUBLE_EQ (rig.engine.loopOutSec.load(), -1.0);
}

TEST_F (DeckCommands, ReloopTogglesAndJumpsIntoTheLoop)
{
    placeAt (beatsToSec (2.0));
    rig.engine.post (Cmd::BeatLoop, 4.0);
    // The first Reloop switches the fresh loop off, so the seek to beat 10 leaves the deck outside
    // a loop that is remembered but inactive. The second one switches it on again and moves the
    // deck to its start at beat 2.
    rig.engine.post (Cmd::Reloop);
    rig.engine.post (Cmd::Seek, beatsToSec (10.0), kExact);
    rig.block (0);
    EXPECT_FALSE (rig.engine.isLooping.load());
    EXPECT_NEAR (positionBeats(), 10.0, 1e-9);

    rig.engine.post (Cmd::Reloop);
    rig.block (0);
    EXPECT_TRUE (rig.engine.isLooping.load());
    EXPECT_NEAR (positionBeats(), 2.0, 1e-9);
}

TEST_F (DeckCommands, LoopResizeWrapsPositionKeepingItsOffset)
{
    placeAt (beatsToSec (2.0));
    // The loop spans beats 2 to 10 and the deck stands at 7.5. Shortened to two beats it ends at
    // 4, and the offset of 5.5 becomes 1.5, which puts the deck at 3.5.
    rig.engine.post (Cmd::BeatLoop, 8.0);
    rig.engine.post (Cmd::Seek, beatsToSec (7.5), kExact);
    rig.engine.post (Cmd::LoopResize, 2.0);
    rig.block (0);
    EXPECT_NEAR (rig.engine.loopOutSec.load(), beatsToSec (4.0), 1e-9);
    EXPECT_NEAR (positionBeats(), 3.5, 1e-9); // 5.5 beats in, modulo 2

    // A resize while the loop is off changes its end but moves nothing.
    rig.engine.post (Cmd::LoopExit);
    rig.engine.post (Cmd::LoopResize, 16.0);
    rig.block (0);
    // Loop in is still at beat 2 after LoopExit, so sixteen beats end at 18.
    EXPECT_NEAR (rig.engine.loopOutSec.load(), beatsToSec (18.0), 1e-9);
    EXPECT_NEAR (positionBeats(), 3.5, 1e-9);
}

TEST_F (DeckCommands, BeatJumpCarriesActiveLoopAndStopsAtTrackStart)
{
    placeAt (beatsToSec (2.0));
    rig.engine.post (Cmd::BeatLoop, 4.0);
    rig.engine.post (Cmd::Seek, beatsToSec (3.0), kExact);
    // The loop of beats 2 to 6 would move to -6 and is stopped at 0, keeping its length of four.
    // The deck would land on -5 and also ends up at 0, so its one-beat offset into the loop is not
    // kept.
    rig.engine.post (Cmd::BeatJump, -8.0);
    rig.block (0);
    EXPECT_NEAR (rig.engine.loopInSec.load(), 0.0, 1e-9);
    EXPECT_NEAR (rig.engine.loopOutSec.load(), beatsToSec (4.0), 1e-9);
    EXPECT_NEAR (positionBeats(), 0.0, 1e-9);

    // Away from the track start the loop and the deck move by the same sixteen beats, so the deck
    // remains on loop in.
    rig.engine.post (Cmd::BeatJump, 16.0);
    rig.block (0);
    EXPECT_NEAR (rig.engine.loopInSec.load(), beatsToSec (16.0), 1e-9);
    EXPECT_NEAR (positionBeats(), 16.0, 1e-9);
}

TEST_F (DeckCommands, PlayingLoopWrapsAndStaysInside)
{
    placeAt (beatsToSec (2.0));
    rig.engine.post (Cmd::BeatLoop, 1.0);
    rig.engine.post (Cmd::Play);
    // Each block is 0.02 beats, so 200 of them cover four beats and pass the end of the one-beat
    // loop several times. The lower bound allows for rounding, but the upper one is strict because
    // the end is outside the loop.
    for (int b = 0; b < 200; ++b)
    {
        rig.block (441);
        const double beats = positionBeats();
        ASSERT_GE (beats, 2.0 - 1e-9);
        ASSERT_LT (beats, 3.0);
    }
    EXPECT_TRUE (rig.engine.isPlaying.load());
}

//==============================================================================
TEST_F (DeckCommands, NonFiniteValuesNeverReachAPosition)
{
    const double bad[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity() };
    // PlayPause does not need a value, yet it has to be dropped too when it carries a bad one. If
    // it still toggled, the deck would start and the isPlaying check below would fail.
    const Cmd cmds[] = { Cmd::Seek, Cmd::SetCue, Cmd::BeatLoop, Cmd::LoopResize, Cmd::BeatJump, Cmd::PlayPause };

    // Gives each kind of state a known value to be damaged: position on beat 2, an active loop of
    // beats 2 to 3, and the cue at 1 s.
    placeAt (beatsToSec (2.0));
    rig.engine.post (Cmd::LoopIn);
    rig.engine.post (Cmd::LoopOut);
    rig.engine.post (Cmd::SetCue, 1.0);
    rig.block (0);

    for (double value : bad)
        for (Cmd cmd : cmds)
            for (bool flag : { kKeepPhase, kExact })
            {
                rig.engine.post (cmd, value, flag);
                // Renders real frames rather than an empty block, so a deck started by mistake
                // would also show up as a moved position.
                rig.block (64);
                SCOPED_TRACE (testing::Message() << "cmd " << (int) cmd << " value " << value);
                EXPECT_NEAR (positionBeats(), 2.0, 1e-9);
                EXPECT_DOUBLE_EQ (rig.engine.cueSec.load(), 1.0);
                EXPECT_NEAR (rig.engine.loopOutSec.load(), beatsToSec (3.0), 1e-9);
                EXPECT_FALSE (rig.engine.isPlaying.load());
            }
}

TEST_F (DeckCommands, NonFiniteGridAndSpeedKeepThePositionFinite)
{
    placeAt (2.0);
    rig.engine.post (Cmd::Play);
    // A NaN tempo has to act like no grid, which is why the beat loop below is refused.
    rig.engine.setGrid (std::numeric_limits<double>::quiet_NaN(), 0.0);
    rig.control.tempoRatio = std::numeric_limits<double>::infinity();
    rig.control.nudge = std::numeric_limits<float>::quiet_NaN();
    rig.engine.post (Cmd::BeatLoop, 4.0);
    rig.engine.post (Cmd::Seek, 3.0);
    rig.block (441);
    EXPECT_TRUE (std::isfinite (rig.engine.positionSec.load()));
    // The seek target of 3 s plus 441 frames, or 0.01 s, at speed 1: neither the infinite tempo
    // ratio nor the NaN nudge gets into the speed.
    EXPECT_NEAR (rig.engine.positionSec.load(), 3.01, 1e-9);
    EXPECT_FALSE (rig.engine.isLooping.load());

    // Now the tempo is valid and only the first beat's time is infinite, so any snapping done with
    // it could spoil the cue or the position.
    rig.engine.setGrid (120.0, std::numeric_limits<double>::infinity());
    rig.engine.post (Cmd::CueDown);
    rig.block (441);
    EXPECT_TRUE (std::isfinite (rig.engine.positionSec.load()));
    EXPECT_TRUE (std::isfinite (rig.engine.cueSec.load()));
}

TEST_F (DeckCommands, RingKeepsAtMost255Commands)
{
    rig.engine.setGrid (0.0, 0.0);
    // Jumps of equal size let the position count the commands that got through: 255 x 0.1 s = 25.5
    // s. The other 45 are lost, because no block empties the ring in between.
    for (int i = 0; i < 300; ++i)
        rig.engine.post (Cmd::BeatJump, 0.2); // a tenth of a second each
    rig.block (0);
    EXPECT_NEAR (rig.engine.positionSec.load(), 25.5, 1e-6);

    rig.engine.post (Cmd::BeatJump, 1.0); // room again once read
    rig.block (0);
    EXPECT_NEAR (rig.engine.positionSec.load(), 26.0, 1e-6);
}

TEST_F (DeckCommands, ResyncWaitsForASyncSource)
{
    rig.engine.post (Cmd::Play);
    rig.engine.post (Cmd::Resync);
    // These blocks move the deck by 5120 frames, about 0.23 beats, so it is not in phase with the
    // source by chance when that appears.
    for (int i = 0; i < 10; ++i)
        rig.block (512); // no source: the request stays
    const double before = rig.engine.positionSec.load();

    SyncInfo source { true, true, 120.0, 0.25, 0.5 };
    rig.control.sync = true;
    rig.block (0, &source);
    // The source knows its bar, so the deck aligns to the bar phase, not just the beat.
    const double beats = rig.engine.positionSec.load() / kBeatSec;
    // Beats divided by four give bars, and half a bar is a whole beat, 2, 6 and so on. Aligning
    // only to the source's beat phase of 0.25 would leave a fraction such as 0.0625 or 0.5625 and
    // fail.
    EXPECT_NEAR (beats / 4.0 - std::floor (beats / 4.0), 0.5, 1e-6);
    EXPECT_NE (rig.engine.positionSec.load(), before);
}

//==============================================================================
class DeckHandOver : public ::testing::Test
{
protected:
    // A constant value per track lets the output samples tell which track is being heard and at
    // what gain.
    TrackAudioPtr tracked (float value, int frames = kTrackFrames) { return makeConstant (frames, kRate, value); }

    // Nothing is loaded here, so each test starts with an engine that has no track.
    DeckRig rig { kRate };
};

TEST_F (DeckHandOver, StartPositionIsClampedToTheTrack)
{
    const struct
    {
        double startSec, expectSec;
    } cases[] = { { 2.5, 2.5 },
                  { -4.0, 0.0 },
                  { 100.0, 10.0 },
                  { std::numeric_limits<double>::quiet_NaN(), 0.0 },
                  { std::numeric_limits<double>::infinity(), 0.0 } };

    int generation = 1;
    for (const auto& c : cases)
    {
        // The track is 10 s long, so a start of 100 s is clamped to 10. Infinity is not treated as
        // a very late start: like NaN, it gives 0.
        rig.load (tracked (0.1f, 10 * 44100), c.startSec, generation);
        // Each load after the first retires the track before it. While that one is still parked
        // the engine takes no further track, so the slot must be emptied before the next pass.
        rig.engine.releaseRetired();
        SCOPED_TRACE (c.startSec);
        EXPECT_DOUBLE_EQ (rig.engine.positionSec.load(), c.expectSec);
        EXPECT_DOUBLE_EQ (rig.engine.cueSec.load(), c.expectSec);
        EXPECT_EQ (rig.engine.trackGeneration.load(), generation);
        ++generation;
    }
}

TEST_F (DeckHandOver, PlayingDeckFadesOutThenTakesNewTrackAtNextBlock)
{
    rig.load (tracked (1.0f), 0.0, 1);
    rig.engine.post (Cmd::Play);
    rig.block (512);
    ASSERT_TRUE (rig.engine.isPlaying.load());

    rig.engine.setTrack (tracked (-1.0f), 10.0, 2);
    // Posted after setTrack, so this Play belongs to the new track and is held back until that
    // track is taken; it does not keep the old one going.
    rig.engine.post (Cmd::Play);
    rig.block (512);
    // The old track fades out over 128 samples; the new one is not taken yet.
    EXPECT_NEAR (rig.left[0], 1.0f, 1e-6f);
    // The gain falls by 1/128 per sample, from 1 at sample 0 to 1/128 at sample 127, and is zero
    // from sample 128 on.
    EXPECT_NEAR (rig.left[127], 1.0f / 128.0f, 1e-6f);
    EXPECT_EQ (rig.left[128], 0.0f);
    EXPECT_EQ (rig.engine.trackGeneration.load(), 1);
    EXPECT_FALSE (rig.engine.isPlaying.load());

    rig.block (512);
    // Taken at the block boundary and started by the Play posted after setTrack, fading in.
    EXPECT_EQ (rig.engine.trackGeneration.load(), 2);
    EXPECT_TRUE (rig.engine.isPlaying.load());
    // The fade-in begins half a step up, at 0.5/128 of the new track's -1. By the end of the block
    // it is over and the full level is heard.
    EXPECT_NEAR (rig.left[0], -0.5f / 128.0f, 1e-6f);
    EXPECT_NEAR (rig.left[511], -1.0f, 1e-6f);
    EXPECT_NEAR (rig.engine.positionSec.load(), 10.0 + 512.0 / kRate, 1e-9);
}

TEST_F (DeckHandOver, ReplacedTrackIsFreedOnlyByReleaseRetired)
{
    std::atomic<int> freed { 0 };
    bool inProcess = false;
    bool freedInProcess = false;
    // Runs inside the track's deleter. Together with the inProcess flag, set only around
    // rig.block, it tells a free during rendering from one made by the calling code.
    auto onRelease = [&] (const TrackAudio*)
    {
        ++freed;
        freedInProcess = freedInProcess || inProcess;
    };

    rig.engine.setTrack (makeConstant (44100, kRate, 0.5f, onRelease), 0.0, 1);
    rig.engine.post (Cmd::Play);
    auto block = [&]
    {
        inProcess = true;
        rig.block (256);
        inProcess = false;
    };
    block();

    rig.engine.setTrack (tracked (0.2f), 0.0, 2);
    // The first block fades the old track out and the second takes the new one; the further blocks
    // show that the old one stays parked for as long as nobody releases it.
    for (int i = 0; i < 4; ++i)
        block();
    EXPECT_EQ (rig.engine.trackGeneration.load(), 2);
    EXPECT_EQ (freed.load(), 0) << "parked, not freed";

    rig.engine.releaseRetired();
    EXPECT_EQ (freed.load(), 1);
    EXPECT_FALSE (freedInProcess);
}

TEST_F (DeckHandOver, WaitsWhileTheRetiredTrackIsParked)
{
    rig.load (tracked (0.1f), 0.0, 1);
    rig.load (tracked (0.2f), 0.0, 2); // retires the first
    // There is room for one retired track only. The first is still in it, so the second cannot be
    // retired and the third has to stay pending.
    rig.engine.setTrack (tracked (0.3f), 0.0, 3);
    rig.engine.post (Cmd::Play);
    for (int i = 0; i < 3; ++i)
        rig.block (256);
    EXPECT_EQ (rig.engine.trackGeneration.load(), 2);
    EXPECT_FALSE (rig.engine.isPlaying.load()) << "commands wait with the pending track";

    rig.engine.releaseRetired();
    // The deck is stopped, so there is nothing to fade out, and this one block both takes the
    // track and runs the Play that waited with it.
    rig.block (256);
    EXPECT_EQ (rig.engine.trackGeneration.load(), 3);
    EXPECT_TRUE (rig.engine.isPlaying.load());
    EXPECT_NEAR (rig.left[255], 0.3f, 1e-6f);
}

TEST_F (DeckHandOver, SecondSetTrackReleasesTheNeverTakenOne)
{
    int freed = 0;
    rig.engine.setTrack (makeConstant (1000, kRate, 0.5f, [&] (const TrackAudio*) { ++freed; }), 0.0, 1);
    // No block has run since the first setTrack, so the engine has not taken that track. It is
    // replaced while still pending and freed within this call, without passing through the retired
    // slot.
    rig.engine.setTrack (tracked (0.2f), 0.0, 2);
    EXPECT_EQ (freed, 1);
    rig.block (0);
    EXPECT_EQ (rig.engine.trackGeneration.load(), 2);
}

TEST_F (DeckHandOver, CommandsWithoutAnyTrackAreDiscarded)
{
    // Commands wait only for a track that is pending. With none at all, the block reads and drops
    // them, so the later load starts stopped at its own 1 s instead of playing from 3 s.
    rig.engine.post (Cmd::Play);
    rig.engine.post (Cmd::Seek, 3.0, kExact);
    rig.block (256);
    EXPECT_FALSE (rig.engine.hasTrack.load());
    EXPECT_EQ (rig.engine.trackGeneration.load(), 0);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ (rig.left[(size_t) i], 0.0f);

    rig.load (tracked (0.5f), 1.0, 1);
    rig.block (256);
    EXPECT_FALSE (rig.engine.isPlaying.load());
    EXPECT_DOUBLE_EQ (rig.engine.positionSec.load(), 1.0);
}

TEST_F (DeckHandOver, PublishedGenerationNeverPairsWithTheOldTracksState)
{
    // Old track plays from 0 s; the new one is loaded at 30 s. A reader that takes the
    // generation first must never see the new generation with the old track's position.
    rig.load (tracked (0.5f), 0.0, 1);
    rig.engine.post (Cmd::Play);
    rig.block (64);

    std::atomic<bool> done { false };
    std::thread audio (
        [&]
        {
            // The block count is bounded, so the thread ends even if done is not set for a long
            // time.
            for (int i = 0; i < 10'000'000 && ! done.load(); ++i)
                rig.block (64);
        });

    rig.engine.setTrack (tracked (0.25f), 30.0, 2);
    int checked = 0, mismatches = 0;
    for (long spins = 0; checked < 20000 && spins < 200'000'000; ++spins)
    {
        // The order of these loads is the point of the test. Once the new generation is seen, the
        // two later reads must already give the new track's values, so the engine has to publish
        // the generation after position and play state.
        const int generation = rig.engine.trackGeneration.load();
        const double positionSec = rig.engine.positionSec.load();
        const bool playing = rig.engine.isPlaying.load();
        if (generation == 2)
        {
            // No Play follows setTrack, so the new track stands still at 30 s; an earlier position
            // or a playing deck can only come from the old track.
            mismatches += positionSec < 30.0 || playing ? 1 : 0;
            ++checked;
        }
    }
    done = true;
    audio.join();
    // Guards against an empty pass: if the spin limit ran out before the new track was seen often
    // enough, zero mismatches would prove nothing.
    EXPECT_EQ (checked, 20000);
    EXPECT_EQ (mismatches, 0);
}

//==============================================================================
TEST (DeckEngineRealTime, ProcessNeverAllocatesOrFrees)
{
    // The output runs at 48 kHz and the tracks at 44.1 kHz, so the resampling path is covered as
    // well.
    DeckRig rig { 48000.0 };
    rig.engine.setGrid (124.0, 0.1);
    rig.load (makeSine (10 * 44100, 44100.0, 440.0), 0.5, 1);

    AllocationCounter counter;
    auto step = [&] (std::initializer_list<DeckEngine::Command> posted, int blocks, int size)
    {
        // Posting is the controlling side's work and is left out of the count, as is walking the
        // list; only the blocks are measured.
        counter.pause();
        for (const auto& c : posted)
            rig.engine.post (c.cmd, c.value, c.flag);
        counter.resume();
        for (int i = 0; i < blocks; ++i)
            rig.block (size);
    };

    SyncInfo source { true, true, 128.0, 0.3, 0.8 };
    step ({ { Cmd::Play } }, 4, 512);
    step ({ { Cmd::BeatLoop, 0.25 }, { Cmd::LoopResize, 2.0 } }, 8, 333);
    step ({ { Cmd::BeatJump, -4.0 }, { Cmd::LoopExit }, { Cmd::LoopIn }, { Cmd::LoopOut }, { Cmd::Reloop } }, 6, 64);
    rig.control.keylock = true;
    rig.control.tempoRatio = 0.92;
    step ({ { Cmd::Seek, 2.0 }, { Cmd::CueDown } }, 40, 512);
    step ({ { Cmd::CueUp }, { Cmd::PlayPause } }, 40, 480);
    step ({ { Cmd::Pause } }, 2, 480);
    step ({ { Cmd::Play } }, 10, 480);
    rig.control.tempoRatio = 1.08;
    rig.control.sync = true;
    step ({ { Cmd::Resync }, { Cmd::SetCue, 1.0 } }, 1, 512);
    for (int i = 0; i < 30; ++i)
    {
        // 512 frames at 48 kHz last about 0.023 beats at 128 bpm, but the phase moves by 0.037, so
        // the source keeps running ahead of its own tempo while the deck follows it.
        source.beatPhase = std::fmod (source.beatPhase + 0.037, 1.0);
        rig.block (512, &source);
    }
    rig.control.keylock = false;

    counter.pause();
    rig.engine.setTrack (makeSine (5 * 44100, 44100.0, 220.0), 1.0, 2);
    rig.engine.post (Cmd::Play);
    counter.resume();
    // Enough blocks to fade out the old track, take the new one and start it, so the whole
    // hand-over falls within the count.
    for (int i = 0; i < 5; ++i)
        rig.block (256, &source);
    // Far larger than the 512 frames the rig passes to prepare(), and as large as the rig's own
    // buffers allow. The engine must cope without growing any buffer.
    rig.block (8192);

    // Counting stops before the checks and before releaseRetired(), which frees the first track
    // and would otherwise be counted.
    counter.pause();
    const auto allocations = counter.allocations();
    const auto frees = counter.frees();
    EXPECT_EQ (rig.engine.trackGeneration.load(), 2);
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
    rig.engine.releaseRetired();
}
} // namespace
} // namespace zuv::test
