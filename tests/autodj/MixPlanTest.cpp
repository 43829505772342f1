/*
 * Exercises the planning of a mix on plain numbers, without decks or audio. Tables cover each step
 * alone: the beat being heard now, the style and its length, the beat where the playing track
 * starts to mix out, and the beat where the incoming track starts. The last test joins the steps
 * through planMix and then feeds it extreme values. Most tracks are written in beats and turned
 * into seconds by a helper, because the planner takes its points in seconds but answers in beats.
 */
#include "autodj/MixPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace mixplan = zuv::mixplan;
using mixplan::TrackView;

namespace
{
constexpr int C = 0, D = 2, E = 4, Fs = 6, G = 7, Em = 16, Am = 21;
// Section types by number; the tables depend on these matching the values the planner uses.
constexpr int intro = 0, mainPart = 1, breakdown = 2, build = 3, drop = 4, outro = 5;

/** A track at 120 bpm from 0 s, so beat b lies at b / 2 seconds; points given in beats, -1 none. */
struct Beats
{
    double length = 1000.0;
    double phrase = -1.0;
    double kickStart = -1.0;
    double kickEnd = -1.0;
    std::vector<zuv::analysis::Section> sections; ///< starts in beats
};

// Turns a Beats description into the TrackView the planner reads. At 120 bpm a beat lasts half a
// second, so each point is divided by 2.
struct Track
{
    explicit Track (const Beats& b)
        : sections (b.sections)
    {
        // The starts are halved in this object's own copy, so the Beats passed in keeps its values
        // in beats.
        for (auto& s : sections)
            s.start /= 2.0;
        view.bpm = 120.0;
        view.lengthSec = b.length / 2.0;
        // An unknown point must stay exactly -1; halving it as well would hand the planner -0.5.
        // Any negative input counts as unknown.
        view.phraseStartSec = b.phrase < 0.0 ? -1.0 : b.phrase / 2.0;
        view.kickStartSec = b.kickStart < 0.0 ? -1.0 : b.kickStart / 2.0;
        view.kickEndSec = b.kickEnd < 0.0 ? -1.0 : b.kickEnd / 2.0;
        view.sections = sections;
    }

    std::vector<zuv::analysis::Section> sections;
    TrackView view;
};
} // namespace

TEST (MixPlanBeatClock, NowBeat)
{
    // Position 10 s, first beat 0.5 s: beat 19 at 120 bpm. Block times are milliseconds before now.
    struct Case
    {
        const char* what;
        double bpm;
        bool playing;
        double speed, sinceBlockMs;
        bool looping;
        double loopIn, loopOut;
        double expected;
    };
    // The time since the block, times the speed, is added to the position before turning it into
    // beats: 10 + 0.05 - 0.5 = 9.55 s, or 19.1 beats. The 500 ms case is capped at 0.1 s and gives
    // 19.2. In the wrapping loop, 10.05 s is 0.01 s past the end at 10.04, so the heard position
    // is 9 + 0.01 = 9.01 s.
    const Case cases[] = {
        { "stopped: holds its beat however old the block", 120.0, false, 0.0, 5000.0, false, -1, -1, 19.0 },
        { "playing, 50 ms since the block", 120.0, true, 1.0, 50.0, false, -1, -1, 19.1 },
        { "playing at double speed", 120.0, true, 2.0, 50.0, false, -1, -1, 19.2 },
        { "a late block counts 0.1 s at most", 120.0, true, 1.0, 500.0, false, -1, -1, 19.2 },
        { "a block stamped after now counts nothing", 120.0, true, 1.0, -30.0, false, -1, -1, 19.0 },
        { "no tempo counts at 120", 0.0, true, 1.0, 50.0, false, -1, -1, 19.1 },
        { "a known tempo", 128.0, true, 1.0, 0.0, false, -1, -1, 9.5 * 128.0 / 60.0 },
        { "past an active loop's end wraps back", 120.0, true, 1.0, 50.0, true, 9.0, 10.04, (9.01 - 0.5) * 2.0 },
        { "an inactive loop does not wrap", 120.0, true, 1.0, 50.0, false, 9.0, 10.04, 19.1 },
        { "a loop without length does not wrap", 120.0, true, 1.0, 50.0, true, 10.04, 10.04, 19.1 },
        { "before the loop's end no wrap", 120.0, true, 1.0, 50.0, true, 9.0, 10.2, 19.1 },
    };

    const double nowMs = 1.0e6;
    for (const auto& c : cases)
    {
        TrackView track;
        track.bpm = c.bpm;
        track.firstBeatSec = 0.5;
        mixplan::EngineView engine;
        engine.playing = c.playing;
        engine.positionSec = 10.0;
        engine.speed = c.speed;
        // A negative sinceBlockMs puts the stamp after now, as when the audio thread writes it
        // between the two readings.
        engine.blockTimeMs = nowMs - c.sinceBlockMs;
        engine.looping = c.looping;
        engine.loopInSec = c.loopIn;
        engine.loopOutSec = c.loopOut;
        EXPECT_NEAR (mixplan::beatNow (track, engine, nowMs), c.expected, 1e-9) << c.what;
    }

    // No tempo is set here. The round trip must hold all the same, which needs both conversions to
    // fall back to the same tempo and use the same first beat.
    TrackView track;
    track.firstBeatSec = 0.5;
    EXPECT_DOUBLE_EQ (mixplan::secondsAtBeat (track, mixplan::beatAt (track, 7.25)), 7.25);
}

TEST (MixPlanStyle, AutoMixByKeyAndTempo)
{
    using S = mixplan::Style;
    struct Case
    {
        const char* what;
        S style;
        int mixBars, keyP, keyI;
        double bpmP, bpmI;
        S expected;
        double length;
    };
    // A blend lasts 4 beats per bar, so 16 bars give 64; echo and cut give 0. Under AUTO MIX a gap
    // above 6 % means echo in either direction: 124 to 132 is +6.45 %, 132 to 124 is -6.06 %. C to
    // D and two unknown keys both have a key score of 0.5 but get different styles, so the score
    // alone cannot decide the style.
    const Case cases[] = {
        { "C to F#, distance 6: echo whatever the tempi", S::AutoMix, 16, C, Fs, 124, 124, S::EchoOut, 0 },
        { "A minor to C, 3.2 % apart: bass swap", S::AutoMix, 16, Am, C, 124, 128, S::BassSwap, 64 },
        { "A minor to C, 6.5 % apart: echo", S::AutoMix, 16, Am, C, 124, 132, S::EchoOut, 0 },
        { "slower by more than 6 %: echo", S::AutoMix, 16, Am, C, 132, 124, S::EchoOut, 0 },
        { "C to E minor, a fifth across modes: filter", S::AutoMix, 16, C, Em, 128, 128, S::Filter, 64 },
        { "C to D, two fifths clockwise: filter", S::AutoMix, 8, C, D, 128, 128, S::Filter, 32 },
        { "D to C, two fifths back: echo", S::AutoMix, 16, D, C, 128, 128, S::EchoOut, 0 },
        { "C to E, four fifths: echo", S::AutoMix, 16, C, E, 128, 128, S::EchoOut, 0 },
        { "same key", S::AutoMix, 32, C, C, 128, 128, S::BassSwap, 128 },
        { "a fifth up", S::AutoMix, 16, C, G, 128, 128, S::BassSwap, 64 },
        { "unknown keys at equal tempi: bass swap", S::AutoMix, 16, -1, -1, 128, 128, S::BassSwap, 64 },
        { "unknown keys still take the tempo test", S::AutoMix, 16, -1, 3, 124, 132, S::EchoOut, 0 },
        { "140 against 70 is double tempo, no gap", S::AutoMix, 16, C, C, 140, 70, S::BassSwap, 64 },
        { "an unknown tempo is no gap", S::AutoMix, 16, C, C, 0, 90, S::BassSwap, 64 },
        { "a chosen style is kept: filter over a tritone", S::Filter, 16, C, Fs, 124, 140, S::Filter, 64 },
        { "a chosen cut has no length", S::Cut, 16, C, C, 128, 128, S::Cut, 0 },
        { "a chosen echo has no length", S::EchoOut, 16, C, C, 128, 128, S::EchoOut, 0 },
    };
    for (const auto& c : cases)
    {
        const auto choice = mixplan::chooseStyle (c.style, c.mixBars, c.keyP, c.keyI, c.bpmP, c.bpmI);
        EXPECT_EQ (choice.style, c.expected) << c.what;
        EXPECT_EQ (choice.lengthBeats, c.length) << c.what;
    }

    // The gap is signed and relative to the first tempo: positive means the second track is
    // faster. 66 folds to 132, and (132 - 128) / 128 = 3.125 %.
    EXPECT_NEAR (mixplan::tempoGapPercent (124, 128), 3.2258, 1e-4);
    EXPECT_NEAR (mixplan::tempoGapPercent (128, 66), 3.125, 1e-9);     // folded to 132
    EXPECT_NEAR (mixplan::tempoGapPercent (128, 250), -2.34375, 1e-9); // folded to 125
    // Numbers outside the known styles fall back to AUTO MIX, so a bad stored value still gives a
    // usable style.
    EXPECT_EQ (mixplan::styleFromInt (7), S::AutoMix);
    EXPECT_EQ (mixplan::styleFromInt (-1), S::AutoMix);
}

TEST (MixPlanStart, MixStartOnThePlayingTrack)
{
    // BREAK from 256 to 320 inside MAIN; a kick that ends at 330 makes 288 the first candidate.
    const std::vector<zuv::analysis::Section> breakAt256 { { 0, mainPart }, { 256, breakdown }, { 320, mainPart } };
    // The two outros at the end form one run that starts at 400.4, which rounds to beat 400.
    const std::vector<zuv::analysis::Section> outroAt400 { { 0, intro }, { 32, mainPart }, { 400.4, outro }, { 440, outro } };
    const std::vector<zuv::analysis::Section> buildAt280 { { 0, mainPart }, { 280, build }, { 296, mainPart } };
    // The build starts 0.4 beats before the phrase at 288. That is within half a beat, so it
    // counts as starting with the cut and not as running across it.
    const std::vector<zuv::analysis::Section> buildAt287 { { 0, mainPart }, { 287.6, build }, { 296, mainPart } };

    struct Case
    {
        const char* what;
        Beats track;
        double now, length;
        bool soon;
        double expected;
    };
    // Phrases are 32 beats long, counted from the phrase offset. With the kick ending at 200 and a
    // mix of 64, the limit is 200 - 32 = 168, and the last phrase before it is 160. Without a kick
    // end the limit is 400 - 64 - 1 = 335, which gives 320. A start must lie at least 8 beats
    // ahead: from 152 beat 160 still counts, from 157 it does not, and the next phrase at or after
    // 161 is 192.
    const Case cases[] = {
        { "last phrase before the kick's end less half the mix", { 1000, 0, -1, 200 }, 100, 64, false, 160 },
        { "now + 8 exactly at that boundary", { 1000, 0, -1, 200 }, 152, 64, false, 160 },
        { "too close: the next phrase at least 4 beats on", { 1000, 0, -1, 200 }, 157, 64, false, 192 },
        { "the track's end less the mix and one beat", { 400, 0, -1, -1 }, 100, 64, false, 320 },
        { "a phrase offset of 4", { 1000, 4, -1, 200 }, 100, 64, false, 164 },
        { "back past the break while now + 8 <= 224", { 1000, 0, -1, 330, breakAt256 }, 200, 64, false, 224 },
        { "now + 8 above 224: stops at 256 in the break", { 1000, 0, -1, 330, breakAt256 }, 220, 64, false, 256 },
        { "now + 8 at 256", { 1000, 0, -1, 330, breakAt256 }, 248, 64, false, 256 },
        { "now + 8 above 256: no move at all", { 1000, 0, -1, 330, breakAt256 }, 249, 64, false, 288 },
        { "a build spanning the start of a cut", { 1000, 0, -1, 300, buildAt280 }, 100, 0, false, 256 },
        { "a build half a beat from the start of a cut", { 1000, 0, -1, 300, buildAt287 }, 100, 0, false, 288 },
        { "the final outro run wins", { 520, 0, -1, -1, outroAt400 }, 100, 64, false, 400 },
        { "an outro past the kick's end does not", { 520, 0, -1, 420, outroAt400 }, 100, 64, false, 384 },
        { "an outro too close to now does not", { 520, 0, -1, -1, outroAt400 }, 395, 64, false, 448 },
        { "a track of outros only keeps its phrase", { 520, 0, -1, -1, { { 0, outro }, { 400, outro } } }, 100, 64, false, 448 },
        { "skip at beat 101", { 1000, 0, -1, -1 }, 101, 64, true, 112 },
        { "skip at beat 110", { 1000, 0, -1, -1 }, 110, 64, true, 128 },
        { "skip with a phrase offset of 4", { 1000, 4, -1, -1 }, 101, 64, true, 116 },
        { "skip past the end: the next whole beat", { 120, 0, -1, -1 }, 110.3, 64, true, 112 },
        { "near the end: the next whole beat", { 200, 0, -1, -1 }, 190, 64, false, 191 },
    };
    // A skip uses a grid of 16 beats and needs 4 beats of notice: from 101 the first point at or
    // after 105 is 112, while from 110 beat 112 is too near and 128 is taken. When the grid point
    // lies past the track's end, the first whole beat at least one beat ahead is used: 110.3 + 1 =
    // 111.3 gives 112, and 190 gives 191.
    for (const auto& c : cases)
    {
        const Track track (c.track);
        // Exact comparison is intended: a start is a whole beat, and a fraction left over from the
        // conversion to seconds would be an error.
        EXPECT_EQ (mixplan::mixStartBeat (track.view, c.now, c.length, c.soon), c.expected) << c.what;
    }
}

TEST (MixPlanStart, StartBeatOfTheIncomingTrack)
{
    struct Case
    {
        const char* what;
        Beats track;
        int mixBars;
        double expected;
    };
    // With a mix of 64 beats, 96 and 128 fall in the break and 160 in the build, so the first
    // phrase clear of both is 192.
    const std::vector<zuv::analysis::Section> breakThenBuild { { 0, intro }, { 96, breakdown }, { 130, build }, { 170, drop } };
    // The latest start is 1000 - 2 x 64 = 872, and the phrases up to there all lie in the break.
    // The search then returns to the phrase it began with, 96.
    const std::vector<zuv::analysis::Section> breakTo900 { { 0, intro }, { 96, breakdown }, { 900, mainPart } };
    // The start is the first phrase no earlier than half a beat before the kick: 70.2 - 0.5 = 69.7
    // gives 96, while 64.5 - 0.5 = 64 gives 64. Two whole mixes must fit after it, 96 + 128 = 224,
    // so a track of 223 beats goes back to its phrase offset. An 8-bar mix from 96 ends at 128,
    // just ahead of the build at 130.
    const Case cases[] = {
        { "no phrase, kick or sections", { 1000 }, 16, 0 },
        { "kick at 70.2: 64 lies before 69.7", { 1000, 0, 70.2 }, 16, 96 },
        { "kick exactly half a beat after a boundary", { 1000, 0, 64.5 }, 16, 64 },
        { "phrase at 4.5 rounds to 5", { 1000, 4.5 }, 16, 5 },
        { "shorter than two mixes past the kick", { 223, 0, 70.2 }, 16, 0 },
        { "just long enough", { 224, 0, 70.2 }, 16, 96 },
        { "too short, with a phrase offset", { 223, 4, 70.2 }, 16, 4 },
        { "on past a break", { 1000, 0, 70.2, -1, { { 0, intro }, { 96, breakdown }, { 128, mainPart } } }, 16, 128 },
        { "on past a break and a build", { 1000, 0, 70.2, -1, breakThenBuild }, 16, 192 },
        { "a short mix fits before the build", { 1000, 0, 70.2, -1, { { 0, intro }, { 96, mainPart }, { 130, build } } }, 8, 96 },
        { "gives up past the latest start", { 1000, 0, 70.2, -1, breakTo900 }, 16, 96 },
    };
    for (const auto& c : cases)
    {
        const Track track (c.track);
        EXPECT_EQ (mixplan::startBeat (track.view, c.mixBars), c.expected) << c.what;
    }

    // A kick long before the first beat puts the boundary below 0: the phrase offset instead.
    TrackView early;
    // Phrases count from beat 4 in steps of 32, also backwards, so the first one after the kick at
    // -40 is 4 - 32 = -28. A track cannot be started there.
    early.bpm = 120.0;
    early.firstBeatSec = 20.0;
    early.phraseStartSec = 22.0; // beat 4
    early.kickStartSec = 0.0;    // beat -40
    early.lengthSec = 600.0;
    EXPECT_EQ (mixplan::startBeat (early, 16), 4.0);
}

TEST (MixPlanStart, IncomingStartForEchoAndCut)
{
    using S = mixplan::Style;
    const std::vector<zuv::analysis::Section> introThenDrop { { 0, intro }, { 128, drop } };
    const std::vector<zuv::analysis::Section> mainUntil32 { { 0, mainPart }, { 32, intro }, { 64, drop } };
    // The MAIN still runs at the start of 32, so that beat is kept and the drop at 64 is not
    // looked at. In mainUntil32 it has just ended, and the search goes on to the drop.
    const std::vector<zuv::analysis::Section> mainUntil40 { { 0, mainPart }, { 40, breakdown }, { 64, drop } };
    struct Case
    {
        const char* what;
        Beats track;
        S style;
        double start, expected;
    };
    // Echo and cut have no blend to cover an intro, so they jump to the first MAIN or DROP not yet
    // over at the given start. More than 64 beats must follow it: 192 - 128 is exactly 64, so that
    // case stays at 32. The result is never earlier than the start passed in.
    const Case cases[] = {
        { "echo out skips the intro to the drop", { 1000, -1, -1, -1, introThenDrop }, S::EchoOut, 32, 128 },
        { "so does a cut", { 1000, -1, -1, -1, introThenDrop }, S::Cut, 32, 128 },
        { "a blend keeps its start", { 1000, -1, -1, -1, introThenDrop }, S::BassSwap, 32, 32 },
        { "a MAIN from 0 keeps the start", { 1000, -1, -1, -1, { { 0, mainPart } } }, S::EchoOut, 32, 32 },
        { "no more than 64 beats after the drop", { 192, -1, -1, -1, introThenDrop }, S::EchoOut, 32, 32 },
        { "a MAIN over before the start is passed", { 1000, -1, -1, -1, mainUntil32 }, S::Cut, 32, 64 },
        { "only the first running one counts", { 1000, -1, -1, -1, mainUntil40 }, S::Cut, 32, 32 },
        { "the drop's start is rounded", { 1000, -1, -1, -1, { { 0, intro }, { 127.6, drop } } }, S::Cut, 32, 128 },
    };
    for (const auto& c : cases)
    {
        const Track track (c.track);
        EXPECT_EQ (mixplan::incomingStartBeat (track.view, c.start, c.style), c.expected) << c.what;
    }
}

TEST (MixPlan, WholePlanAndTheMostExtremeValues)
{
    // A plan joins the three steps: AUTO MIX between A minor and C at a played 124 bpm.
    const Track playing ({ 1000, 0, -1, 200 });
    const Track incoming ({ 1000, 0, 70.2 });
    mixplan::PlanInput input;
    input.playing = playing.view;
    input.playing.key = Am;
    input.incoming = incoming.view;
    input.incoming.key = C;
    input.incoming.bpm = 128.0;
    input.playingBeat = 100.0;
    input.playingTempoBpm = 124.0;
    // Style and mix length keep their defaults. 124 against 128 is 3.2 %, so the bass swap is
    // chosen and lasts 64 beats. That length feeds the next step, 200 - 32 = 168 and so phrase
    // 160, which is why the style has to be settled before the start.
    auto plan = mixplan::planMix (input);
    EXPECT_EQ (plan.style, mixplan::BassSwap);
    EXPECT_EQ (plan.lengthBeats, 64.0);
    EXPECT_EQ (plan.mixStartBeat, 160.0);
    EXPECT_EQ (plan.incomingStartBeat, 96.0);

    input.playingTempoBpm = 0.0; // falls back to the record's 120: 6.7 % apart
    EXPECT_EQ (mixplan::planMix (input).style, mixplan::EchoOut);

    // What the collection file lets through: 1000 bpm, a first beat a billion seconds away, half an
    // hour of audio, and two hundred sections, breaks among them, in no particular order.
    std::vector<zuv::analysis::Section> sections;
    // The types repeat as MAIN, break, build, so two sections in three are ones the searches try
    // to avoid, and neither search finds a long clear stretch.
    for (int i = 0; i < 200; ++i)
        sections.push_back ({ std::fmod (i * 7.919, 1800.0), i % 3 == 0 ? mainPart : (i % 3 == 1 ? breakdown : build) });

    // At 1000 bpm a billion seconds are about 1.67e10 beats, more than a 32-bit int can hold. The
    // two signs put the whole track at huge positive or huge negative beats, so both rounding
    // directions and the search limits are exercised.
    for (const double firstBeat : { -1.0e9, 1.0e9 })
    {
        TrackView extreme;
        extreme.bpm = 1000.0;
        extreme.firstBeatSec = firstBeat;
        extreme.phraseStartSec = 1.0e9;
        extreme.kickStartSec = 3.0;
        extreme.kickEndSec = 1790.0;
        extreme.sections = sections;
        extreme.lengthSec = 1800.0;
        extreme.key = C;

        input.playing = extreme;
        input.incoming = extreme;
        // Halfway through the track, expressed on the same shifted beat scale that the plan
        // answers in.
        input.playingBeat = mixplan::beatAt (extreme, 900.0);
        input.playingTempoBpm = 1000.0;
        // A fixed blend keeps the 64-beat length and the search around breaks in play. The mix
        // length is still the one from the first plan, as input is reused.
        input.style = mixplan::BassSwap;

        // How long this takes is bench_autodj's to measure; here it must only come back sound.
        plan = mixplan::planMix (input);

        // The end is converted with the planner's own clock, so the limit shifts with the first
        // beat; comparing with 1800 s x 1000 / 60 = 30000 beats would be wrong for both signs.
        const double end = mixplan::beatAt (extreme, extreme.lengthSec);
        EXPECT_GT (plan.mixStartBeat, input.playingBeat);
        EXPECT_LE (plan.mixStartBeat, end);
        // With the first beat at +1e9 s all the audio lies at negative beats, yet the incoming
        // start must not drop below 0.
        EXPECT_GE (plan.incomingStartBeat, 0.0);
        EXPECT_TRUE (std::isfinite (plan.incomingStartBeat));
    }
}
