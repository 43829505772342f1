// The catalogue view in a running processor whose client talks to a fake catalogue: the prompt
// and its button, the preview icons and progress bar, searches, headphone previews, deck loads,
// the row menu and the credentials dialog, with the dialogs and menus through a recording
// presenter; the framework's own dialog and menu only where a display is there.
#include "catalogue/BeatportView.h"

#include "catalogue/BeatportViewFixture.h"
#include "catalogue/BeatportViewLayout.h"
#include "catalogue/CredentialsDialog.h"
#include "catalogue/Keychain.h"
#include "catalogue/PreviewClips.h"
#include "catalogue/ResultCells.h"
#include "catalogue/ResultMenu.h"
#include "support/TempHome.h"
#include "support/UiProbe.h"
#include "ui/Colours.h"
#include "ui/UiClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using zuv::BeatportPrompt;
using zuv::FieldValues;
using zuv::beatport::Credentials;
using zuv::test::BeatportViewTest;
using zuv::test::pumpFor;
using zuv::test::pumpUntil;
using zuv::test::UiProbe;
using R = juce::Rectangle<int>;
namespace colours = zuv::colours;
namespace menu = zuv::beatport::resultmenu;

namespace
{
// One string for all three fields lets a failed comparison print both sides in full. An empty
// field still keeps its place, as in "{typed-id, typed-secret, }".
std::string describe (const Credentials& c)
{
    return "{" + c.clientId.toStdString() + ", " + c.clientSecret.toStdString() + ", " + c.accessToken.toStdString() + "}";
}

// Builds a result row without a search. The tests that use it only paint the row or open its menu,
// so the clip address is not fetched.
zuv::beatport::Track row (juce::int64 id, bool withClip)
{
    zuv::beatport::Track t;
    t.id = id;
    t.name = "Track " + juce::String (id);
    if (withClip)
        t.sampleUrl = "http://127.0.0.1:9/clips/" + juce::String (id) + ".wav";
    return t;
}

// Only tells whether DISPLAY is set to something, the X11 convention. It does not try to open the
// display.
bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

/** Sets an environment variable for its lifetime. */
class ScopedEnv
{
public:
    // The name is kept as a pointer, so it has to outlive this object; a string literal does.
    // Processes started in the meantime inherit the value.
    ScopedEnv (const char* name, const juce::String& value)
        : key (name)
    {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer hold it afterwards.
        if (const char* old = std::getenv (name))
            previous = old;
        ::setenv (name, value.toRawUTF8(), 1);
    }

    // A variable that was not set before is removed again. Setting it to an empty string would not
    // be the same, since getenv would then find it.
    ~ScopedEnv()
    {
        if (previous.has_value())
            ::setenv (key, previous->c_str(), 1);
        else
            ::unsetenv (key);
    }

private:
    // Borrowed, not owned.
    const char* key;
    // Empty when the variable did not exist, which is different from existing with an empty value.
    std::optional<std::string> previous;
};
} // namespace

// One view goes through all its prompt states in turn: no credentials, credentials without a
// search, an empty result, a failed search and rows. Each step therefore also checks that the
// state before it is left properly.
TEST_F (BeatportViewTest, PromptAndButtonFollowTheCredentialsAndTheResults)
{
    // No usable credentials: the set-up text, and the button centred 220 x 30 below it.
    view->activate();
    EXPECT_TRUE (view->prompt.isVisible());
    EXPECT_TRUE (view->setupButton.isVisible());
    EXPECT_EQ (view->prompt.getText(), BeatportPrompt::setupText);
    EXPECT_EQ (view->table.getBounds(), R (0, 0, 1200, 340));
    EXPECT_EQ (view->prompt.getBounds(), R (20, 60, 1160, 60));
    EXPECT_EQ (view->setupButton.getBounds(), R (490, 122, 220, 30));
    EXPECT_FALSE (view->setupButton.getWantsKeyboardFocus());
    {
        // The button spans x 490 to 710 and y 122 to 152. The first point is 4 pixels inside its
        // left edge at mid height, the others lie 10 pixels to its left and 8 below it.
        const auto probe = UiProbe::of (*view, "set-up");
        EXPECT_TRUE (probe.isNot (494, 137, colours::background)) << "the button is drawn at its place";
        EXPECT_TRUE (probe.is (480, 137, colours::background)) << "and not left of it";
        EXPECT_TRUE (probe.is (600, 160, colours::background)) << "nor below it";
    }

    // No activate() here: the resize alone has to lay the view out again.
    view->setSize (1200, 100);
    EXPECT_EQ (view->prompt.getBounds(), R (20, 60, 1160, 40));
    EXPECT_EQ (view->setupButton.getBounds(), R (490, 85, 220, 30));
    view->setSize (1200, 340);

    // Usable credentials and no search yet: the hint, no button.
    useToken();
    // The credentials were given to the client directly, past the view, so the view is activated
    // again before its prompt is read.
    view->activate();
    EXPECT_TRUE (view->prompt.isVisible());
    EXPECT_FALSE (view->setupButton.isVisible());
    EXPECT_EQ (view->prompt.getText(), BeatportPrompt::hintText);

    // A search that finds nothing names the query; so does a failed one while there are no rows.
    server.replyOnce (zuv::test::kSearchPath, Reply::json (tracksJson ({})));
    searchAndWait ("deep house");
    EXPECT_TRUE (view->prompt.isVisible());
    EXPECT_EQ (view->prompt.getText(), BeatportPrompt::nothingFoundText ("deep house"));

    // This reply holds for one request only. It carries an error status and a text that has to
    // reach the user.
    server.replyOnce (zuv::test::kSearchPath, Reply::json (R"({"detail":"Try again later"})", 503));
    searchAndWait ("acid");
    EXPECT_EQ (view->prompt.getText(), BeatportPrompt::nothingFoundText ("acid"));
    // The prompt names the query while the status carries the server's own explanation, so neither
    // hides the other.
    EXPECT_TRUE (view->status.contains ("Try again later")) << view->status;

    // Rows: no prompt.
    searchAndWait ("techno");
    // The one-time replies are used up, so this search got the fixture's standing reply with
    // tracks 1 and 2.
    EXPECT_EQ (view->rows.size(), 2u);
    EXPECT_FALSE (view->prompt.isVisible());
    EXPECT_FALSE (view->setupButton.isVisible());
}

// No search, server or audio device is involved: the test writes the state straight into the view
// and the processor and paints single cells and rows into images.
TEST_F (BeatportViewTest, IconsRowFillsAndTheProgressBar)
{
    // Indices 0 to 2 hold the ids 1 to 3, so index and id differ everywhere and a mix-up of the
    // two shows.
    view->rows = { row (1, false), row (2, true), row (3, true) };
    view->table.updateContent();

    const auto bg = colours::background;
    // Paints the preview column's cell for a row index, with the row unselected.
    const auto icon = [&] (int r, const char* label)
    {
        return UiProbe::drawn (
            30, 22, bg, [&] (juce::Graphics& g) { view->paintCell (g, r, 1, 30, 22, false); }, label);
    };
    // The row is 400 pixels wide, so a progress bar at half of the clip is 200 pixels long.
    const auto rowBackground = [&] (int r, bool selected, const char* label)
    {
        return UiProbe::drawn (
            400, 22, bg, [&] (juce::Graphics& g) { view->paintRowBackground (g, r, 400, 22, selected); }, label);
    };
    // The icon's box is (10, 6)-(20, 16): the triangle's inside, a point of the square only, the
    // three dots' centres and a gap between two dots.
    const juce::Point<int> inTriangle (13, 11), squareOnly (18, 8), dot1 (9, 10), dot2 (14, 10), dot3 (19, 10), gap (12, 10);
    // The bar fills the lowest two lines of the 22 pixel row. Counting along one of them, y 20,
    // gives its length in pixels.
    const auto cuePixels = [] (const UiProbe& p) { return p.count ({ 0, 20, 400, 1 }, colours::cue, 8); };

    {
        const auto p = icon (0, "no-clip");
        // Alpha 0x4C is 76 of 255, about 30 per cent, so a row without a clip shows a faint
        // triangle. The expected colour is blended by hand, and one step of rounding is allowed.
        EXPECT_TRUE (p.is (inTriangle.x, inTriangle.y, UiProbe::over (colours::textDim.withAlpha ((juce::uint8) 0x4C), bg), 1));
        EXPECT_TRUE (p.is (squareOnly.x, squareOnly.y, bg));
    }
    {
        const auto p = icon (1, "play");
        EXPECT_TRUE (p.is (inTriangle.x, inTriangle.y, colours::text));
        EXPECT_TRUE (p.is (dot1.x, dot1.y + 4, bg)) << "no dots";
    }

    // Fetching row 2's clip: three dots in the cue colour.
    view->loadingPreviewId = 2;
    {
        // The id 2 belongs to index 1: the fetching state is matched by track id, not by row
        // index.
        const auto p = icon (1, "fetching");
        for (const auto d : { dot1, dot2, dot3 })
            EXPECT_TRUE (p.is (d.x, d.y, colours::cue)) << d.toString();
        EXPECT_TRUE (p.is (gap.x, gap.y, bg));
        EXPECT_TRUE (p.is (inTriangle.x, inTriangle.y + 3, bg)) << "no triangle";
    }
    view->loadingPreviewId = 0;

    // Row 3 is the current preview while its clip is decoded: dots, and no bar even though an
    // earlier preview's audio is still held.
    auto audio = std::make_shared<zuv::TrackAudio>();
    // 44100 samples at 44100 Hz make exactly one second, so below a position in seconds is also
    // the share of the clip heard.
    audio->buffer.setSize (2, 44100);
    audio->sampleRate = 44100.0;
    processor->previewAudio = audio;
    // The name links the processor's preview to a row: the prefix and then the track id, here the
    // row at index 2.
    processor->previewName = "beatport:3";
    processor->previewLoading = true;
    auto& engine = processor->engines[QuibeProcessor::kPreviewEngine];
    // Half way through the old audio. If the bar ignored the loading flag, it would show up as 200
    // pixels.
    engine.positionSec = 0.5;
    EXPECT_TRUE (icon (2, "decoding").is (dot2.x, dot2.y, colours::cue));
    EXPECT_EQ (cuePixels (rowBackground (2, false, "decoding-bar")), 0);

    // Playing: the square, and the bar at the share heard.
    processor->previewLoading = false;
    // At position 0 the icon is already the square while the bar has no length yet, so the two are
    // checked apart.
    engine.positionSec = 0.0;
    {
        const auto p = icon (2, "playing");
        EXPECT_TRUE (p.is (squareOnly.x, squareOnly.y, colours::cue));
        EXPECT_TRUE (p.is (dot1.x, dot1.y, bg)) << "the square lies right of the first dot";
        EXPECT_EQ (cuePixels (rowBackground (2, false, "start-bar")), 0);
    }
    engine.positionSec = 0.5;
    // 0.5 s of 1 s on 400 pixels is 200; the margin of 1 covers rounding at the bar's end.
    EXPECT_NEAR (cuePixels (rowBackground (2, false, "half-bar")), 200, 1);
    EXPECT_EQ (rowBackground (2, false, "half-bar").count ({ 0, 0, 400, 20 }, colours::cue, 8), 0) << "2 pixels high";

    // While playing, the position moves on from the last block by the waveform views' rule.
    const zuv::UiClock::Fake clock (10'000.0);
    engine.isPlaying = true;
    engine.speed = 1.0;
    // The last audio block is 50 ms old by the fake clock. At speed 1 that adds 0.05 s to the 0.5
    // s, and 0.55 of 400 pixels is 220. With the real clock the result would change from run to
    // run.
    engine.blockTimeMs = 10'000.0 - 50.0;
    EXPECT_NEAR (cuePixels (rowBackground (2, false, "moving-bar")), 220, 1);
    engine.isPlaying = false;
    EXPECT_EQ (cuePixels (rowBackground (1, false, "other-row")), 0) << "only the current preview's row";

    // Row fills: odd rows faintly lighter, the selected row in the glow colour.
    EXPECT_TRUE (rowBackground (0, false, "even").is (5, 5, bg));
    // White at alpha 5 of 255, about 2 per cent, laid over the background.
    EXPECT_TRUE (rowBackground (1, false, "odd").is (5, 5, UiProbe::over (juce::Colour (0x05FFFFFFu), bg), 1));
    // Alpha 0x47 is 71 of 255, about 28 per cent.
    EXPECT_TRUE (
        rowBackground (0, true, "selected").is (5, 5, UiProbe::over (colours::glow.withAlpha ((juce::uint8) 0x47), bg), 1));
    // Index 7 is odd, yet its fill equals that of index 0: the selection replaces the stripe and
    // is not laid over it. The list box may ask for the background of rows past the last one to
    // fill its area.
    EXPECT_TRUE (rowBackground (7, true, "beyond").is (5, 5, UiProbe::over (colours::glow.withAlpha ((juce::uint8) 0x47), bg), 1))
        << "a row past the results still gets its fill";
    // There are only three rows, so paintCell has to check the index before it reads one.
    EXPECT_TRUE (icon (7, "beyond-icon").is (inTriangle.x, inTriangle.y, bg)) << "but no cell";

    // A text cell shows its row's text of now, in the row's colour of now: drawn the same as by a
    // view that never drew it before, and unlike what it showed before.
    const auto titleCell = [] (zuv::BeatportView& v, bool selected)
    {
        // Paints the title cell of the first row of whichever view is passed in.
        return UiProbe::drawn (300, 22, colours::background,
                               [&] (juce::Graphics& g)
                               { v.paintCell (g, 0, zuv::beatport::results::column::title, 300, 22, selected); })
            .image();
    };
    // Compares every pixel over the size of the first image, so the second has to be at least as
    // large. All the images compared here come from titleCell and measure 300 x 22.
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    // Drawing the cell once before the title changes gives the view a chance to keep a rendering.
    // One reused by row number alone would bring back the old title and fail the comparison with
    // the fresh view.
    const auto before = titleCell (*view, false);
    view->rows[0].name = "Another title";
    zuv::BeatportView fresh (*processor);
    fresh.rows = view->rows;
    EXPECT_TRUE (same (titleCell (*view, false), titleCell (fresh, false)));
    EXPECT_FALSE (same (titleCell (*view, false), before));
    // The same check for the selected state, whose text colour differs from the one the first view
    // has drawn so far.
    EXPECT_TRUE (same (titleCell (*view, true), titleCell (fresh, true)));
    EXPECT_FALSE (same (titleCell (*view, true), titleCell (fresh, false))) << "white on a selected row";

    // The repaint timer runs while a clip is awaited or a preview is current, and stops on the
    // first tick after the preview has ended.
    view->startTimerHz (15);
    // Calling the tick directly makes the check immediate and independent of the message loop.
    view->timerCallback();
    EXPECT_TRUE (view->isTimerRunning()) << "a preview is current";
    // Now only the awaited clip is left as a reason to run, so each of the two conditions is shown
    // to be enough alone.
    processor->previewName = {};
    view->loadingPreviewId = 2;
    view->timerCallback();
    EXPECT_TRUE (view->isTimerRunning()) << "a clip is awaited";
    view->loadingPreviewId = 0;
    // With neither condition left, this tick is the one that stops the timer.
    view->timerCallback();
    EXPECT_FALSE (view->isTimerRunning());
}

// The steps build on one another: the rows and selection left by one search are what the failed
// search after it must keep.
TEST_F (BeatportViewTest, SearchesReportTheirOutcomeAndAFailureKeepsTheRows)
{
    // Blank text does nothing at all.
    view->search ("   ");
    // Not even the activated flag changes, so blank text is turned away before anything else
    // happens.
    EXPECT_TRUE (statuses.empty());
    EXPECT_FALSE (view->activated);
    EXPECT_TRUE (presenter->shown.empty());

    // Without credentials the dialog opens instead, and nothing is sent.
    view->search ("techno");
    // The dialog takes the place of the search. The view counts as activated, but the query is not
    // remembered, so there is nothing to repeat later.
    EXPECT_EQ (presenter->all (Kind::fields).size(), 1u);
    EXPECT_TRUE (view->activated);
    EXPECT_EQ (view->lastQuery, "");
    // That nothing is sent can only be shown by giving a request time to arrive.
    pumpFor (100);
    EXPECT_TRUE (server.requests().empty());

    useToken();
    server.replyOnce (zuv::test::kSearchPath, Reply::json (tracksJson ({ 7 })));
    // The blanks around the text are cut off before the query is sent and remembered.
    searchAndWait ("  techno ");
    EXPECT_EQ (view->lastQuery, "techno");
    // The list has been growing since the start of the test, so this also shows that the search
    // which opened the dialog reported nothing.
    EXPECT_EQ (statuses, (std::vector<juce::String> { "Searching Beatport...", "1 tracks on Beatport" }));
    ASSERT_EQ (view->rows.size(), 1u);
    EXPECT_EQ (view->rows[0].id, 7);
    EXPECT_EQ (view->getNumRows(), 1);
    EXPECT_EQ (server.requestsTo (zuv::test::kSearchPath).back().header ("Authorization"), "Bearer dummy-user-token");

    server.replyOnce (zuv::test::kSearchPath, Reply::json (tracksJson ({})));
    searchAndWait ("nothing");
    EXPECT_EQ (view->status, "0 tracks on Beatport");
    EXPECT_EQ (view->prompt.getText(), BeatportPrompt::nothingFoundText ("nothing"));

    // Rows, a selection, then a failure: the rows stay and the error shows.
    searchAndWait ("techno");
    ASSERT_EQ (view->rows.size(), 2u);
    // Without a selection here, neither the check that a failure keeps it nor the later one that a
    // new result clears it would prove anything.
    view->table.selectRow (1);
    server.replyOnce (zuv::test::kSearchPath, Reply::json (R"({"detail":"Busy"})", 503));
    searchAndWait ("house");
    EXPECT_EQ (view->rows.size(), 2u);
    EXPECT_TRUE (view->status.contains ("Busy")) << view->status;
    // The message is built from a failed request that carried the token, and the token must not be
    // repeated to the user.
    EXPECT_FALSE (view->status.contains ("dummy-user-token"));
    EXPECT_EQ (view->table.getSelectedRow(), 1);
    EXPECT_FALSE (view->prompt.isVisible());

    // A new result replaces the rows in the reply's order and clears the selection.
    server.replyOnce (zuv::test::kSearchPath, Reply::json (tracksJson ({ 9, 4, 6 })));
    searchAndWait ("house");
    // The ids 9, 4, 6 are in no sorted order, so finding 9 first shows that the reply's order is
    // kept.
    EXPECT_EQ (view->rows.size(), 3u);
    EXPECT_EQ (view->rows[0].id, 9);
    // -1 is the table's value for no selected row. A kept index would now point at a different
    // track.
    EXPECT_EQ (view->table.getSelectedRow(), -1);

    // A result that arrives once the view is gone is dropped.
    auto held = Reply::json (tracksJson ({ 1 }));
    // The server holds this reply back until release(), which fixes the order of events below.
    held.hold = true;
    server.replyOnce (zuv::test::kSearchPath, held);
    // Counted before the search, so the wait below is for this very request and not for an earlier
    // one.
    const auto requests = searches();
    view->search ("late");
    ASSERT_TRUE (server.waitForRequests (requests + 1));
    // The request is known to be out at this point, and its reply comes only after the view has
    // been destroyed.
    view.reset();
    server.release();
    // Runs the message loop so that the late result is really delivered. It must not reach the
    // destroyed view.
    pumpFor (300);
}

// Two previews overlap: the first clip is held on the server while the second is requested and
// plays. Everything after that checks the late arrival and the ways to stop and start a preview.
TEST_F (BeatportViewTest, OnlyTheLastRequestedPreviewPlaysAndItsIconStopsIt)
{
    useToken();
    server.replyOnce (zuv::test::kSearchPath, Reply::json (tracksJson ({ 1, 2, 3 }, { 3 })));
    searchAndWait ("techno");
    ASSERT_EQ (view->rows.size(), 3u);
    serveClip (1, true); // X's clip is slow
    serveClip (2);
    statuses.clear();

    // The processor raises this number with each stop and each new preview, so the difference from
    // here counts what was done.
    const int generation = processor->previewGeneration;
    view->togglePreview (0);
    EXPECT_EQ (view->loadingPreviewId, 1);
    EXPECT_TRUE (view->isTimerRunning());
    // One search and one clip request. Waiting for the second makes sure the first clip is already
    // being fetched when the other is asked for.
    ASSERT_TRUE (server.waitForRequests (2));
    // The newer request takes over at once: only one id can be awaited at a time.
    view->togglePreview (1);
    EXPECT_EQ (view->loadingPreviewId, 2);

    // The second clip is not held back, so it overtakes the first.
    ASSERT_TRUE (pumpUntil ([&] { return processor->previewName == "beatport:2"; }, 20000));
    EXPECT_EQ (view->loadingPreviewId, 0);
    EXPECT_EQ (statuses,
               (std::vector<juce::String> { "Loading the preview...", "Loading the preview...", "Preview: Artist 2 - Track 2" }));

    // X's clip comes after all: it is not played.
    server.release();
    // Nothing on the view tells when the late clip has arrived. Its file on disk does, and without
    // that wait the checks below could pass before it came.
    const auto clipX = zuv::beatport::previewClipFile (processor->catalogue.getPreviewsFolder(), view->rows[0]);
    ASSERT_TRUE (pumpUntil ([&] { return clipX.existsAsFile(); }, 20000));
    pumpFor (300);
    EXPECT_EQ (processor->previewName, "beatport:2");
    // Each of the two toggles stops what was there, which makes 2, and starting the second clip
    // makes 3. The late clip would have made it 4.
    EXPECT_EQ (processor->previewGeneration, generation + 3) << "two stops and one preview: only Y's";
    // The preview has its name before its audio is decoded, so the audio is looked at only once
    // loading is over.
    ASSERT_TRUE (pumpUntil ([&] { return ! processor->previewLoading; }, 20000));
    EXPECT_NE (processor->previewAudio, nullptr);

    // The icon of the playing row stops it; a plain click elsewhere in the row does not.
    view->cellClicked (1, zuv::beatport::results::column::title, cellEvent (1, 2, left()));
    EXPECT_EQ (processor->previewName, "beatport:2");
    // On the icon of the current preview the toggle only stops, so the number rises by one and
    // nothing new is awaited.
    view->cellClicked (1, zuv::beatport::results::column::preview, cellEvent (1, 1, left()));
    EXPECT_EQ (processor->previewName, "");
    EXPECT_EQ (processor->previewGeneration, generation + 4);

    // A row without a clip cannot be previewed; a double click elsewhere toggles, Return too.
    view->cellDoubleClicked (2, zuv::beatport::results::column::artist, cellEvent (2, 3, left()));
    EXPECT_EQ (view->status, "No preview for this track");
    // Return acts on the row index it is given, here track 2, which was stopped above and now
    // starts again.
    view->returnKeyPressed (1);
    EXPECT_EQ (view->loadingPreviewId, 2);
    ASSERT_TRUE (pumpUntil ([&] { return processor->previewName == "beatport:2"; }, 20000));
    view->cellDoubleClicked (1, zuv::beatport::results::column::preview, cellEvent (1, 1, left()));
    EXPECT_EQ (processor->previewName, "beatport:2") << "the icon column's double click toggles by its clicks only";

    // Ended: the timer stops on its next tick.
    processor->stopPreview();
    // stopPreview() went to the processor, not the view, so the view notices the end only through
    // its tick.
    view->timerCallback();
    EXPECT_FALSE (view->isTimerRunning());
}

// The download works and the decoding fails, so the error comes up in the processor and has to
// find its way to the view's status.
TEST_F (BeatportViewTest, AClipThatCannotBeDecodedIsReported)
{
    useToken();
    server.replyOnce (zuv::test::kSearchPath, Reply::json (tracksJson ({ 5 })));
    searchAndWait ("techno");
    ASSERT_EQ (view->rows.size(), 1u);
    Reply notAudio;
    notAudio.body = "<html>not a clip</html>";
    // The address ends in .wav like a real clip's, so only the contents give the reply away.
    server.reply ("/clips/5.wav", notAudio);

    view->togglePreview (0);
    ASSERT_TRUE (pumpUntil ([&] { return view->status.startsWith ("Can't read"); }, 20000)) << view->status;
    // The file is named after artist and title, so the message tells the user which track it was.
    EXPECT_EQ (view->status, "Can't read Artist 5 - Track 5.wav");
    EXPECT_EQ (processor->previewName, "");
    // Here the timer runs by itself and has to find on its own that no preview is left after the
    // failure.
    ASSERT_TRUE (pumpUntil ([&] { return ! view->isTimerRunning(); }, 5000));
}

// The presenter records each menu in place of showing it, and answer() plays the user's choice, so
// every item can be tried without a window.
TEST_F (BeatportViewTest, RowMenuOpensOnAPopupClickAndItsItemsAct)
{
    useToken();
    server.replyOnce (zuv::test::kSearchPath, Reply::json (tracksJson ({ 5, 0 })));
    searchAndWait ("techno");
    ASSERT_EQ (view->rows.size(), 2u);
    ASSERT_EQ (view->rows[1].id, 0);

    // Flattens a menu into one list, so that a single comparison covers its entries, their order
    // and the separator's place.
    const auto texts = [] (const zuv::MenuModel& m)
    {
        juce::StringArray out;
        for (const auto& item : m.items)
            out.add (item.separator ? "---" : item.text);
        return out;
    };

    // The right button and Ctrl with the left one each select the row and open its menu, at the mouse.
    for (const auto mods : { right(), ctrlLeft() })
    {
        // Cleared first, so that the selection checked below can only come from this click.
        view->table.deselectAllRows();
        const auto before = presenter->shown.size();
        view->cellClicked (0, zuv::beatport::results::column::artist, cellEvent (0, 3, mods));
        EXPECT_EQ (view->table.getSelectedRow(), 0);
        ASSERT_EQ (presenter->shown.size(), before + 1);
        const auto& shown = presenter->shown.back();
        ASSERT_EQ (shown.kind, Kind::menu);
        EXPECT_EQ (shown.menu.target, nullptr);
        EXPECT_EQ (texts (shown.menu), juce::StringArray ({ "Preview", "Load preview on deck A", "Load preview on deck B", "---",
                                                            "Open on beatport.com", "Beatport API settings..." }));
        // 0 is a menu closed without a choice. It ends this menu before the next pass opens
        // another.
        presenter->answer (presenter->shown.size() - 1, 0);
    }

    // A plain click on a text column opens nothing.
    const auto shownBefore = presenter->shown.size();
    view->cellClicked (0, zuv::beatport::results::column::artist, cellEvent (0, 3, left()));
    EXPECT_EQ (presenter->shown.size(), shownBefore);
    // Nor does a plain click on text start a preview.
    EXPECT_EQ (view->loadingPreviewId, 0);

    // The row with id 0 has no store page.
    view->cellClicked (1, zuv::beatport::results::column::title, cellEvent (1, 2, right()));
    EXPECT_EQ (view->table.getSelectedRow(), 1);
    // Only the store entry is left out. The separator stays, because the settings entry still
    // follows it.
    EXPECT_EQ (
        texts (presenter->shown.back().menu),
        juce::StringArray ({ "Preview", "Load preview on deck A", "Load preview on deck B", "---", "Beatport API settings..." }));
    presenter->answer (presenter->shown.size() - 1, menu::settings);
    EXPECT_EQ (presenter->shown.back().kind, Kind::fields) << "the settings item opens the dialog";

    // The store item hands the page's address, as one argument, to the desktop's opener.
    const zuv::test::TempFolder bin;
    const auto record = juce::File (bin.path().string()).getChildFile ("args");
    const auto stub = juce::File (bin.path().string()).getChildFile ("xdg-open");
    // The stub writes the number of its arguments and then each on a line of its own, which shows
    // that the address was not split. It writes to a .part file and renames it at the end, because
    // the test waits only for the file to exist and could otherwise read it half written.
    ASSERT_TRUE (stub.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.getFullPathName() + ".part'\nmv '"
                                           + record.getFullPathName() + ".part' '" + record.getFullPathName() + "'\n",
                                       false, false, "\n")); // line feeds: a CR would end up in the interpreter's name
    // The search along PATH passes over files that cannot be executed.
    ASSERT_TRUE (stub.setExecutePermission (true));
    {
        // The stub's folder comes first and so wins over a real xdg-open. The system folders stay
        // in the list because the stub itself calls mv. A started process keeps its own copy, so
        // PATH can go back before the record is there.
        const ScopedEnv path ("PATH", stub.getParentDirectory().getFullPathName() + ":/usr/bin:/bin");
        view->cellClicked (0, zuv::beatport::results::column::title, cellEvent (0, 2, right()));
        presenter->answer (presenter->shown.size() - 1, menu::storePage);
    }
    ASSERT_TRUE (pumpUntil ([&] { return record.existsAsFile(); }, 10000));
    // One argument, then the page of track 5 with a dash where a title would stand.
    EXPECT_EQ (record.loadFileAsString(), "1\nhttps://www.beatport.com/track/-/5\n");

    // "Load preview on deck B": both reports in order, then the clip on deck B.
    serveClip (5);
    statuses.clear();
    // Index 1 is deck B.
    const auto loads = processor->loadGeneration[1];
    view->cellClicked (0, zuv::beatport::results::column::title, cellEvent (0, 2, ctrlLeft()));
    presenter->answer (presenter->shown.size() - 1, menu::loadOnB);
    ASSERT_TRUE (pumpUntil ([&] { return statuses.size() == 2; }, 20000));
    EXPECT_EQ (statuses, (std::vector<juce::String> { "Loading the preview on deck B...", "Preview clip on deck B" }));
    EXPECT_EQ (processor->loadGeneration[1], loads + 1);
    // The load has been started but goes on in the background, so the deck's path is read only
    // after this wait.
    ASSERT_TRUE (waitForDeck (1));
    const auto clip = zuv::beatport::previewClipFile (processor->catalogue.getPreviewsFolder(), view->rows[0]);
    EXPECT_EQ (processor->deckInfo[1].path, clip.getFullPathName());
    EXPECT_EQ (held (clip), nullptr) << "a preview clip stays out of the collection";
    EXPECT_EQ (view->loadingPreviewId, 0) << "a deck load awaits no headphone clip";

    // "Preview" toggles the clicked row; nothing selected: LOAD does nothing.
    view->cellClicked (0, zuv::beatport::results::column::title, cellEvent (0, 2, right()));
    presenter->answer (presenter->shown.size() - 1, menu::preview);
    EXPECT_EQ (view->loadingPreviewId, 5);
    view->table.deselectAllRows();
    statuses.clear();
    // The selection was cleared just above, so there is no row to load, and not even a report may
    // appear.
    view->loadSelected (0);
    EXPECT_TRUE (statuses.empty());
}

// For each case the keyring and the client start with the same old credentials, a new view
// searches once, and its dialog is answered through the presenter. Compared afterwards are the
// stored item, the client's credentials, the report, the prompt and whether the search was
// repeated.
TEST_F (BeatportViewTest, CredentialsDialogResults)
{
    namespace dialog = zuv::beatport::credentialsdialog;
    const Credentials old { "old-id", "old-secret", "" };
    // Reads the store anew at each call. No item and an item with an empty value are different
    // results.
    const auto stored = [&]() -> std::optional<juce::String> { return store.valueOf (zuv::beatport::kKeychainService); };

    // The stored item and the client's credentials are expected separately because they can
    // differ. A failing store keeps the old item while the client takes the new values, and a
    // secret without an ID removes the item but still reaches the client.
    struct Case
    {
        const char* what;
        bool failingStore;
        int result;
        FieldValues fields;
        std::optional<juce::String> storedAfter; ///< nothing: no item
        juce::String status;                     ///< empty: no report
        Credentials clientAfter;
        bool searchedAgain;
        bool setUpPrompt;
    };
    // The expected item is written by the same function the keyring value goes through, so the
    // cases do not depend on its format.
    const auto value = [] (const Credentials& c) { return zuv::beatport::writeCredentialsValue (c); };
    const Case cases[] = {
        { "save an ID and a secret",
          false,
          dialog::save,
          { { "id", "my-id" }, { "secret", "my-secret" }, { "token", "" } },
          value ({ "my-id", "my-secret", "" }),
          dialog::kSavedText,
          { "my-id", "my-secret", "" },
          true,
          false },
        { "save a secret alone (the other fields missing): the item goes, the secret stays for now",
          false,
          dialog::save,
          { { "secret", "my-secret" } },
          std::nullopt,
          dialog::kIncompleteText,
          { "", "my-secret", "" },
          false,
          true },
        { "save a token alone",
          false,
          dialog::save,
          { { "id", "" }, { "secret", "" }, { "token", "my-token" } },
          value ({ "", "", "my-token" }),
          dialog::kSavedText,
          { "", "", "my-token" },
          true,
          false },
        { "remove",
          false,
          dialog::remove,
          { { "id", "typed-but-removed" } },
          std::nullopt,
          dialog::kRemovedText,
          {},
          false,
          true },
        { "cancel", false, dialog::cancel, { { "id", "x" }, { "secret", "y" } }, value (old), "", old, false, false },
        { "a store that fails: kept as before, the new ones apply",
          true,
          dialog::save,
          { { "id", "new-id" }, { "secret", "new-secret" }, { "token", "" } },
          value (old),
          dialog::kCantSaveText,
          { "new-id", "new-secret", "" },
          true,
          false },
        { "padded values are trimmed",
          false,
          dialog::save,
          { { "id", "  pad-id " }, { "secret", "\tpad-secret\n" }, { "token", " " } },
          value ({ "pad-id", "pad-secret", "" }),
          dialog::kSavedText,
          { "pad-id", "pad-secret", "" },
          true,
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        store.items.clear();
        // Failures are off while the old item is written, or there would be nothing to keep, and
        // are switched on for the dialog alone.
        store.failStores = false;
        ASSERT_TRUE (zuv::beatport::keychainWrite (value (old)));
        store.failStores = c.failingStore;
        processor->catalogue.setCredentials (old);

        // A view of its own for each case, so that no query, rows or prompt carry over.
        zuv::BeatportView v (*processor);
        v.setSize (1200, 340);
        std::vector<juce::String> reports;
        v.onStatus = [&] { reports.push_back (v.status); };
        // Gives the view a last query to repeat. The old credentials hold no access token, so the
        // client signs in with the ID and secret first.
        v.search ("techno");
        ASSERT_TRUE (pumpUntil ([&] { return ! v.searching; }, 20000));
        ASSERT_EQ (v.rows.size(), 2u);
        // Drops the search's own reports, so the first one left is the dialog's.
        reports.clear();

        v.showSettings();
        ASSERT_EQ (presenter->shown.back().kind, Kind::fields);
        const auto& shown = presenter->shown.back().fields;
        ASSERT_EQ (shown.fields.size(), 3u);
        EXPECT_EQ (shown.fields[0].initialText, "old-id");
        EXPECT_EQ (shown.fields[1].initialText, "old-secret");

        // Taken before the answer, because a repeated search may start while the answer is being
        // handled.
        const auto requests = searches();
        presenter->answerFields (presenter->shown.size() - 1, c.result, c.fields);
        // Both conditions are needed: searching is also false before the repeat has begun, and the
        // request is counted before its reply has been handled.
        if (c.searchedAgain)
            ASSERT_TRUE (pumpUntil ([&] { return ! v.searching && searches() == requests + 1; }, 20000));
        else
            pumpFor (50);

        EXPECT_EQ (stored(), c.storedAfter);
        // A repeated search adds its reports after the dialog's, so only the first is compared.
        EXPECT_EQ (reports.empty() ? juce::String() : reports.front(), c.status);
        EXPECT_EQ (describe (processor->catalogue.getCredentials()), describe (c.clientAfter));
        EXPECT_EQ (searches(), requests + (c.searchedAgain ? 1u : 0u));
        EXPECT_EQ (v.setupButton.isVisible(), c.setUpPrompt);
        if (c.setUpPrompt)
            EXPECT_EQ (v.prompt.getText(), BeatportPrompt::setupText);
        // No report may show a secret or token, whether typed or replaced. The client ID is not
        // among the texts looked for.
        for (const auto& r : reports)
            for (const auto* secret : { "my-secret", "new-secret", "pad-secret", "my-token", "old-secret" })
                EXPECT_FALSE (r.contains (secret)) << r;
    }

    // The dialog: its title, its two lines, its fields and its buttons with their keys.
    const auto model = dialog::model ({ "i", "s", "t" });
    EXPECT_EQ (model.title, "Beatport API");
    EXPECT_EQ (model.message, "Enter the client ID and secret Beatport issued to you (or an access token).\n"
                              "The secret is kept in the system keyring.");
    ASSERT_EQ (model.fields.size(), 3u);
    // Name, label, initial text, and whether the input is masked. The ID stays readable while the
    // secret and the token are hidden.
    const std::vector<std::tuple<juce::String, juce::String, juce::String, bool>> fields {
        { "id", "Client ID", "i", false },
        { "secret", "Client secret", "s", true },
        { "token", "Access token (optional)", "t", true }
    };
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (std::tuple (model.fields[i].name, model.fields[i].label, model.fields[i].initialText, model.fields[i].masked),
                   fields[i]);
    ASSERT_EQ (model.buttons.size(), 3u);
    EXPECT_EQ (model.buttons[0].text, "Save");
    // Save is 1, Remove 2 and Cancel 0, and the answers are handled by these numbers.
    EXPECT_EQ (model.buttons[0].result, 1);
    EXPECT_EQ (model.buttons[0].key, juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (model.buttons[1].text, "Remove");
    EXPECT_EQ (model.buttons[1].result, 2);
    // Remove has no key, so the credentials cannot be deleted by a stray key press.
    EXPECT_FALSE (model.buttons[1].key.isValid());
    EXPECT_EQ (model.buttons[2].text, "Cancel");
    EXPECT_EQ (model.buttons[2].result, 0);
    EXPECT_EQ (model.buttons[2].key, juce::KeyPress (juce::KeyPress::escapeKey));

    // An answer for a view that is gone changes nothing.
    store.items.clear();
    store.failStores = false;
    {
        // This view goes at the end of the block while its dialog is still waiting in the
        // presenter.
        zuv::BeatportView gone (*processor);
        gone.showSettings();
    }
    presenter->answerFields (presenter->shown.size() - 1, dialog::save, { { "id", "late-id" }, { "secret", "late-secret" } });
    // The store was emptied before, so any item here could only come from the late answer.
    EXPECT_FALSE (stored().has_value());
    EXPECT_NE (processor->catalogue.getCredentials().clientId, "late-id");
}

// The framework's own dialog and menu need a display and a window manager: only with one.
TEST_F (BeatportViewTest, TheFrameworksDialogAndMenuUnderADisplay)
{
    // The skip also leaves the test at once, before any window is opened.
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    presenter.reset(); // the framework's windows from here on
    // Index 0 is the modal component in front. The cast gives null when there is none or when it
    // is not an alert window, so this also serves to wait for the dialog to close.
    auto topAlert = []() -> juce::AlertWindow*
    { return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)); };

    processor->catalogue.setCredentials ({ "shown-id", "shown-secret", "shown-token" });
    view->activate();
    view->showSettings();
    // The window comes up through the message loop, so it is waited for before it is used.
    ASSERT_TRUE (pumpUntil ([&] { return topAlert() != nullptr; }));
    auto* alert = topAlert();
    EXPECT_EQ (alert->getName(), "Beatport API");

    // Counts the text fields among the window's children, so a field beyond the three expected
    // would be noticed.
    int editors = 0;
    for (auto* child : alert->getChildren())
        editors += dynamic_cast<juce::TextEditor*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (editors, 3);
    const std::vector<std::tuple<const char*, const char*, bool>> expected { { "id", "shown-id", false },
                                                                             { "secret", "shown-secret", true },
                                                                             { "token", "shown-token", true } };
    for (const auto& [name, text, masked] : expected)
    {
        auto* editor = alert->getTextEditor (name);
        ASSERT_NE (editor, nullptr) << name;
        EXPECT_EQ (editor->getText(), text) << name;
        // A password character of 0 means that the text is shown as typed.
        EXPECT_EQ (editor->getPasswordCharacter() != 0, masked) << name;
    }

    // Kept for a look: the dialog as the framework draws it.
    pumpFor (200);
    const auto shot = zuv::test::artefactsFolder().getChildFile ("catalogue-credentials-dialog.png");
    // The stream below creates the file but not the folder it goes into.
    shot.getParentDirectory().createDirectory();
    {
        const auto image = alert->createComponentSnapshot (alert->getLocalBounds());
        juce::FileOutputStream out (shot);
        // A FileOutputStream opens an existing file at its end. Going back to the start and
        // cutting the rest keeps the picture of an earlier run out of the new one.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    // The stream was closed at the end of the block, so the picture is complete by now.
    EXPECT_TRUE (shot.existsAsFile());

    alert->getTextEditor ("id")->setText ("typed-id");
    alert->getTextEditor ("secret")->setText ("  typed-secret ");
    // With the token emptied, the saved credentials rest on the ID and the secret alone.
    alert->getTextEditor ("token")->setText ("");
    // Ends the dialog the way its Save button does, with that button's result. The fields are read
    // afterwards, so they had to be filled in first.
    alert->exitModalState (1);
    ASSERT_TRUE (pumpUntil ([&] { return view->status == "Beatport credentials saved"; }));
    // The blanks typed around the secret are gone in the stored value, as in the cases with the
    // recording presenter.
    EXPECT_EQ (store.valueOf (zuv::beatport::kKeychainService),
               zuv::beatport::writeCredentialsValue ({ "typed-id", "typed-secret", "" }));
    EXPECT_EQ (describe (processor->catalogue.getCredentials()), "{typed-id, typed-secret, }");
    // Lets the dialog go away before the menu is opened, since the windows are counted below.
    pumpUntil ([&] { return topAlert() == nullptr; }, 2000);

    // The row menu opens at the mouse.
    view->rows = { row (9, true) };
    view->table.updateContent();
    const juce::Point<int> mouse (300, 200);
    juce::Desktop::setMousePosition (mouse);
    // The window system moves the pointer in its own time. The menu opens where the pointer is, so
    // the move has to be complete first.
    ASSERT_TRUE (pumpUntil ([&] { return juce::Desktop::getMousePosition() == mouse; }, 2000));
    auto& desktop = juce::Desktop::getInstance();
    // The view itself has no window, so any increase from here on is the menu.
    const int windowsBefore = desktop.getNumComponents();
    view->cellClicked (0, zuv::beatport::results::column::title, cellEvent (0, 2, right()));
    ASSERT_TRUE (pumpUntil ([&] { return desktop.getNumComponents() > windowsBefore; }));
    // The desktop lists its windows from back to front, so the menu that has just opened is the
    // last.
    auto* menuWindow = desktop.getComponent (desktop.getNumComponents() - 1);
    ASSERT_NE (menuWindow, nullptr);
    pumpFor (100);
    const auto where = menuWindow->getScreenBounds();
    // A few pixels are allowed between the pointer and the window's corner.
    EXPECT_LE (std::abs (where.getX() - mouse.x), 4) << where.toString();
    EXPECT_LE (std::abs (where.getY() - mouse.y), 4) << where.toString();
    // Five lines of text and a separator: at 16 pixels or more for each line, the menu has to be
    // higher than 80.
    EXPECT_GT (where.getHeight(), 5 * 16) << "six entries";
    // Closes the menu, so that no window is left open for the tests that follow.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpUntil ([&] { return desktop.getNumComponents() == windowsBefore; }, 2000);
}
