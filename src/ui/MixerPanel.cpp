/*
 * Builds the mixer's two deck strips and the centre controls, places them and draws the lettering
 * around them. Each Channel makes the widgets of one deck, bound to that deck's parameters, and
 * the panel adds them as its children. resized takes every position from MixerLayout and keeps the
 * layout and a caption list, which paint then draws from, so a change of geometry has to pass
 * through resized before it shows.
 */
#include "ui/MixerPanel.h"

#include "app/Parameters.h"
#include "app/QuibeProcessor.h"
#include "ui/Colours.h"
#include "ui/LabelFont.h"
#include "ui/TezzLookAndFeel.h"

namespace zuv
{
namespace
{
const juce::String kKillTip { "Kill: cut this band" };
} // namespace

MixerPanel::Channel::Channel (QuibeProcessor& processor, int deck)
{
    auto& tree = processor.parameters;
    const auto colour = deck == 0 ? colours::deckA : colours::deckB;
    // Both helpers capture by reference and use locals of this constructor, so they must not be
    // kept beyond it. deckId picks the parameter for this deck, which lets the same code build
    // either strip.
    const auto knob = [&] (DeckParam param, const char* caption)
    { return std::make_unique<Knob> (tree, deckId (param, deck), caption, colour); };
    const auto button = [&] (DeckParam param, const char* text, juce::Colour on, const juce::String& tip)
    {
        auto b = std::make_unique<ParamButton> (tree, deckId (param, deck), text, on);
        b->setTooltip (tip);
        return b;
    };

    gain = knob (pGain, "Gain");
    high = knob (pEqHigh, "Hi");
    mid = knob (pEqMid, "Mid");
    low = knob (pEqLow, "Low");
    filter = knob (pFilter, "Filter");
    highKill = button (pKillHigh, "K", colour, kKillTip);
    midKill = button (pKillMid, "K", colour, kKillTip);
    lowKill = button (pKillLow, "K", colour, kKillTip);
    cue = button (pCue, "CUE", colours::cue, "Cue: listen to this deck in the headphones (outputs 3-4)");
    fader = std::make_unique<Fader> (tree, deckId (pFader, deck), true, colour);

    gain->slider.setTooltip ("Gain (on top of the track's auto gain)");
    filter->slider.setTooltip ("Filter: left low-pass, right high-pass, centre off");
}

// The order has to match MixerLayout::Row, because resized pairs knob and rectangle by index;
// swapping two entries would put a knob in another's row, along with its caption. The pointers are
// borrowed, and the Channel keeps ownership.
std::array<Knob*, MixerLayout::numRows> MixerPanel::Channel::knobs() const noexcept
{
    return { gain.get(), high.get(), mid.get(), low.get(), filter.get() };
}

// High, mid, low, as MixerLayout::killOfRow numbers them: the high row gives 0 and the low row 2.
std::array<ParamButton*, 3> MixerPanel::Channel::kills() const noexcept
{
    return { highKill.get(), midKill.get(), lowKill.get() };
}

// The ids of the centre controls are fixed strings, since these parameters belong to the whole
// mixer and not to a deck.
MixerPanel::MixerPanel (QuibeProcessor& p)
    : processor (p)
    , masterKnob (p.parameters, "master", "Master", colours::glow)
    , cueMixKnob (p.parameters, "cueMix", "Cue Mix", colours::cue)
    , cueVolKnob (p.parameters, "cueVol", "Cue Vol", colours::cue)
    , quantizeButton (p.parameters, "quantize", "QUANT", colours::glow)
    , crossfader (p.parameters, "xfader", false, colours::glow)
{
    // Children in MIDI learn's walk order: strip A, strip B, then the centre.
    for (int d = 0; d < 2; ++d)
    {
        // The new channel is stored in its slot first and the reference taken from there, so the
        // strip outlives this loop.
        auto& strip = *(channels[(size_t) d] = std::make_unique<Channel> (processor, d));

        // The panel draws these captions beside the knobs; each knob's slider then fills it.
        for (auto* knob : strip.knobs())
        {
            // Hidden, the label no longer takes a strip off the top in Knob::resized. Its text is
            // still needed: resized below reads it for the caption list. Adding the knob to the
            // panel later shows the knob itself, not this label.
            knob->caption.setVisible (false);
            knob->resized();
        }

        for (auto* knob : strip.knobs())
            addAndMakeVisible (*knob);
        for (auto* kill : strip.kills())
            addAndMakeVisible (*kill);
        addAndMakeVisible (*strip.cue);
        addAndMakeVisible (*strip.fader);
        addAndMakeVisible (strip.meter);
    }

    addAndMakeVisible (masterKnob);
    addAndMakeVisible (cueMixKnob);
    addAndMakeVisible (cueVolKnob);
    addAndMakeVisible (quantizeButton);
    addAndMakeVisible (masterMeter);
    addAndMakeVisible (crossfader);
    // Added after the master meter and so drawn in front of it, which the layout relies on when it
    // puts the limiter readout over the meter's foot.
    addAndMakeVisible (limiterLabel);

    // The strip meters keep the default of one column; only this one shows left and right.
    masterMeter.stereo = true;

    cueMixKnob.slider.setTooltip ("Headphones: left = cued decks only, right = the master mix");
    quantizeButton.setTooltip ("Quantize: hot cues, loops and jumps snap to the beat grid and keep the deck in time");

    limiterLabel.setFont (labelFont (9.5f));
    limiterLabel.setJustificationType (juce::Justification::centred);
    limiterLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFFFB347));
    limiterLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xE0101418));
    // Has to come after addAndMakeVisible, which would otherwise switch the label on again. It
    // starts out hidden.
    limiterLabel.setVisible (false);
}

void MixerPanel::resized()
{
    // Kept as a member because paint needs the rectangles of the letters, which have no component
    // of their own.
    layout = MixerLayout::of (getWidth(), getHeight());
    // The list is rebuilt on every call, five captions for each of two decks. Without the clear,
    // each resize would leave the old captions drawn at their former places.
    captions.clear();

    for (size_t d = 0; d < 2; ++d)
    {
        auto& strip = *channels[d];
        const auto& at = layout.strips[d];
        const auto knobs = strip.knobs();
        const auto kills = strip.kills();

        for (size_t r = 0; r < knobs.size(); ++r)
        {
            knobs[r]->setBounds (at.knobs[r]);
            // Row r serves both the knob and its caption, so the two stay side by side whatever
            // the row height.
            captions.push_back ({ knobs[r]->caption.getText().toUpperCase(), at.captions[r] });
        }
        for (size_t k = 0; k < kills.size(); ++k)
            kills[k]->setBounds (at.kills[k]);
        strip.cue->setBounds (at.cue);
        strip.fader->setBounds (at.fader);
        strip.meter.setBounds (at.meter);
    }

    masterKnob.setBounds (layout.master);
    cueMixKnob.setBounds (layout.cueMix);
    cueVolKnob.setBounds (layout.cueVol);
    quantizeButton.setBounds (layout.quantize);
    masterMeter.setBounds (layout.masterMeter);
    crossfader.setBounds (layout.crossfader);
    limiterLabel.setBounds (layout.limiter);
}

void MixerPanel::paint (juce::Graphics& g)
{
    // Comes first so that the lettering lands on top of it. Child components are painted after
    // this method returns, so the widgets cover any text they overlap.
    fillPanel (g, getWidth(), getHeight());

    g.setFont (labelFont (16.0f));
    g.setColour (colours::deckA);
    g.drawText ("A", layout.letters[0], juce::Justification::centred, false);
    g.setColour (colours::deckB);
    g.drawText ("B", layout.letters[1], juce::Justification::centred, false);

    g.setFont (labelFont (9.5f));
    g.setColour (colours::textDim.brighter (0.4f));
    // The last argument lets a caption too wide for its column end in an ellipsis; the single
    // letters are drawn without one.
    for (const auto& caption : captions)
        g.drawText (caption.text, caption.bounds, juce::Justification::centred, true);

    // The font and colour set for the captions would carry over, so both are set again for the
    // smaller letters at the crossfader's ends.
    g.setFont (labelFont (10.0f));
    g.setColour (colours::textDim);
    g.drawText ("A", layout.crossfaderLetters[0], juce::Justification::centred, false);
    g.drawText ("B", layout.crossfaderLetters[1], juce::Justification::centred, false);
}
} // namespace zuv
