/*
 * Checks the live mixer panel: which parameter, text, colour and tooltip its widgets carry, where
 * a resize puts them, and what is painted. The first fixture builds a panel straight on a
 * processor with no audio running. The second opens the whole editor and plays the part of the
 * audio device and the timer, so levels travel from processBlock to the meters by exact counts of
 * ticks. Painted results are read by counting pixels of a colour within areas taken from the
 * panel's own layout.
 */
#include "ui/MixerPanel.h"

#include "app/Parameters.h"
#include "app/QuibeProcessor.h"
#include "control/MidiLearn.h"
#include "engine/DeckEngineTestRig.h"
#include "support/MessagePump.h"
#include "support/RepaintRecorder.h"
#include "support/TempHome.h"
#include "support/UiProbe.h"
#include "ui/Colours.h"
#include "ui/EditorFixture.h"
#include "ui/QuibeEditor.h"
#include "ui/TezzLookAndFeel.h"

#include <gtest/gtest.h>

using zuv::MixerPanel;
using zuv::test::UiProbe;
using R = juce::Rectangle<int>;
namespace colours = zuv::colours;

namespace
{
/** What a user and MIDI learn see of one widget. */
struct Seen
{
    juce::String id; ///< the learn tag's target
    int mode = -1;   ///< the learn tag's mode
    juce::String text;
    juce::Colour colour;
    juce::String tooltip;
};

// Reads the widget by its real type, as each kind keeps its colour under another colour id. A
// fader has no text, so that stays empty; a type not handled here keeps every field after the
// learn tag at its default.
Seen seen (juce::Component& widget)
{
    Seen s;
    const auto choices = zuv::learnChoicesOf (widget);
    // With no choice or several, id stays empty and mode -1. The expected rows use only modes 0
    // and 1, so such a widget fails the comparison instead of passing by chance.
    if (choices.size() == 1)
    {
        s.id = choices[0].target;
        s.mode = choices[0].mode;
    }
    if (auto* knob = dynamic_cast<zuv::Knob*> (&widget))
    {
        s.text = knob->caption.getText();
        s.colour = knob->slider.findColour (juce::Slider::rotarySliderFillColourId);
        s.tooltip = knob->slider.getTooltip();
    }
    else if (auto* button = dynamic_cast<zuv::ParamButton*> (&widget))
    {
        s.text = button->getButtonText();
        s.colour = button->findColour (juce::TextButton::buttonOnColourId);
        s.tooltip = button->getTooltip();
    }
    else if (auto* fader = dynamic_cast<zuv::Fader*> (&widget))
    {
        s.colour = fader->findColour (juce::Slider::trackColourId);
        s.tooltip = fader->getTooltip();
    }
    return s;
}

/** A processor and its mixer panel at the editor's usual 310 x 453, drawn in the interface's look. */
class MixerPanelTest : public zuv::test::TempHomeTest
{
protected:
    MixerPanelTest()
    {
        panel.setLookAndFeel (&look);
        panel.setSize (310, 453);
    }
    // Lets go of the look while it is still alive; a component must not refer to a LookAndFeel
    // that has been destroyed.
    ~MixerPanelTest() override { panel.setLookAndFeel (nullptr); }

    // Order matters: panel is built from processor and draws with look, so it has to come last to
    // be destroyed first.
    QuibeProcessor processor;
    zuv::TezzLookAndFeel look;
    MixerPanel panel { processor };
};

/** The caption colour: textDim brightened by 0.4, written out channel by channel. */
const juce::Colour kCaption (167, 169, 172);
} // namespace

TEST_F (MixerPanelTest, EveryWidgetOnItsParameterWithItsTextColourTooltipAndLearnTag)
{
    const auto expectWidget = [this] (juce::Component& widget, const Seen& expected)
    {
        const auto s = seen (widget);
        const auto what = expected.id;
        EXPECT_EQ (s.id, expected.id) << what;
        EXPECT_EQ (s.mode, expected.mode) << what;
        EXPECT_EQ (s.text, expected.text) << what;
        EXPECT_EQ (s.colour, expected.colour) << what;
        EXPECT_EQ (s.tooltip, expected.tooltip) << what;
        // getParameter returns null for an unknown id, so a tag that matches the row but names no
        // parameter still fails.
        EXPECT_NE (processor.parameters.getParameter (s.id), nullptr) << what << " is a parameter";
    };

    const juce::String kill = "Kill: cut this band";
    for (int d = 0; d < 2; ++d)
    {
        const auto& c = *panel.channels[(size_t) d];
        const auto C = d == 0 ? colours::deckA : colours::deckB;
        // Builds the deck's parameter id: "gain" becomes gain_a for deck 0 and gain_b for deck 1.
        const auto id = [d] (const char* name) { return juce::String (name) + (d == 0 ? "_a" : "_b"); };
        const struct
        {
            juce::Component* widget;
            Seen expected;
        } rows[] = {
            { c.gain.get(), { id ("gain"), 0, "GAIN", C, "Gain (on top of the track's auto gain)" } },
            { c.high.get(), { id ("eqHigh"), 0, "HI", C, "" } },
            { c.mid.get(), { id ("eqMid"), 0, "MID", C, "" } },
            { c.low.get(), { id ("eqLow"), 0, "LOW", C, "" } },
            { c.filter.get(), { id ("filter"), 0, "FILTER", C, "Filter: left low-pass, right high-pass, centre off" } },
            { c.highKill.get(), { id ("killHigh"), 1, "K", C, kill } },
            { c.midKill.get(), { id ("killMid"), 1, "K", C, kill } },
            { c.lowKill.get(), { id ("killLow"), 1, "K", C, kill } },
            { c.cue.get(), { id ("cue"), 1, "CUE", colours::cue, "Cue: listen to this deck in the headphones (outputs 3-4)" } },
            { c.fader.get(), { id ("fader"), 0, "", C, "" } },
        };
        for (const auto& row : rows)
            expectWidget (*row.widget, row.expected);
        EXPECT_TRUE (zuv::learnChoicesOf (c.meter).empty());
        EXPECT_EQ (dynamic_cast<juce::Slider&> (*c.fader).getSliderStyle(), juce::Slider::LinearVertical);

        for (auto* knob : c.knobs())
        {
            EXPECT_FALSE (knob->caption.isVisible()) << "the panel draws the strip's captions";
            EXPECT_EQ (knob->slider.getBounds(), knob->getLocalBounds()) << "its slider fills the knob";
        }
    }

    // The centre's parameters belong to neither deck, so their ids carry no suffix.
    const struct
    {
        juce::Component* widget;
        Seen expected;
    } centre[] = {
        { &panel.masterKnob, { "master", 0, "MASTER", colours::glow, "" } },
        { &panel.cueMixKnob,
          { "cueMix", 0, "CUE MIX", colours::cue, "Headphones: left = cued decks only, right = the master mix" } },
        { &panel.cueVolKnob, { "cueVol", 0, "CUE VOL", colours::cue, "" } },
        { &panel.quantizeButton,
          { "quantize", 1, "QUANT", colours::glow,
            "Quantize: hot cues, loops and jumps snap to the beat grid and keep the deck in time" } },
        { &panel.crossfader, { "xfader", 0, "", colours::glow, "" } },
    };
    for (const auto& row : centre)
        expectWidget (*row.widget, row.expected);
    for (auto* knob : { &panel.masterKnob, &panel.cueMixKnob, &panel.cueVolKnob })
    {
        EXPECT_TRUE (knob->caption.isVisible()) << knob->caption.getText();
        // These knobs keep 13 px at the top for their own caption: of the master knob's 62 px the
        // slider gets 49.
        EXPECT_EQ (knob->slider.getBounds(), knob->getLocalBounds().withTrimmedTop (13)) << "below its own caption";
    }
    EXPECT_EQ (panel.crossfader.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_TRUE (panel.masterMeter.stereo);
    EXPECT_FALSE (panel.channels[0]->meter.stereo);
    EXPECT_FALSE (panel.channels[1]->meter.stereo);

    // The children in the order MIDI learn walks them: strip A, strip B, the centre.
    std::vector<juce::Component*> order;
    for (const auto& c : panel.channels)
    {
        for (auto* knob : c->knobs())
            order.push_back (knob);
        for (auto* k : c->kills())
            order.push_back (k);
        order.insert (order.end(), { c->cue.get(), c->fader.get(), &c->meter });
    }
    // Child order is also drawing order in JUCE, so limiterLabel, last here, is painted over
    // masterMeter, whose foot it covers.
    order.insert (order.end(), { &panel.masterKnob, &panel.cueMixKnob, &panel.cueVolKnob, &panel.quantizeButton,
                                 &panel.masterMeter, &panel.crossfader, &panel.limiterLabel });
    const auto& children = panel.getChildren();
    ASSERT_EQ ((size_t) children.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
    {
        EXPECT_EQ (children[(int) i], order[i]) << "child " << i;
        EXPECT_EQ (order[i]->isVisible(), order[i] != &panel.limiterLabel) << "child " << i;
    }
}

TEST_F (MixerPanelTest, ResizedPlacesTheWidgetsAndRebuildsTheCaptions)
{
    // The fixture already has 453, so the first pass checks the constructor's size; 400 and 120
    // then force a new layout.
    for (int h : { 453, 400, 120 })
    {
        panel.setSize (310, h);
        const auto l = zuv::MixerLayout::of (310, h);
        std::vector<MixerPanel::Caption> expected;
        for (size_t d = 0; d < 2; ++d)
        {
            const auto& c = *panel.channels[d];
            const auto& s = l.strips[d];
            const char* texts[] = { "GAIN", "HI", "MID", "LOW", "FILTER" };
            for (size_t r = 0; r < 5; ++r)
            {
                EXPECT_EQ (c.knobs()[r]->getBounds(), s.knobs[r]) << h;
                expected.push_back ({ texts[r], s.captions[r] });
            }
            for (size_t k = 0; k < 3; ++k)
                EXPECT_EQ (c.kills()[k]->getBounds(), s.kills[k]) << h;
            EXPECT_EQ (c.cue->getBounds(), s.cue) << h;
            EXPECT_EQ (c.fader->getBounds(), s.fader) << h;
            EXPECT_EQ (c.meter.getBounds(), s.meter) << h;
        }
        EXPECT_EQ (panel.masterKnob.getBounds(), l.master) << h;
        EXPECT_EQ (panel.cueMixKnob.getBounds(), l.cueMix) << h;
        EXPECT_EQ (panel.cueVolKnob.getBounds(), l.cueVol) << h;
        EXPECT_EQ (panel.quantizeButton.getBounds(), l.quantize) << h;
        EXPECT_EQ (panel.masterMeter.getBounds(), l.masterMeter) << h;
        EXPECT_EQ (panel.crossfader.getBounds(), l.crossfader) << h;
        EXPECT_EQ (panel.limiterLabel.getBounds(), l.limiter) << h;

        // Ten captions, five per deck, after each size. Appending would give 20 at the second
        // height.
        ASSERT_EQ (panel.captions.size(), expected.size()) << h << ": rebuilt, not appended";
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (panel.captions[i].text, expected[i].text) << h;
            EXPECT_EQ (panel.captions[i].bounds, expected[i].bounds) << h;
        }
    }
}

TEST_F (MixerPanelTest, PaintsLettersCaptionsAndQuantizeInTheirColours)
{
    const auto shot = UiProbe::of (panel, "mixer");
    const auto& l = panel.currentLayout();

    // This point is midway between the decks and above the letters, which start at y 6, so nothing
    // but the background is drawn there.
    EXPECT_TRUE (shot.is (155, 3, colours::panel)) << "panel background";
    EXPECT_GT (shot.count (l.letters[0], colours::deckA), 10) << "A in deck A's colour";
    EXPECT_EQ (shot.count (l.letters[0], colours::deckB), 0);
    EXPECT_GT (shot.count (l.letters[1], colours::deckB), 10) << "B in deck B's colour";
    EXPECT_EQ (shot.count (l.letters[1], colours::deckA), 0);

    // Captions on the strips' outer sides: deck A's at the left edge, deck B's at the right.
    for (const auto& strip : l.strips)
        for (size_t r = 0; r < 5; ++r)
            EXPECT_GT (shot.count (strip.captions[r], kCaption, 12), 3) << "caption " << r;

    for (const auto& letter : l.crossfaderLetters)
        EXPECT_GT (shot.count (letter, colours::textDim, 12), 3) << "crossfader end letter";

    // QUANT starts on (the parameter's default): glow fill with dark text.
    const auto q = l.quantize;
    // The button is 76 x 26, so the fill has to cover more than 988 pixels; the text takes some of
    // the rest.
    EXPECT_GT (shot.count (q, colours::glow), q.getWidth() * q.getHeight() / 2);
    EXPECT_GT (shot.count (q, juce::Colour (0xFF111213), 40), 5) << "dark text";

    zuv::setParameterValue (processor.parameters, "quantize", 0.0f);
    // The button follows the parameter through the message thread, so messages are pumped until it
    // has switched; a picture taken at once could still show it on.
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return ! panel.quantizeButton.getToggleState(); }));
    const auto off = UiProbe::of (panel, "quantize-off");
    EXPECT_EQ (off.count (q, colours::glow), 0);
    EXPECT_GT (off.count (q, colours::control), q.getWidth() * q.getHeight() / 2);
    EXPECT_GT (off.count (q, colours::text, 40), 5) << "light text";
}

namespace
{
/** The editor on a prepared processor whose deck A can play a generated track; the test drives
    audio blocks and editor ticks itself, as the device and the 60 Hz timer would. */
class MixerInTheEditorTest : public zuv::test::EditorFixture
{
protected:
    static constexpr double kRate = 48000.0;
    static constexpr int kBlock = 400; ///< two blocks are about one 60 Hz frame

    // Runs the ProcessorFixture step by name and opens the editor itself, which puts prepareToPlay
    // before the editor exists.
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        processor->prepareToPlay (kRate, kBlock);
        openEditor();
    }

    /** One frame: the audio of a 60th of a second, then one editor tick. */
    void frames (int n)
    {
        // Four channels: the main pair and the headphone pair on outputs 3-4.
        juce::AudioBuffer<float> audio (4, kBlock);
        juce::MidiBuffer midi;
        for (int i = 0; i < n; ++i)
        {
            processor->processBlock (audio, midi);
            processor->processBlock (audio, midi);
            // The tick comes after the blocks, so it shows the levels they have just produced.
            // Calling it directly keeps the number of meter updates exact, one per frame.
            editor->timerCallback();
        }
    }

    /** Lit pixels (any segment colour) in an area of the mixer's picture. */
    static int lit (const UiProbe& shot, R area)
    {
        int n = 0;
        for (auto colour : { 0xFF4FD18B, 0xFFFFB347, 0xFFFF3030 })
            n += shot.count (area, juce::Colour (colour));
        return n;
    }
};
} // namespace

TEST_F (MixerInTheEditorTest, MetersLightForThePlayingDeckAndGoDarkAndQuietOnceItsPeakHasFallen)
{
    auto& mixer = editor->mixer;
    const auto& l = mixer.currentLayout();
    const auto meterA = l.strips[0].meter, meterB = l.strips[1].meter, master = l.masterMeter;
    // Splits the two columns around the gap: of 22 px the left part takes 0 to 10 and the right
    // part starts at 12.
    const auto masterLeft = master.withWidth (master.getWidth() / 2);
    const auto masterRight = master.withTrimmedLeft (master.getWidth() / 2 + 1);

    // Deck A plays a full-scale sine, deck B holds nothing.
    auto& a = processor->engines[0];
    a.setGrid (0.0, 0.0);
    // 30 seconds outlast the test, whose 250 frames come to little over four, so the sound stops
    // by the Pause and not by the track's end.
    a.setTrack (zuv::test::makeSine ((int) (30 * kRate), kRate, 440.0, 1.0f), 0.0, 1);
    a.post (zuv::DeckEngine::Cmd::Play);
    auto& recorder = zuv::test::RepaintRecorder::attachTo (*editor);
    frames (20);
    ASSERT_TRUE (a.isPlaying.load());

    const auto playing = UiProbe::of (mixer, "meters-playing");
    EXPECT_GT (lit (playing, meterA), 0) << "deck A's meter is lit";
    EXPECT_EQ (lit (playing, meterB), 0) << "deck B's stays dark";
    EXPECT_GT (lit (playing, masterLeft), 0) << "master left column";
    EXPECT_GT (lit (playing, masterRight), 0) << "master right column";

    // The signal stops: the level falls at once, the held peak waits 40 ticks and then falls.
    a.post (zuv::DeckEngine::Cmd::Pause);
    // Drops the repaints made while playing, so the check below sees only those after the pause.
    recorder.take();
    // 90 ticks fall inside the peak's descent. From 0 dB it holds for 39, then loses 51 x 0.01 and
    // stands near 0.44 of the scale, while the level itself is out by the 39th.
    frames (90);
    EXPECT_GT (lit (UiProbe::of (mixer, "meters-falling"), meterA), 0) << "the held peak is still falling";
    // The layout counts from the mixer's corner but the recorder sits on the editor, so the
    // mixer's position is added before comparing.
    const auto inEditor = [&] (R r) { return r + mixer.getPosition(); };
    EXPECT_TRUE (recorder.take().intersects (inEditor (meterA))) << "the falling meter asked to repaint";

    // Brings the silent ticks to 140. Even a peak at the very top would need about 39 + 100 = 139,
    // so every segment should be dark by now.
    frames (50);
    const auto fallen = UiProbe::of (mixer, "meters-fallen");
    EXPECT_EQ (lit (fallen, meterA), 0);
    EXPECT_EQ (lit (fallen, master), 0);
    recorder.take();

    // Other parts of the editor may still repaint, so each meter's area is tested instead of
    // asking for no repaint at all.
    frames (90);
    const auto after = recorder.take();
    for (auto meter : { meterA, meterB, master })
        EXPECT_FALSE (after.intersects (inEditor (meter))) << "no meter repaint once its peak is out";
}

TEST_F (MixerInTheEditorTest, LimiterReadoutShowsOverTheMasterMeterAboveHalfADecibel)
{
    const auto area = editor->mixer.currentLayout().limiter;
    // Its dark backing over the panel at both sides of the meter, and its orange text.
    const auto labelFill = UiProbe::over (juce::Colour (0xE0101418), colours::panel);
    // Both the orange text and the backing must be found, as amber meter segments have the same
    // orange. The backing is translucent, so its expected colour is the blend over the panel,
    // matched within 2 for rounding.
    const auto shown = [&] (const char* label)
    {
        const auto shot = UiProbe::of (editor->mixer, label);
        return shot.count (area, juce::Colour (0xFFFFB347), 60) > 3 && shot.count (area, labelFill, 2) > 20;
    };

    // Ticks without audio, which would publish the limiter's own reduction over the one set here.
    editor->timerCallback();
    EXPECT_FALSE (shown ("limiter-start")) << "hidden at start";

    // The readout needs strictly more than 0.5 dB: 0.5 stays hidden and 0.51 shows. The last row
    // goes back to 0 and checks that it hides again.
    const std::pair<float, bool> cases[] = { { 0.5f, false }, { 0.51f, true }, { 3.04f, true }, { 0.0f, false } };
    for (const auto& [db, visible] : cases)
    {
        processor->limiter.reductionDb = db;
        editor->timerCallback();
        EXPECT_EQ (shown ("limiter"), visible) << db;
    }
}
