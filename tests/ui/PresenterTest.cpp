/*
 * Checks the object through which the program shows alerts, prompts, menus and folder choosers. A
 * recording presenter takes the place of the current one for as long as it lives and lets a test
 * give the answers itself. The default presenter is then run with real framework windows. There
 * each answer arrives later through a callback, so every step opens a window, pumps messages until
 * it is up, acts on it and pumps again until the callback has stored a result.
 */
#include "ui/Presenter.h"

#include "support/MessagePump.h"
#include "support/RecordingPresenter.h"

#include <gtest/gtest.h>

#include <cstdlib>

using zuv::MenuItem;

namespace
{
/** A key on a window, as the window would get it (the window keeps its handler protected). */
void pressKey (juce::Component* window, const juce::KeyPress& key)
{
    // A failed ASSERT leaves only this helper; the calling test goes on and fails at its next
    // wait.
    ASSERT_NE (window, nullptr);
    // Called through the base class, where the handler is public; virtual dispatch still reaches
    // the window's own version.
    window->keyPressed (key);
}
} // namespace

TEST (Presenter, ScopesNestAndTheRecorderAnswersWhatItWasShown)
{
    // Kept by address, so the last check can tell that this same object is current again after
    // both scopes end.
    auto& framework = zuv::Presenter::current();
    {
        zuv::test::RecordingPresenter outer;
        EXPECT_EQ (&zuv::Presenter::current(), &outer);
        {
            zuv::test::RecordingPresenter inner;
            EXPECT_EQ (&zuv::Presenter::current(), &inner);
        }
        EXPECT_EQ (&zuv::Presenter::current(), &outer);

        // Empty until the callback runs, as -1 is for the menu below, so a missing answer cannot
        // look like a given one.
        std::optional<juce::String> named;
        int chosen = -1;
        zuv::Presenter::current().askText ({ "New playlist", {}, "Playlist 1" }, [&] (auto text) { named = text; });
        zuv::Presenter::current().showMenu ({ { MenuItem::item (7, "Load") } }, [&] (int id) { chosen = id; });
        // An ASSERT, because the lines below index into the list.
        ASSERT_EQ (outer.shown.size(), 2u);
        EXPECT_EQ (outer.all (zuv::test::RecordingPresenter::Shown::Kind::prompt).size(), 1u);
        EXPECT_EQ (outer.shown[0].prompt.initialText, "Playlist 1");
        // The first argument is the position in the order shown: 0 is the prompt, 1 the menu. The
        // second is the result, so the menu's callback receives 7.
        outer.answer (0, 1, juce::String ("Techno"));
        outer.answer (1, 7);
        EXPECT_EQ (named, juce::String ("Techno"));
        EXPECT_EQ (chosen, 7);
    }
    EXPECT_EQ (&zuv::Presenter::current(), &framework);
}

TEST (Presenter, MenuModelBecomesTheFrameworksMenu)
{
    const std::vector<MenuItem> items { MenuItem::header ("Deck A"), MenuItem::item (1, "Load on A"),
                                        MenuItem::item (2, "Load on B", false), MenuItem::separatorLine(),
                                        MenuItem::sub ("Add to playlist", { MenuItem::item (10, "Warm-up", true, true) }) };
    const auto menu = zuv::buildPopupMenu (items);

    // The iterator walks the top level only; the submenu's single item needs an iterator of its
    // own further down.
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_TRUE (it.getItem().isSectionHeader);
    EXPECT_EQ (it.getItem().text, "Deck A");
    EXPECT_EQ (it.getItem().itemID, 0) << "cannot be chosen";
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().itemID, 1);
    EXPECT_TRUE (it.getItem().isEnabled);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "Load on B");
    EXPECT_FALSE (it.getItem().isEnabled);
    ASSERT_TRUE (it.next());
    EXPECT_TRUE (it.getItem().isSeparator);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "Add to playlist");
    ASSERT_NE (it.getItem().subMenu, nullptr);
    juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu);
    ASSERT_TRUE (sub.next());
    EXPECT_EQ (sub.getItem().itemID, 10);
    EXPECT_TRUE (sub.getItem().isTicked);
    // Five entries went in and five came out, with nothing added at the end.
    EXPECT_FALSE (it.next());
}

// The framework's own windows need a display (and a window manager): the test runs only with one.
TEST (Presenter, TheFrameworksWindowsAnswerThroughTheCallbacks)
{
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        GTEST_SKIP() << "no display";

    auto& presenter = zuv::Presenter::current();
    // Gives null both when nothing is modal and when the front modal component is not an alert, so
    // it serves to wait for a window to come and to go.
    auto topAlert = []() -> juce::AlertWindow*
    {
        auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        return dynamic_cast<juce::AlertWindow*> (modal);
    };

    std::optional<int> alertResult;
    presenter.showAlert ({ zuv::AlertModel::Icon::warning, "Link", "Could not join the network: test", { "OK" } },
                         [&] (int r) { alertResult = r; });
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return topAlert() != nullptr; }));
    EXPECT_EQ (topAlert()->getName(), "Link");
    pressKey (topAlert(), juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return alertResult.has_value(); }));
    // The result is the button's index: Return chose "OK", the only button, at 0.
    EXPECT_EQ (*alertResult, 0);

    // Two levels tell three cases apart: the outer one empty means no answer yet, the inner one
    // empty means cancelled, and otherwise there is a text.
    std::optional<std::optional<juce::String>> typed;
    presenter.askText ({ "Rename playlist", {}, "Old" }, [&] (auto text) { typed = text; });
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return topAlert() != nullptr; }));
    // The prompt set no field name, and its editor is found under "name".
    ASSERT_NE (topAlert()->getTextEditor ("name"), nullptr);
    EXPECT_EQ (topAlert()->getTextEditorContents ("name"), "Old");
    topAlert()->getTextEditor ("name")->setText ("New name");
    pressKey (topAlert(), juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return typed.has_value(); }));
    EXPECT_EQ (*typed, juce::String ("New name"));

    // A prompt in a look of its own, with a named field.
    juce::LookAndFeel_V4 look;
    zuv::TextPromptModel bpm { "BPM", "Tempo of the track (deck A)", "128.00" };
    // The model holds a plain pointer, so the look must outlive each window drawn with it.
    bpm.lookAndFeel = &look;
    bpm.fieldName = "bpm";
    // Without this the next wait would end at once on the answer of the previous prompt.
    typed.reset();
    presenter.askText (bpm, [&] (auto text) { typed = text; });
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return topAlert() != nullptr; }));
    // Compares addresses: the window must use this very object, not another look of the same
    // class.
    EXPECT_EQ (&topAlert()->getLookAndFeel(), &look);
    ASSERT_NE (topAlert()->getTextEditor ("bpm"), nullptr);
    EXPECT_EQ (topAlert()->getTextEditorContents ("bpm"), "128.00");
    pressKey (topAlert(), juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return typed.has_value(); }));
    // Return without typing hands back the initial text unchanged.
    EXPECT_EQ (*typed, juce::String ("128.00"));

    typed.reset();
    presenter.askText ({ "Rename playlist", {}, "Old" }, [&] (auto text) { typed = text; });
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return topAlert() != nullptr; }));
    pressKey (topAlert(), juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return typed.has_value(); }));
    EXPECT_FALSE (typed->has_value()) << "cancelled";

    std::optional<int> chosen;
    zuv::MenuModel remove { { MenuItem::item (3, "Remove") } };
    remove.lookAndFeel = &look;
    // Taken just before the menu opens. The count is also the index the new window gets, which is
    // how it is found below.
    const int before = juce::Desktop::getInstance().getNumComponents();
    presenter.showMenu (remove, [&] (int id) { chosen = id; });
    // The menu's window is on the desktop at once (a menu in a process without the focus may close
    // itself soon after).
    auto& desktop = juce::Desktop::getInstance();
    // Checked before any pumping, which could already let the menu close.
    ASSERT_EQ (desktop.getNumComponents(), before + 1) << "the menu's window";
    EXPECT_EQ (&desktop.getComponent (before)->getLookAndFeel(), &look) << "drawn in the menu's look";
    zuv::test::pumpFor (100);
    // Has no effect if the menu has closed by itself; either way the callback must report 0, which
    // is no item's id.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return chosen.has_value(); }));
    EXPECT_EQ (*chosen, 0);
    // The result is ignored on purpose: this only gives a leftover alert up to 2 s to go before
    // the next modal window is looked for.
    zuv::test::pumpUntil ([&] { return topAlert() == nullptr; }, 2000);

    // The folder chooser: the framework's own box where the system offers none; closing it
    // answers an empty file.
    std::optional<juce::File> folder;
    // The returned object is held to the end of the test, while its dialog may still be open.
    const auto chooser = presenter.chooseFolder (
        { "Add a music folder", juce::File::getSpecialLocation (juce::File::userHomeDirectory) },
        [&] (const juce::File& f) { folder = f; });
    ASSERT_NE (chooser, nullptr);
    // A system dialog is not a component of the framework and cannot be found or closed from here,
    // so in that case only the returned object is checked.
    if (! juce::FileChooser::isPlatformDialogAvailable())
    {
        auto modal = [] { return juce::ModalComponentManager::getInstance()->getModalComponent (0); };
        ASSERT_TRUE (zuv::test::pumpUntil ([&] { return dynamic_cast<juce::FileChooserDialogBox*> (modal()) != nullptr; }));
        EXPECT_EQ (modal()->getName(), "Add a music folder");
        // Ends the box with result 0, the same as cancelling it.
        modal()->exitModalState (0);
        ASSERT_TRUE (zuv::test::pumpUntil ([&] { return folder.has_value(); }));
        EXPECT_EQ (*folder, juce::File());
    }
}
