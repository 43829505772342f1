/*
 * Arranges the decks, mixer, browser and auto DJ bar and connects them to the processor. Readings
 * are polled: the 60 Hz timer takes peaks, limiter reduction, link status and load and passes them
 * to the widgets. Commands arrive through clicks, keys and the processor's onUiAction callback.
 * The settings popup and the learn overlay exist only while open, and a request to close one from
 * its own callback is posted through callAsync, so it is not deleted while its code is still
 * running. resized() stores the layout that painting and both overlays use later.
 */
#include "ui/QuibeEditor.h"

#include "app/QuibeProcessor.h"
#include "control/Actions.h"
#include "engine/Meters.h"
#include "ui/Colours.h"
#include "ui/EditorView.h"
#include "ui/LabelFont.h"
#include "ui/Presenter.h"

namespace
{
constexpr int kGlowRadius = 10;
} // namespace

QuibeEditor::QuibeEditor (QuibeProcessor& p)
    : juce::AudioProcessorEditor (p)
    , processor (p)
    , deckA (p, 0)
    , deckB (p, 1)
    , mixer (p)
    , browser (p)
    , autoDjBar (p)
{
    // Set before the first updateLinkButton() below, which calls it.
    linkStatusSource = [this] { return zuv::LinkStatus::read (processor.linkSync); };

    setLookAndFeel (&lookAndFeel);
    // This order is also the order in which MIDI learn finds the controls.
    addAndMakeVisible (deckA);
    addAndMakeVisible (mixer);
    addAndMakeVisible (deckB);
    addAndMakeVisible (browser);
    addAndMakeVisible (autoDjBar);

    linkButton.onClick = [this] { linkClicked(); };
    addAndMakeVisible (linkButton);
    updateLinkButton();

    // The callback captures this, so the destructor has to clear it again.
    processor.onUiAction = [this] (int action, int deck) { handleUiAction (action, deck); };

    gearButton.onClick = [this] { showSettings(); };
    addAndMakeVisible (gearButton);

    // The framework told only the children present at setLookAndFeel; tell the whole tree now.
    sendLookAndFeelChange();

    setResizable (true, true);
    setResizeLimits (1280, 800, 2560, 1600);
    // Setting the size runs resized(), which lays out the children and builds the logo, so the
    // children are added before this.
    setSize (1500, 900);
    setWantsKeyboardFocus (true);
    startTimerHz (60);
}

QuibeEditor::~QuibeEditor()
{
    // The processor outlives the editor. Clearing the callback first keeps it from calling into an
    // editor that is being taken apart, and cancelling leaves no control armed without a window to
    // show it.
    processor.onUiAction = nullptr;
    processor.midiMap.cancelLearn();
    settingsPopup.reset();
    setLookAndFeel (nullptr); // it goes before the children do
    learnOverlay.reset();
}

// The source is called at once and then again from the timer, so it must not be an empty function.
void QuibeEditor::setLinkStatusSource (std::function<zuv::LinkStatus()> source)
{
    linkStatusSource = std::move (source);
    updateLinkButton();
}

void QuibeEditor::buildLogo()
{
    logoOutline = zuv::logoPath ("QUIBE");

    // The area and mask a drop shadow of this radius computes for the outline when nothing clips it.
    const auto area = logoOutline.getBounds().getSmallestIntegerContainer().expanded (kGlowRadius + 1);
    // The area reaches 11 pixels past the outline on each side, so a 100 by 20 outline gets a 122
    // by 42 mask. The mask's own pixels start at 0, so the outline is shifted by minus this origin
    // for drawing, and paint() puts the mask back at the origin.
    logoGlowOrigin = area.getPosition();
    logoGlowMask = juce::Image (juce::Image::SingleChannel, juce::jmax (area.getWidth(), 1), juce::jmax (area.getHeight(), 1),
                                true);
    // Without an outline the mask stays cleared, and paint() then adds no glow.
    if (logoOutline.isEmpty())
        return;

    juce::Graphics g (logoGlowMask);
    juce::Path shifted (logoOutline);
    shifted.applyTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()));
    juce::DropShadow (juce::Colours::white, kGlowRadius, {}).drawForPath (g, shifted);
}

void QuibeEditor::paint (juce::Graphics& g)
{
    g.fillAll (zuv::colours::background);

    g.setColour (zuv::colours::logoGlow);
    // The last argument uses the mask as a stencil filled with the current colour, so the glow
    // colour must be set before this. The blur itself is not recomputed on each paint.
    g.drawImageAt (logoGlowMask, logoGlowOrigin.x, logoGlowOrigin.y, true);
    g.setColour (zuv::colours::logo);
    g.fillPath (logoOutline);

    const auto cpu = zuv::CpuReadout::of (cpuLoad);
    g.setColour (cpu.colour);
    g.setFont (zuv::labelFont (10.5f));
    g.drawText (cpu.text, layout.cpuReadout, juce::Justification::centredRight, true);
}

void QuibeEditor::resized()
{
    layout = zuv::EditorLayout::of (getWidth(), getHeight());

    gearButton.setBounds (layout.gearButton);
    linkButton.setBounds (layout.linkButton);
    autoDjBar.setBounds (layout.autoDjBar);
    deckA.setBounds (layout.deckA);
    deckB.setBounds (layout.deckB);
    mixer.setBounds (layout.mixer);
    browser.setBounds (layout.browser);

    if (settingsPopup != nullptr)
    {
        // The anchor is set before the popup lays itself out. setBounds() calls resized() only
        // when the size changes, so the explicit call makes sure that a layout follows the new
        // anchor.
        settingsPopup->anchor = layout.gearButton;
        settingsPopup->setBounds (getLocalBounds());
        settingsPopup->resized();
    }

    if (learnOverlay != nullptr)
    {
        learnOverlay->setBounds (getLocalBounds());
        learnOverlay->banner = layout.learnBanner;
    }

    buildLogo();
}

bool QuibeEditor::keyPressed (const juce::KeyPress& key)
{
    // Esc belongs to MIDI learn mode, and without its overlay the editor leaves it alone. It first
    // disarms an armed control, then leaves.
    const auto mods = key.getModifiers();
    if (learnOverlay != nullptr && key.isKeyCode (juce::KeyPress::escapeKey)
        && ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()))
    {
        if (processor.midiMap.learning.load())
        {
            processor.midiMap.cancelLearn();
            learnOverlay->repaintIfMoved();
        }
        else
        {
            setLearnMode (false);
        }
        return true;
    }

    // Only Shift is checked, so the arrows also load when another modifier is held with it. Other
    // keys return false and stay available to the rest of the window.
    if (mods.isShiftDown())
    {
        if (key.isKeyCode (juce::KeyPress::leftKey))
        {
            browser.loadSelected (0);
            return true;
        }
        if (key.isKeyCode (juce::KeyPress::rightKey))
        {
            browser.loadSelected (1);
            return true;
        }
    }
    return false;
}

void QuibeEditor::handleUiAction (int action, int deck)
{
    using zuv::Action;
    // The action arrives as a plain number, and one that matches no action is dropped here. Known
    // actions without a case below have no effect in the editor.
    const auto known = zuv::actionFromNumber (action);
    if (! known)
        return;

    switch (*known)
    {
        case Action::load:
            browser.loadSelected (deck);
            break;
        case Action::browseUp:
            browser.moveSelection (-1);
            break;
        case Action::browseDown:
            browser.moveSelection (+1);
            break;
        case Action::autoDj:
            autoDjBar.toggle();
            break;
        default:
            break;
    }
}

void QuibeEditor::timerCallback()
{
    const auto k = tick;

    // A learn completed by the mapper's timer shows here, without a click.
    if (learnOverlay != nullptr)
        learnOverlay->repaintIfMoved();

    deckA.refresh();
    deckB.refresh();

    for (size_t d = 0; d < 2; ++d)
    {
        // Taken once and used for both sides, so the two cannot differ.
        const float peak = zuv::takePeak (processor.deckPeak[d]);
        mixer.channels[d]->meter.setLevels (peak, peak);
    }
    const float left = zuv::takePeak (processor.masterPeak[0]);
    const float right = zuv::takePeak (processor.masterPeak[1]);
    mixer.masterMeter.setLevels (left, right);

    // One reading serves both the text and the visibility, so they agree. The label is hidden at
    // exactly 0.5 dB and shown at 0.6.
    const float reduction = processor.limiter.reductionDb.load();
    const auto limiter = zuv::limiterText (reduction);
    if (mixer.limiterLabel.getText() != limiter)
        mixer.limiterLabel.setText (limiter, juce::dontSendNotification);
    if (mixer.limiterLabel.isVisible() != (reduction > 0.5f))
        mixer.limiterLabel.setVisible (reduction > 0.5f);

    // The slower jobs are picked by tick number, while the meters and decks above are served on
    // every tick.
    const auto duties = zuv::EditorTick::of (k);
    if (duties.autoDjAndLink)
    {
        autoDjBar.refresh();
        updateLinkButton();
    }

    tick = k + 1;

    if (duties.browser)
        browser.refresh();

    if (duties.cpuLoad)
    {
        // Clamped, so a measured load of 1.3 is kept as 1.0. Repainting just the top strip lets
        // paint() pick up the new value without redrawing the whole editor.
        cpuLoad = juce::jlimit (0.0f, 1.0f, (float) processor.loadMeter.getLoadAsProportion());
        repaint (layout.topStrip);
    }
}

void QuibeEditor::linkClicked()
{
    // The button has already flipped when onClick runs, so this is the state the user asked for.
    // If switching on fails, the button is set back and the reason is read from the status after
    // the attempt. A failure to switch off raises no alert.
    const bool on = linkButton.getToggleState();
    const bool ok = processor.setLinkEnabled (on);

    if (on && ! ok)
    {
        linkButton.setToggleState (false, juce::dontSendNotification);

        zuv::AlertModel alert;
        alert.icon = zuv::AlertModel::Icon::warning;
        alert.title = "Link";
        alert.message = juce::String::fromUTF8 (zuv::LinkSync::failureMessage (linkStatusSource().lastError).c_str());
        zuv::Presenter::current().showAlert (alert, nullptr);
    }

    updateLinkButton();
}

void QuibeEditor::updateLinkButton()
{
    const auto view = zuv::LinkButtonView::of (linkStatusSource());

    if (linkButton.getButtonText() != view.text)
        linkButton.setButtonText (view.text);
    // Without notification, because this also runs from the timer and a notification would run
    // linkClicked() as if the user had pressed the button.
    linkButton.setToggleState (view.on, juce::dontSendNotification);

    // Removing the colour, rather than setting a normal one, gives the text back to the look and
    // feel once the warning ends.
    if (view.warning)
        linkButton.setColour (juce::ToggleButton::textColourId, juce::Colour (zuv::LinkButtonView::kWarningColour));
    else
        linkButton.removeColour (juce::ToggleButton::textColourId);

    if (linkButton.getTooltip() != view.tooltip)
        linkButton.setTooltip (view.tooltip);
}

void QuibeEditor::showSettings()
{
    // The gear works as a switch: a second click closes the open popup.
    if (settingsPopup != nullptr)
    {
        settingsPopup.reset();
        return;
    }

    const auto self = juce::Component::SafePointer<QuibeEditor> (this);
    auto panel = std::make_unique<zuv::SettingsPanel> (processor);
    // The popup goes before learn mode collects, so none of its controls is ever a learnable.
    panel->onMidiLearn = [self]
    {
        if (self == nullptr)
            return;
        // Posted, because resetting the popup destroys the panel whose callback is running now.
        // The editor may go before the posted call runs, so self is checked again there.
        juce::MessageManager::callAsync (
            [self]
            {
                if (self == nullptr)
                    return;
                self->settingsPopup.reset();
                self->setLearnMode (true);
            });
    };

    settingsPopup = std::make_unique<zuv::SettingsPopup> (std::move (panel), gearButton.getBounds());
    // Only this popup: a request that arrives after it was closed and another opened does nothing.
    settingsPopup->onClose = [self, popup = juce::Component::SafePointer<zuv::SettingsPopup> (settingsPopup.get())]
    {
        juce::MessageManager::callAsync (
            [self, popup]
            {
                if (self != nullptr && popup != nullptr && self->settingsPopup.get() == popup.getComponent())
                    self->settingsPopup.reset();
            });
    };

    addAndMakeVisible (*settingsPopup);
    settingsPopup->setBounds (getLocalBounds());
    settingsPopup->sendLookAndFeelChange(); // the slider's text box is made by the look
    gearButton.toFront (false);             // so the next click on the gear reaches it
    settingsPopup->grabKeyboardFocus();
}

// Repeated calls are harmless: switching on while on, or off while off, returns early. Leaving the
// mode cancels an armed control before the overlay goes, so no later MIDI message is bound out of
// sight.
void QuibeEditor::setLearnMode (bool on)
{
    if (! on)
    {
        if (learnOverlay == nullptr)
            return;
        processor.midiMap.cancelLearn();
        learnOverlay.reset();
        return;
    }

    if (learnOverlay != nullptr)
        return;

    learnOverlay = std::make_unique<zuv::LearnOverlay> (processor.midiMap);
    // DONE is clicked inside the overlay's mouse handler, which must not delete the overlay.
    learnOverlay->onDone = [self = juce::Component::SafePointer<QuibeEditor> (this)]
    {
        juce::MessageManager::callAsync (
            [self]
            {
                if (self != nullptr)
                    self->setLearnMode (false);
            });
    };

    addAndMakeVisible (*learnOverlay); // the last child, above all others
    learnOverlay->setBounds (getLocalBounds());
    learnOverlay->banner = layout.learnBanner;
    // The controls are gathered on entering the mode. A call with true while the overlay is open
    // returns before this point and does not gather them again.
    zuv::collectLearnables (*this, learnOverlay->learnables, { learnOverlay.get() });
    learnOverlay->repaintIfMoved();
    // The editor takes the focus so that Esc reaches keyPressed().
    grabKeyboardFocus();
}
