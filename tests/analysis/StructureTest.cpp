#include "analysis/Structure.h"
#include "analysis/Analysis.h"
#include "analysis/Signals.h"

#include <gtest/gtest.h>

using namespace zuv::analysis;
using namespace zuv::test;

namespace
{
std::vector<bool> bars (const char* pattern) // 'k' a kick bar, '.' none
{
    std::vector<bool> flags;
    for (const char* c = pattern; *c != 0; ++c)
        flags.push_back (*c == 'k');
    return flags;
}

Structure gridOf (size_t numBars, double downbeat = 0.0)
{
    Structure s;
    s.firstBeat = downbeat;
    s.kickBars.assign (numBars, true);
    return s;
}
} // namespace

TEST (ChangeOutliers, ShortListsAndFlatChanges)
{
    // Fewer rows than the two that never score: no wrap-around of the index arithmetic.
    EXPECT_TRUE (changeOutliers ({}, 0).empty());
    EXPECT_EQ (changeOutliers ({ { 1, 2, 3 } }, 0), std::vector<double> (1, 0.0));
    EXPECT_EQ (changeOutliers ({ { 1, 2, 3 }, { 9, 9, 9 } }, 0), std::vector<double> (2, 0.0));

    // Every row differs from the one before by the same amount: nothing stands out.
    std::vector<FeatureRow> ramp;
    for (int i = 0; i < 20; ++i)
        ramp.push_back ({ (double) i, 0.0, 0.0 });
    for (auto s : changeOutliers (ramp, 0))
        EXPECT_EQ (s, 0.0);

    // A jump scores unless it lies in the skipped head or the last two rows.
    std::vector<FeatureRow> step (20, FeatureRow { 0.0, 0.0, 0.0 });
    for (size_t i = 0; i < step.size(); ++i)
        step[i][0] = (i % 2 == 0 ? 0.0 : 0.01) + (i >= 10 ? 5.0 : 0.0);
    const auto scores = changeOutliers (step, 2);
    EXPECT_GT (scores[10], 100.0);
    for (size_t i = 0; i < scores.size(); ++i)
        if (i != 10)
            EXPECT_EQ (scores[i], 0.0) << i;
    EXPECT_EQ (changeOutliers (step, 11)[10], 0.0);
    EXPECT_EQ (changeOutliers (step, 100), std::vector<double> (20, 0.0));
}

TEST (KickRun, BridgesSingleGapsAndNeedsFourBars)
{
    struct Case
    {
        const char* pattern;
        int start, end;
    };
    const Case cases[] = {
        { "kkkk.kkkk..", 0, 9 },            // one bar bridged, ends at the first of two empty bars
        { "kkkk..", 0, 4 },                 // exactly four bars count
        { "kkk..", -1, -1 },                // three do not
        { "..kkkk........kkkkk..", 2, 19 }, // two runs: start of the first, end of the second
        { "kkkkkk", 0, 6 },                 // lasts to the last bar
        { "kkkkk.", 0, 5 },                 // only the last bar without kick
        { "", -1, -1 },
        { "......", -1, -1 },
    };
    for (const auto& c : cases)
    {
        const auto run = kickRun (bars (c.pattern));
        EXPECT_EQ (run.first, c.start) << c.pattern;
        EXPECT_EQ (run.second, c.end) << c.pattern;
    }
}

TEST (LabelSections, PhraseBoundaries)
{
    // Flat presence and kicks everywhere: one MAIN section; the boundaries show through a level step.
    struct Case
    {
        size_t numBars;
        int offset;
        std::vector<int> starts; // first bar of each phrase
    };
    const Case cases[] = {
        { 20, 0, { 0, 8, 16 } },
        { 19, 0, { 0, 8 } },
        { 16, 3, { 0, 3, 11 } },
        { 4, 5, { 0 } },
    };
    for (const auto& c : cases)
    {
        // Alternate the kick per phrase so every boundary becomes a section boundary.
        auto grid = gridOf (c.numBars, 1.0);
        for (size_t i = 0; i < c.starts.size(); ++i)
        {
            const int from = c.starts[i], to = i + 1 < c.starts.size() ? c.starts[i + 1] : (int) c.numBars;
            for (int k = from; k < to; ++k)
                grid.kickBars[(size_t) k] = i % 2 == 0;
        }
        const auto sections = labelSections (grid, c.offset, 2.0, [] (int) { return 1.0; });
        ASSERT_EQ (sections.size(), c.starts.size()) << c.numBars << " bars from " << c.offset;
        EXPECT_EQ (sections[0].start, 0.0);
        for (size_t i = 1; i < sections.size(); ++i)
            EXPECT_DOUBLE_EQ (sections[i].start, 1.0 + 2.0 * c.starts[i]);
    }
}

TEST (LabelSections, LabelsFromKickLevelAndRise)
{
    // One phrase per entry: kick or not, level in dB (flat over its bars) or a rise over it.
    struct PhraseShape
    {
        bool kick;
        double levelDb;
        double riseDb = 0.0;
    };
    struct Case
    {
        const char* name;
        std::vector<PhraseShape> phrases;
        std::vector<int> labels; // per section
    };
    const Case cases[] = {
        { "intro main break drop drop main outro",
          { { false, -10 }, { true, -10 }, { false, -10 }, { true, -10 }, { true, -10 }, { true, -10 }, { false, -10 } },
          { 0, 1, 2, 4, 1, 5 } },
        { "a break runs into the build, the build drops",
          { { true, -10 }, { false, -10 }, { false, -20, 10.0 }, { true, -10 }, { true, -10 } },
          { 1, 2, 3, 4 } },
        { "a rise of 4 dB is a build, 3.99 dB a break",
          { { true, -10 }, { false, -20, 4.001 }, { true, -10 }, { false, -20, 3.99 }, { true, -10 }, { true, -10 } },
          { 1, 3, 4, 2, 4 } },
        { "quiet kick phrases at the start join the intro",
          { { true, -20 }, { true, -19 }, { true, -10 }, { true, -9 }, { true, -9 } },
          { 0, 1 } },
        { "quiet kick phrases at the end join the outro", { { true, -9 }, { true, -9 }, { true, -13 } }, { 1, 5 } },
        { "only the first phrase kicks", { { true, -10 }, { false, -10 }, { false, -10 } }, { 1, 5 } },
        { "no kick at all", { { false, -10 }, { false, -3 } }, { 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const size_t numBars = 8 * c.phrases.size();
        auto grid = gridOf (numBars, 0.5);
        std::vector<double> presence (numBars);
        double loudest = 0.0;
        for (const auto& shape : c.phrases)
            loudest = std::max (loudest, std::pow (10.0, shape.levelDb / 10.0));
        const double eps = 0.001 * loudest; // the floor the rise is measured over
        for (size_t p = 0; p < c.phrases.size(); ++p)
            for (size_t k = 0; k < 8; ++k)
            {
                const auto& shape = c.phrases[p];
                grid.kickBars[8 * p + k] = shape.kick;
                // A rise puts the last two bars riseDb above the first two.
                const double head = std::pow (10.0, shape.levelDb / 10.0);
                presence[8 * p + k] = k >= 6 ? std::pow (10.0, shape.riseDb / 10.0) * (head + eps) - eps : head;
            }
        const auto sections = labelSections (grid, 0, 2.0, [&] (int k) { return presence[(size_t) k]; });
        ASSERT_EQ (sections.size(), c.labels.size());
        for (size_t i = 0; i < sections.size(); ++i)
            EXPECT_EQ (sections[i].label, c.labels[i]) << i;
    }
}

TEST (DetectStructure, TooFewBeatsChangeNothing)
{
    // 120 BPM from 0.1 s: 7.9 s hold 15 whole beats, 8.3 s hold 16.
    auto shortTrack = beatTrack (11025.0, 7.9, 120.0, 0.1, Hit::kick, 1);
    const auto mono = [] (const juce::AudioBuffer<float>& b)
    { return std::vector<float> (b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples()); };
    const auto a = detectStructure (mono (shortTrack), 11025.0, 120.0, 0.1);
    EXPECT_EQ (a.firstBeat, 0.1);
    EXPECT_EQ (a.kickStart, -1.0);
    EXPECT_TRUE (a.kickBars.empty());

    auto longer = beatTrack (11025.0, 8.3, 120.0, 0.1, Hit::kick, 1);
    const auto b = detectStructure (mono (longer), 11025.0, 120.0, 0.1);
    EXPECT_EQ (b.kickBars.size(), 4u);
    EXPECT_EQ (b.phraseStart, -1.0); // fewer than 64 beats: no phrase, no sections
    EXPECT_TRUE (b.sections.empty());
    const double shift = (b.firstBeat - 0.1) / 0.5;
    EXPECT_NEAR (shift, std::round (shift), 1e-9);

    // Empty and degenerate inputs.
    EXPECT_EQ (detectStructure ({}, 11025.0, 120.0, 0.1).firstBeat, 0.1);
    EXPECT_EQ (detectStructure (mono (longer), 11025.0, std::numeric_limits<double>::quiet_NaN(), 0.1).kickStart, -1.0);
    const auto silent = detectStructure (std::vector<float> (11025 * 40, 0.0f), 11025.0, 120.0, 0.0);
    EXPECT_EQ (silent.kickStart, -1.0);
    EXPECT_EQ (silent.kickEnd, -1.0);
}

TEST (DetectStructure, BarLinesFollowTheLoudestKick)
{
    // A steady rock loop: a kick on the first beat of the bar, one 6 dB softer on the third, a snare
    // on the second and fourth, hats on every beat. The loop repeats exactly, so its beat-to-beat
    // changes (kick to snare, snare to kick) say nothing about where the bar starts, and a track that
    // begins inside the bar has a first audible beat that is no downbeat.
    //  - startSlot: the beat of the bar the track begins on (0 the downbeat, 3 a one-beat pickup);
    //  - tempoFactor 2: the structure stage is handed twice the music's tempo, so its bars are half
    //    bars; its phrase start must still be a whole bar line of the music.
    struct Case
    {
        const char* name;
        double bpm;
        int startSlot, tempoFactor;
    };
    const Case cases[] = {
        { "starts on the downbeat", 124.0, 0, 1 },
        { "starts on the second beat", 124.0, 1, 1 },
        { "one-beat pickup", 96.0, 3, 1 },
        { "twice the tempo", 84.0, 0, 2 },
        { "twice the tempo, from the third beat", 84.0, 2, 2 },
    };
    const double rate = 11025.0, first = 0.2;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const double beat = 60.0 / c.bpm, seconds = 120.0;
        auto buffer = silence (rate, seconds, 1);
        int index = 0;
        for (double t = first; t + beat < seconds; t += beat, ++index)
        {
            const int slot = (c.startSlot + index) % 4;
            if (slot % 2 == 0)
                addHit (buffer, rate, t, Hit::kick, slot == 0 ? 1.0f : 0.5f);
            else
                addHit (buffer, rate, t, Hit::click, 0.7f);
            addHit (buffer, rate, t, Hit::hat, 0.3f);
        }
        const std::vector<float> mono (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
        const auto s = detectStructure (mono, rate, c.bpm * c.tempoFactor, first);

        const double bar = 4.0 * beat, downbeat = first + (double) ((4 - c.startSlot) % 4) * beat;
        const auto offBar = [&] (double t)
        {
            const double d = std::fmod (t - downbeat + 100.0 * bar, bar);
            return std::min (d, bar - d);
        };
        if (c.tempoFactor == 1)
            EXPECT_NEAR (s.firstBeat, downbeat, 0.001);
        ASSERT_GE (s.phraseStart, 0.0);
        EXPECT_LT (offBar (s.phraseStart), 0.001) << s.phraseStart;
    }
}

// The arranged track: intro without kick, main, break, build, drop, outro at a known tempo.
class ArrangedStructure : public ::testing::TestWithParam<double>
{
};

TEST_P (ArrangedStructure, PhraseKickAndSections)
{
    const double bpm = GetParam();
    const auto track = arrangedTrack (44100.0, bpm, 0.3, 3, standardPlan());
    const auto r = analyse (track.buffer, track.sampleRate, nullptr);
    ASSERT_TRUE (r.finished);
    const double beat = 60.0 / bpm, bar = track.barSec();

    ASSERT_NEAR (r.bpm, bpm, 0.05);
    EXPECT_NEAR (r.firstBeat, track.downbeatSec, 0.02);
    EXPECT_NEAR (r.phraseStart, track.phraseStartSec, 0.02);
    EXPECT_NEAR (r.kickStart, track.kickStartSec, beat);
    EXPECT_NEAR (r.kickEnd, track.kickEndSec, beat);

    ASSERT_EQ (r.sections.size(), track.sections.size());
    for (size_t i = 0; i < r.sections.size(); ++i)
    {
        EXPECT_EQ (r.sections[i].label, track.sections[i].second) << i;
        EXPECT_NEAR (r.sections[i].start, track.sections[i].first, bar) << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Tempi, ArrangedStructure, ::testing::Values (124.0, 174.0));
