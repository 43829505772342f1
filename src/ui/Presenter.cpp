/*
 * Turns the dialog and menu models into the framework's windows and keeps track of which presenter
 * is in use. Callers go through Presenter::current(), which picks the installed presenter or falls
 * back on one shared JucePresenter. The show calls return before there is an answer, so each
 * callback is moved into a closure that the framework runs later, and an empty callback is simply
 * not called. Scopes form a stack through the previous pointers they save.
 */
#include "ui/Presenter.h"

namespace zuv
{
namespace
{
// The switch has no default, so a compiler that checks enum switches can point out an icon added
// without a case here. Whatever matches no other case gets no icon.
juce::MessageBoxIconType iconFor (AlertModel::Icon icon)
{
    switch (icon)
    {
        case AlertModel::Icon::info:
            return juce::MessageBoxIconType::InfoIcon;
        case AlertModel::Icon::warning:
            return juce::MessageBoxIconType::WarningIcon;
        case AlertModel::Icon::question:
            return juce::MessageBoxIconType::QuestionIcon;
        case AlertModel::Icon::none:
            break;
    }
    return juce::MessageBoxIconType::NoIcon;
}

/** The framework's windows: alert windows, popup menus and alert windows with text fields. */
class JucePresenter final : public Presenter
{
public:
    void showAlert (const AlertModel& alert, std::function<void (int)> onResult) override
    {
        auto options =
            juce::MessageBoxOptions().withIconType (iconFor (alert.icon)).withTitle (alert.title).withMessage (alert.message);
        // Buttons past the third are dropped, so a list of five shows three. withButton() returns
        // a changed copy, which is why the result is assigned back.
        for (int i = 0; i < juce::jmin (3, alert.buttons.size()); ++i)
            options = options.withButton (alert.buttons[i]);

        juce::AlertWindow::showAsync (options,
                                      [callback = std::move (onResult)] (int result)
                                      {
                                          if (callback)
                                              callback (result);
                                      });
    }

    void showMenu (const MenuModel& menu, std::function<void (int)> onResult) override
    {
        auto options = juce::PopupMenu::Options();
        // A menu at a component answers 0 once that component is gone, whatever was chosen.
        if (menu.target != nullptr)
            options = options.withTargetComponent (menu.target).withDeletionCheck (*menu.target);

        auto popup = buildPopupMenu (menu.items);
        popup.setLookAndFeel (menu.lookAndFeel);
        // The menu's window is built from the items before this call returns, so the local popup
        // may go out of scope while the menu is open.
        popup.showMenuAsync (options,
                             [callback = std::move (onResult)] (int id)
                             {
                                 if (callback)
                                     callback (id);
                             });
    }

    void askText (const TextPromptModel& prompt, std::function<void (std::optional<juce::String>)> onResult) override
    {
        // Created with plain new and not deleted here: the last argument of enterModalState()
        // makes the framework delete the window once it is dismissed.
        auto* window = new juce::AlertWindow (prompt.title, prompt.message, juce::MessageBoxIconType::NoIcon);
        window->setLookAndFeel (prompt.lookAndFeel);
        // Copied, because the prompt is only a reference and may be gone by the time the answer
        // comes.
        const auto field = prompt.fieldName;
        window->addTextEditor (field, prompt.initialText);
        window->addButton (prompt.okText, 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton (prompt.cancelText, 0, juce::KeyPress (juce::KeyPress::escapeKey));

        // The window answers before it deletes itself, so the field can still be read then.
        juce::Component::SafePointer<juce::AlertWindow> safe (window);
        window->enterModalState (true,
                                 juce::ModalCallbackFunction::create (
                                     [safe, field, callback = std::move (onResult)] (int result)
                                     {
                                         if (! callback)
                                             return;
                                         // Only OK carries result 1. An empty field confirmed with
                                         // OK still answers with an empty string, which the caller
                                         // can tell from the nullopt of a cancelled prompt.
                                         if (result == 1 && safe != nullptr)
                                             callback (safe->getTextEditorContents (field));
                                         else
                                             callback (std::nullopt);
                                     }),
                                 true);
        // enterModalState() shows the window and takes the focus for it, so the text field can
        // claim the focus only afterwards.
        if (auto* editor = window->getTextEditor (field))
            editor->grabKeyboardFocus();
    }

    std::unique_ptr<juce::FileChooser> chooseFolder (const FolderChooserModel& model,
                                                     std::function<void (const juce::File&)> onResult) override
    {
        // No file patterns, the system's chooser where there is one, and no parent window.
        auto chooser = std::make_unique<juce::FileChooser> (model.title, model.initialFolder, juce::String(), true);
        // The closure receives the chooser as an argument and needs no pointer to it, as ownership
        // passes to the caller on return.
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [callback = std::move (onResult)] (const juce::FileChooser& c)
                              {
                                  if (callback)
                                      callback (c.getResult());
                              });
        return chooser;
    }

    void askFields (const FieldsDialogModel& dialog, std::function<void (int, const FieldValues&)> onResult) override
    {
        // No associated component: the framework's default look draws it, as the other alerts.
        auto* window = new juce::AlertWindow (dialog.title, dialog.message, juce::MessageBoxIconType::NoIcon);
        for (const auto& field : dialog.fields)
            window->addTextEditor (field.name, field.initialText, field.label, field.masked);
        for (const auto& button : dialog.buttons)
            window->addButton (button.text, button.result, button.key);

        // The closure can outlive the dialog model, so it gets its own copy of the names. They
        // must be distinct: each one is used both to find its text field and as the key of its
        // value.
        juce::StringArray names;
        for (const auto& field : dialog.fields)
            names.add (field.name);

        juce::Component::SafePointer<juce::AlertWindow> safe (window);
        window->enterModalState (true,
                                 juce::ModalCallbackFunction::create (
                                     [safe, names, callback = std::move (onResult)] (int result)
                                     {
                                         if (! callback)
                                             return;
                                         // Unlike askText(), this passes the texts on with every
                                         // result, a cancelling button's included, so the caller
                                         // has to look at the result first. If the window is
                                         // already gone the map is empty, and a name may then be
                                         // missing from it.
                                         FieldValues values;
                                         if (safe != nullptr)
                                             for (const auto& name : names)
                                                 values[name] = safe->getTextEditorContents (name);
                                         callback (result, values);
                                     }),
                                 true);
        // A dialog with buttons only has no first field to focus, and front() must not be called
        // on an empty list.
        if (! dialog.fields.empty())
            if (auto* editor = window->getTextEditor (dialog.fields.front().name))
                editor->grabKeyboardFocus();
    }
};

// Null while no scope is active. It does not own the presenter and has no lock, so scopes must be
// opened and closed on the message thread, where current() reads it.
Presenter* installed = nullptr;

// The presenter is built on first use, so it is not constructed at all while another one is always
// installed.
Presenter& framework()
{
    static JucePresenter presenter;
    return presenter;
}
} // namespace

Presenter& Presenter::current()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return installed != nullptr ? *installed : framework();
}

ScopedPresenter::ScopedPresenter (Presenter& presenter)
    : previous (installed)
{
    // Only the address is kept, so the presenter must outlive this scope. The initialiser has
    // already saved the one it replaces.
    installed = &presenter;
}

// Scopes must end in the reverse order of their start. If A opens, then B, and A ends first, null
// is put in use while B still lives, and B's end then brings back A's presenter.
ScopedPresenter::~ScopedPresenter()
{
    installed = previous;
}

// The actions move into the closure because the menu is answered after this function has returned.
// A dismissed menu answers 0, which runs nothing unless the map has an entry for 0, and an entry
// holding an empty function is passed over.
void showMenu (const MenuModel& menu, std::map<int, std::function<void()>> actions)
{
    Presenter::current().showMenu (menu,
                                   [actions = std::move (actions)] (int id)
                                   {
                                       if (const auto it = actions.find (id); it != actions.end() && it->second)
                                           it->second();
                                   });
}

// The kinds are tested in a fixed order, separator, header, submenu, item, and the first match
// wins: an entry that is both a header and has a subMenu shows only the header. Submenus are built
// by recursion. The answer carries only an id, so ids must be unique across all levels, not just
// within one.
juce::PopupMenu buildPopupMenu (const std::vector<MenuItem>& items)
{
    juce::PopupMenu menu;
    for (const auto& item : items)
    {
        if (item.separator)
            menu.addSeparator();
        else if (item.sectionHeader)
            menu.addSectionHeader (item.text);
        else if (! item.subMenu.empty())
            menu.addSubMenu (item.text, buildPopupMenu (item.subMenu), item.enabled);
        else
            menu.addItem (juce::PopupMenu::Item (item.text).setID (item.id).setEnabled (item.enabled).setTicked (item.ticked));
    }
    return menu;
}
} // namespace zuv
