#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace zuv
{
/** An alert: icon, title, message and up to three buttons. The answer is the framework's: with
    one button 0; with two 1 (the first, also Return) and 0 (the second, also Esc); with three 1,
    2 and 0. Closing the box any other way answers 0. */
struct AlertModel
{
    enum class Icon
    {
        none,
        info,
        warning,
        question
    };

    Icon icon = Icon::none;
    juce::String title;
    juce::String message;
    juce::StringArray buttons { "OK" };
};

/** One entry of a menu: an item (id above 0), a separator, a submenu (text and items), or a
    section header (a title that cannot be chosen). */
struct MenuItem
{
    int id = 0;
    juce::String text;
    bool enabled = true;
    bool ticked = false;
    bool separator = false;
    std::vector<MenuItem> subMenu; ///< not empty: this entry opens a submenu named text
    bool sectionHeader = false;

    static MenuItem item (int id, const juce::String& text, bool enabled = true, bool ticked = false)
    {
        return { id, text, enabled, ticked, false, {} };
    }
    static MenuItem separatorLine() { return { 0, {}, true, false, true, {} }; }
    static MenuItem sub (const juce::String& text, std::vector<MenuItem> items, bool enabled = true)
    {
        return { 0, text, enabled, false, false, std::move (items) };
    }
    static MenuItem header (const juce::String& text) { return { 0, text, true, false, false, {}, true }; }
};

/** A popup menu. The answer is the chosen item's id, 0 when it was dismissed. */
struct MenuModel
{
    std::vector<MenuItem> items;
    /** Shown at this component, or at the mouse when null. With none, the framework's default
        look draws the menu; with one, the look of the component, and the answer is 0 when the
        component was deleted before the menu closed. */
    juce::Component* target = nullptr;
    /** Draws the menu; the framework's default when null. The framework's menu takes neither its
        target's look nor the editor's by itself. The menu holds it weakly. */
    juce::LookAndFeel* lookAndFeel = nullptr;
};

/** A question for one line of text: OK (also Return) answers the text, Cancel (also Esc) and
    any other way of closing answer nothing. */
struct TextPromptModel
{
    juce::String title;
    juce::String message;
    juce::String initialText;
    juce::String okText { "OK" };
    juce::String cancelText { "Cancel" };
    /** Draws the window; the framework's default when null (a window without a parent takes no
        other look). The window holds it weakly. */
    juce::LookAndFeel* lookAndFeel = nullptr;
    juce::String fieldName { "name" }; ///< the text field's component name
};

/** A choice of one folder: the system's chooser where there is one, titled title and starting in
    initialFolder. The answer is the chosen folder, or an empty File when it was cancelled. */
struct FolderChooserModel
{
    juce::String title;
    juce::File initialFolder;
};

/** A dialog of several text fields and buttons. Each button ends it with its result; a key that
    is not valid (the default) gives the button none. Closing the dialog any other way answers 0. */
struct FieldsDialogModel
{
    struct Field
    {
        juce::String name; ///< the answer's key
        juce::String label;
        juce::String initialText;
        bool masked = false; ///< a password field: its characters are not shown
    };

    struct Button
    {
        juce::String text;
        int result = 0;
        juce::KeyPress key;
    };

    juce::String title;
    juce::String message;
    std::vector<Field> fields;
    std::vector<Button> buttons;
};

/** The texts of a fields dialog when it ended, by field name. */
using FieldValues = std::map<juce::String, juce::String>;

/** Where the interface shows alerts, menus, text prompts, folder choosers and fields dialogs.
    Every one is asynchronous: the call returns at once and the answer comes later on the message
    thread, so a component that asks captures a safe pointer to itself and checks it in the answer.
    The framework's windows serve the app; tests install a recording presenter (ScopedPresenter), since without a display the
    framework's alert windows and menus cannot be built. [message thread] */
class Presenter
{
public:
    virtual ~Presenter() = default;

    virtual void showAlert (const AlertModel& alert, std::function<void (int result)> onResult) = 0;
    virtual void showMenu (const MenuModel& menu, std::function<void (int id)> onResult) = 0;
    virtual void askText (const TextPromptModel& prompt, std::function<void (std::optional<juce::String>)> onResult) = 0;
    /** The chooser stays open while the returned object lives (deleting it closes the chooser
        without an answer): the asker keeps it, until its next choice replaces it. */
    virtual std::unique_ptr<juce::FileChooser> chooseFolder (const FolderChooserModel& chooser,
                                                             std::function<void (const juce::File& folder)> onResult) = 0;

    /** Shows a fields dialog; the answer is the button's result and every field's text. */
    virtual void askFields (const FieldsDialogModel& dialog,
                            std::function<void (int result, const FieldValues& values)> onResult) = 0;

    /** The presenter in use: the innermost ScopedPresenter's, else the framework's. */
    static Presenter& current();
};

/** Puts a presenter in use for its lifetime (nested scopes restore the outer one). */
class ScopedPresenter
{
public:
    explicit ScopedPresenter (Presenter& presenter);
    ~ScopedPresenter();

    ScopedPresenter (const ScopedPresenter&) = delete;
    ScopedPresenter& operator= (const ScopedPresenter&) = delete;

private:
    Presenter* previous;
};

/** Shows a menu through the current presenter and runs the action of the item chosen (none when
    it is dismissed or the id has no action). Each action captures only what it needs. */
void showMenu (const MenuModel& menu, std::map<int, std::function<void()>> actions);

/** The framework's popup menu for a model (exposed so the menu's shape can be checked). */
juce::PopupMenu buildPopupMenu (const std::vector<MenuItem>& items);
} // namespace zuv
