#include "catalogue/BeatportView.h"

#include "app/QuibeProcessor.h"
#include "browser/CellColours.h"
#include "catalogue/BeatportViewLayout.h"
#include "catalogue/CredentialsDialog.h"
#include "catalogue/Keychain.h"
#include "catalogue/PreviewMarks.h"
#include "catalogue/ResultCells.h"
#include "catalogue/ResultMenu.h"
#include "common/Desktop.h"
#include "ui/Colours.h"
#include "engine/DisplayPosition.h"
#include "ui/UiClock.h"

namespace zuv
{
namespace
{
/** The row fill as it comes out over the table's background, opaque: the rows always lie on it,
    and the renderer copies an opaque fill where it blends a translucent one pixel by pixel,
    which the repaint timer would pay for 15 times a second. Transparent where there is none. */
juce::Colour rowFillOnBackground (int row, bool selected)
{
    // Blended once by the renderer itself, so the pixels are the ones the translucent fill gives.
    const auto blended = [] (juce::Colour fill)
    {
        juce::Image pixel (juce::Image::ARGB, 1, 1, true);
        juce::Graphics g (pixel);
        g.fillAll (colours::background);
        g.setColour (fill);
        g.fillRect (0, 0, 1, 1);
        return pixel.getPixelAt (0, 0);
    };
    static const juce::Colour selectedFill = blended (cellcolours::rowFill (0, true));
    static const juce::Colour oddFill = blended (cellcolours::rowFill (1, false));

    if (selected)
        return selectedFill;
    return cellcolours::rowFill (row, false).isTransparent() ? juce::Colours::transparentBlack : oddFill;
}

bool isPopupClick (const juce::ModifierKeys& mods) noexcept
{
    // Spelled out rather than isPopupMenu(), which on Linux is the right button only.
    return mods.isRightButtonDown() || (mods.isLeftButtonDown() && mods.isCtrlDown());
}
} // namespace

BeatportView::BeatportView (QuibeProcessor& p)
    : processor (p)
{
    // The table, the whole view.
    table.setModel (this);
    table.setRowHeight (22);
    table.setColour (juce::ListBox::backgroundColourId, colours::background);
    auto& header = table.getHeader();
    for (const auto& c : beatport::results::kColumns)
        header.addColumn (c.heading, c.id, c.width, c.minimum, c.maximum, c.flags);
    header.setColour (juce::TableHeaderComponent::backgroundColourId, cellcolours::headerBackground());
    header.setColour (juce::TableHeaderComponent::textColourId, cellcolours::headerText());
    header.setColour (juce::TableHeaderComponent::outlineColourId, colours::panel);
    header.setColour (juce::TableHeaderComponent::highlightColourId, cellcolours::headerHighlight());
    addAndMakeVisible (table);

    // The prompt and the set-up button over it, hidden until activate decides.
    prompt.setJustificationType (juce::Justification::centred);
    prompt.setFont (juce::Font (14.0f, juce::Font::plain));
    prompt.setColour (juce::Label::textColourId, cellcolours::headerText()); // the headings' colour
    prompt.setText (BeatportPrompt::setupText, juce::dontSendNotification);
    addChildComponent (prompt);

    setupButton.setColour (juce::TextButton::buttonOnColourId, colours::glow);
    setupButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xFF111213));
    setupButton.setColour (juce::TextButton::textColourOffId, colours::text);
    // The main window keeps the keyboard.
    setupButton.setWantsKeyboardFocus (false);
    setupButton.setMouseClickGrabsKeyboardFocus (false);
    setupButton.onClick = [this] { showSettings(); };
    addChildComponent (setupButton);

    setVisible (false);
}

BeatportView::~BeatportView()
{
    stopTimer();
    table.setModel (nullptr);
}

void BeatportView::report (const juce::String& text)
{
    status = text;
    if (onStatus)
        onStatus();
}

bool BeatportView::hasUsableCredentials() const
{
    return processor.catalogue.getCredentials().isUsable();
}

bool BeatportView::isCurrentPreview (const beatport::Track& track) const
{
    return processor.previewName == beatport::marks::previewKey (track.id);
}

void BeatportView::activate()
{
    if (! activated)
    {
        activated = true;
        beatport::loadStoredCredentials (processor.catalogue);
    }
    updateSetupPrompt();
}

void BeatportView::updateSetupPrompt()
{
    const auto state = BeatportPrompt::of (hasUsableCredentials(), ! rows.empty(), searching, lastQuery);
    prompt.setVisible (state.promptShown);
    setupButton.setVisible (state.buttonShown);
    if (state.text.has_value())
        prompt.setText (*state.text, juce::dontSendNotification);
    resized();
}

void BeatportView::paint (juce::Graphics& g)
{
    g.fillAll (colours::background);
}

void BeatportView::resized()
{
    const auto l = BeatportViewLayout::of (getWidth(), getHeight());
    table.setBounds (l.table);
    prompt.setBounds (l.prompt);
    if (setupButton.isVisible())
        setupButton.setBounds (l.setupButton);
}

void BeatportView::search (const juce::String& text)
{
    const auto query = text.trim();
    if (query.isEmpty())
        return;

    activate();
    if (! hasUsableCredentials())
    {
        showSettings();
        return;
    }

    lastQuery = query;
    searching = true;
    report ("Searching Beatport...");

    juce::Component::SafePointer<BeatportView> safe (this);
    processor.catalogue.search (query,
                                [safe] (beatport::Client::SearchResult result)
                                {
                                    if (safe != nullptr)
                                        safe->searchFinished (std::move (result));
                                });
}

void BeatportView::searchFinished (beatport::Client::SearchResult result)
{
    searching = false;
    if (result.error.isNotEmpty())
    {
        report (result.error); // the rows stay
    }
    else
    {
        rows = std::move (result.tracks);
        cellPictures.clear();
        table.deselectAllRows();
        table.updateContent();
        table.repaint();
        report (juce::String ((juce::int64) rows.size()) + " tracks on Beatport");
    }
    updateSetupPrompt();
}

void BeatportView::togglePreview (int row)
{
    if (row < 0 || row >= (int) rows.size())
        return;

    const auto track = rows[(size_t) row];
    if (isCurrentPreview (track))
    {
        processor.stopPreview();
        table.repaint();
        return;
    }

    if (track.sampleUrl.isEmpty())
    {
        report ("No preview for this track");
        return;
    }

    processor.stopPreview(); // any other preview stops at once
    loadingPreviewId = track.id;
    report ("Loading the preview...");
    table.repaint();
    startTimerHz (15);

    juce::Component::SafePointer<BeatportView> safe (this);
    processor.catalogue.fetchPreview (track,
                                      [safe, track] (juce::File clip, juce::String error)
                                      {
                                          if (safe != nullptr)
                                              safe->previewArrived (track, clip, error);
                                      });
}

void BeatportView::previewArrived (const beatport::Track& track, const juce::File& clip, const juce::String& error)
{
    // Another row was asked for since, or this id's clip has come already.
    if (loadingPreviewId != track.id)
        return;

    loadingPreviewId = 0;
    if (clip != juce::File())
    {
        processor.previewFile (clip, beatport::marks::previewKey (track.id));
        decodingPreview = true;
        report ("Preview: " + track.artists + " - " + track.title());
        if (! isTimerRunning())
            startTimerHz (15); // the bar moves while the clip plays
    }
    else
    {
        report (error);
        table.repaint();
    }
}

void BeatportView::loadSelected (int deck)
{
    const int row = table.getSelectedRow (0);
    if (row < 0 || row >= (int) rows.size())
        return;

    const auto track = rows[(size_t) row];
    if (track.sampleUrl.isEmpty())
    {
        report ("No preview for this track");
        return;
    }

    const int target = deck == 0 ? 0 : 1;
    const juce::String letter = target == 0 ? "A" : "B";
    report ("Loading the preview on deck " + letter + "...");

    // Not superseded by later requests: every clip fetched for a deck is loaded when it comes.
    juce::Component::SafePointer<BeatportView> safe (this);
    processor.catalogue.fetchPreview (track,
                                      [safe, target, letter] (juce::File clip, juce::String error)
                                      {
                                          if (safe == nullptr)
                                              return;
                                          if (clip != juce::File())
                                          {
                                              safe->processor.loadTrack (target, clip);
                                              safe->report ("Preview clip on deck " + letter);
                                          }
                                          else
                                          {
                                              safe->report (error);
                                          }
                                      });
}

void BeatportView::showSettings()
{
    activate();

    juce::Component::SafePointer<BeatportView> safe (this);
    Presenter::current().askFields (beatport::credentialsdialog::model (processor.catalogue.getCredentials()),
                                    [safe] (int result, const FieldValues& values)
                                    {
                                        if (safe != nullptr)
                                            safe->settingsResult (result, values);
                                    });
}

void BeatportView::settingsResult (int result, const FieldValues& values)
{
    namespace dialog = beatport::credentialsdialog;
    const auto change = dialog::read (result, values);
    if (! change.apply)
        return;

    // An empty value removes the stored item: Remove, and a save without an ID or a token.
    const bool stored = beatport::keychainWrite (beatport::writeCredentialsValue (change.credentials));
    // They apply whether or not they could be stored, until the app quits.
    processor.catalogue.setCredentials (change.credentials);
    report (dialog::statusText (change, stored));
    updateSetupPrompt();

    if (! change.removal && change.credentials.isUsable() && lastQuery.isNotEmpty())
        search (lastQuery);
}

void BeatportView::showRowMenu (int row)
{
    const bool isRow = row >= 0 && row < (int) rows.size();
    const juce::int64 id = isRow ? rows[(size_t) row].id : 0;

    namespace menu = beatport::resultmenu;
    juce::Component::SafePointer<BeatportView> safe (this);
    Presenter::current().showMenu ({ menu::items (id != 0), nullptr },
                                   [safe, row, id] (int chosen)
                                   {
                                       if (safe == nullptr)
                                           return;
                                       switch (chosen)
                                       {
                                           case menu::preview:
                                               safe->togglePreview (row);
                                               break;
                                           case menu::loadOnA:
                                               safe->loadSelected (0);
                                               break;
                                           case menu::loadOnB:
                                               safe->loadSelected (1);
                                               break;
                                           case menu::storePage:
                                               // The address is built from the id alone.
                                               desktop::openAddress (menu::storePageAddress (id));
                                               break;
                                           case menu::settings:
                                               safe->showSettings();
                                               break;
                                           default:
                                               break;
                                       }
                                   });
}

int BeatportView::getNumRows()
{
    return (int) rows.size();
}

void BeatportView::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected)
{
    if (const auto fill = rowFillOnBackground (row, selected); ! fill.isTransparent())
    {
        g.setColour (fill);
        g.fillRect (0, 0, width, height);
    }

    if (row < 0 || row >= (int) rows.size() || ! isCurrentPreview (rows[(size_t) row]))
        return;

    const auto& audio = processor.previewAudio;
    const double fraction = beatport::marks::progressFraction (audio != nullptr, processor.previewName.isNotEmpty(),
                                                               processor.previewLoading,
                                                               readPlayhead (processor.engines[QuibeProcessor::kPreviewEngine]),
                                                               UiClock::hiResMs(), audio != nullptr ? audio->lengthSec() : 0.0);
    beatport::marks::drawProgress (g, fraction, width, height);
}

void BeatportView::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    if (row < 0 || row >= (int) rows.size())
        return;

    const auto& track = rows[(size_t) row];
    if (columnId == beatport::results::column::preview)
    {
        const bool current = isCurrentPreview (track);
        const beatport::marks::RowPreview state { track.sampleUrl.isNotEmpty(),
                                                  loadingPreviewId != 0 && loadingPreviewId == track.id, current,
                                                  processor.previewLoading };
        beatport::marks::drawIcon (g, beatport::marks::markFor (state), width, height);
        return;
    }

    drawCellText (g, row, columnId, beatport::results::cellText (track, columnId), width, height, selected);
}

void BeatportView::drawCellText (juce::Graphics& g, int row, int columnId, const juce::String& text, int width, int height,
                                 bool selected)
{
    const int area = std::max (0, width - 10);
    if (text.isEmpty() || area == 0 || columnId < 0 || columnId >= kColumnSlots)
        return;

    const auto slot = (size_t) row * kColumnSlots + (size_t) columnId;
    if (cellPictures.size() <= slot)
        cellPictures.resize ((size_t) getNumRows() * kColumnSlots);

    auto& cell = cellPictures[slot];
    if (cell.width != width || cell.height != height || cell.selected != selected || cell.text != text)
    {
        cell = { text, width, height, selected, {}, {} };

        // Laid out as Graphics::drawText would, in the text area (6, 0, w - 10, h) of the cell.
        juce::GlyphArrangement glyphs;
        glyphs.addCurtailedLineOfText (cellFont, text, 0.0f, 0.0f, (float) area, true);
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), 6.0f, 0.0f, (float) area, (float) height,
                              beatport::results::cellJustification (columnId));

        // Whole pixels around the ink, so the glyphs keep their fractional positions.
        const auto bounds = glyphs.getBoundingBox (0, -1, true)
                                .getSmallestIntegerContainer()
                                .expanded (1)
                                .getIntersection ({ 0, 0, width, height });
        if (! bounds.isEmpty())
        {
            cell.image = juce::Image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
            cell.at = bounds.getPosition();
            juce::Graphics picture (cell.image);
            picture.setColour (selected ? juce::Colours::white : colours::text);
            glyphs.draw (picture, juce::AffineTransform::translation ((float) -bounds.getX(), (float) -bounds.getY()));
        }
    }

    if (cell.image.isValid())
        g.drawImageAt (cell.image, cell.at.x, cell.at.y);
}

void BeatportView::cellClicked (int row, int columnId, const juce::MouseEvent& e)
{
    if (isPopupClick (e.mods))
    {
        table.selectRow (row, true, true);
        showRowMenu (row);
    }
    else if (columnId == beatport::results::column::preview)
    {
        togglePreview (row);
    }
}

void BeatportView::cellDoubleClicked (int row, int columnId, const juce::MouseEvent&)
{
    // On the icon column each click of the pair has toggled already.
    if (columnId != beatport::results::column::preview)
        togglePreview (row);
}

void BeatportView::returnKeyPressed (int lastRowSelected)
{
    togglePreview (lastRowSelected);
}

void BeatportView::sortOrderChanged (int columnId, bool forwards)
{
    beatport::results::sortRows (rows, columnId, forwards);
    table.updateContent();
    table.repaint();
}

void BeatportView::timerCallback()
{
    table.repaint();

    // A clip that cannot be decoded ends the preview inside the processor only; without this the
    // status would go on naming a preview that never sounds.
    if (decodingPreview && ! processor.previewLoading)
    {
        decodingPreview = false;
        if (processor.previewError.isNotEmpty())
            report (processor.previewError);
    }

    if (loadingPreviewId == 0 && processor.previewName.isEmpty())
        stopTimer();
}
} // namespace zuv
