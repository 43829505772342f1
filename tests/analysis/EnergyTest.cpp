#include "analysis/Energy.h"
#include "analysis/Signals.h"

#include <gtest/gtest.h>

using namespace zuv::analysis;
using namespace zuv::test;

constexpr double kRate = kMonoRate;

TEST (EnergyRating, SparsePadBelowDenseDrums)
{
    // A quiet pad with a soft kick on every other beat against loud kicks with sixteenth hats.
    const double bpm = 126.0, seconds = 30.0;
    auto sparse = silence (kRate, seconds, 1);
    addTones (sparse, kRate, { noteHz (57), noteHz (60), noteHz (64) }, 0.0, seconds, 0.05f);
    for (double t = 0.1; t < seconds; t += 120.0 / bpm)
        addHit (sparse, kRate, t, Hit::kick, 0.2f);

    auto dense = beatTrack (kRate, seconds, bpm, 0.1, Hit::kick, 1);
    for (double t = 0.1; t < seconds; t += 15.0 / bpm)
        addHit (dense, kRate, t, Hit::hat, 1.0f);

    const auto low = rateEnergy (channel0 (sparse), kRate, bpm, -1.0, -1.0);
    const auto high = rateEnergy (channel0 (dense), kRate, bpm, -1.0, -1.0);
    EXPECT_GE (low, 1);
    EXPECT_LE (high, 10);
    EXPECT_LT (low + 2, high);
}

TEST (EnergyRating, UnratedCases)
{
    const auto drums = channel0 (beatTrack (kRate, 30.0, 128.0, 0.1, Hit::kick, 1));
    EXPECT_EQ (rateEnergy (drums, kRate, 0.0, -1, -1), 0);       // no tempo
    EXPECT_EQ (rateEnergy (drums, kRate, 128.0, 10.0, 13.9), 0); // kick region under 4 s
    EXPECT_GT (rateEnergy (drums, kRate, 128.0, 10.0, 14.1), 0);
    EXPECT_GT (rateEnergy (drums, kRate, 128.0, 20.0, 10.0), 0);                            // end before start: whole track
    EXPECT_EQ (rateEnergy (std::vector<float> (44100 * 2, 0.0f), kRate, 128.0, -1, -1), 0); // silence
    EXPECT_EQ (rateEnergy ({ drums.begin(), drums.begin() + 3 * 11025 }, kRate, 128.0, -1, -1), 0);
    EXPECT_GT (rateEnergy (drums, kRate, 128.0, 25.0, 1.0e9), 0); // region clamped to the track
    EXPECT_EQ (rateEnergy (drums, kRate, 128.0, 29.0, 1.0e9), 0);
}
