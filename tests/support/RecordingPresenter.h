#pragma once

#include "ui/Presenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace zuv::test
{
/** A presenter for tests: it puts itself in use for its lifetime, keeps every alert, menu, text
    prompt, folder chooser and fields dialog it is asked to show, in order, and answers one when the test says
    so. Nothing is shown, so it works without a display. [message thread] */
class RecordingPresenter : public Presenter
{
public:
    struct Shown
    {
        enum class Kind
        {
            alert,
            menu,
            prompt,
            folder,
            fields
        };

        Kind kind;
        AlertModel alert;          ///< for an alert
        MenuModel menu;            ///< for a menu
        TextPromptModel prompt;    ///< for a text prompt
        FolderChooserModel folder; ///< for a folder chooser
        FieldsDialogModel fields;  ///< for a fields dialog
        bool answered = false;
    };

    RecordingPresenter()
        : scope (*this)
    {
    }

    void showAlert (const AlertModel& alert, std::function<void (int)> onResult) override
    {
        shown.push_back ({ Shown::Kind::alert, alert, {}, {}, {}, {}, false });
        answers.push_back (
            [callback = std::move (onResult)] (int result, const std::optional<juce::String>&, const FieldValues&)
            {
                if (callback)
                    callback (result);
            });
    }

    void showMenu (const MenuModel& menu, std::function<void (int)> onResult) override
    {
        shown.push_back ({ Shown::Kind::menu, {}, menu, {}, {}, {}, false });
        answers.push_back (
            [callback = std::move (onResult)] (int id, const std::optional<juce::String>&, const FieldValues&)
            {
                if (callback)
                    callback (id);
            });
    }

    void askText (const TextPromptModel& prompt, std::function<void (std::optional<juce::String>)> onResult) override
    {
        shown.push_back ({ Shown::Kind::prompt, {}, {}, prompt, {}, {}, false });
        answers.push_back (
            [callback = std::move (onResult)] (int, const std::optional<juce::String>& text, const FieldValues&)
            {
                if (callback)
                    callback (text);
            });
    }

    void askFields (const FieldsDialogModel& dialog, std::function<void (int, const FieldValues&)> onResult) override
    {
        shown.push_back ({ Shown::Kind::fields, {}, {}, {}, {}, dialog, false });
        answers.push_back (
            [callback = std::move (onResult)] (int result, const std::optional<juce::String>&, const FieldValues& values)
            {
                if (callback)
                    callback (result, values);
            });
    }

    /** Hands back a chooser that was never launched (not the system's, so nothing is asked of the
        system), which the asker keeps as it would keep the framework's. */
    std::unique_ptr<juce::FileChooser> chooseFolder (const FolderChooserModel& folder,
                                                     std::function<void (const juce::File&)> onResult) override
    {
        shown.push_back ({ Shown::Kind::folder, {}, {}, {}, folder, {}, false });
        answers.push_back (
            [callback = std::move (onResult)] (int, const std::optional<juce::String>& path, const FieldValues&)
            {
                if (callback)
                    callback (path.has_value() ? juce::File (*path) : juce::File());
            });
        return std::make_unique<juce::FileChooser> (folder.title, folder.initialFolder, juce::String(), false);
    }

    /** Answers shown[index]: an alert's button result, a menu's item id (0 dismissed), a text
        prompt's text (nothing: cancelled), or a folder chooser's full path (nothing: cancelled).
        Each can be answered once. */
    void answer (size_t index, int result, std::optional<juce::String> text = std::nullopt)
    {
        ASSERT_LT (index, shown.size());
        ASSERT_FALSE (shown[index].answered) << "answered twice";
        shown[index].answered = true;
        auto callback = std::move (answers[index]);
        callback (result, text, {});
    }

    /** Answers the fields dialog shown[index] with a button's result and the fields' texts. */
    void answerFields (size_t index, int result, const FieldValues& values)
    {
        ASSERT_LT (index, shown.size());
        ASSERT_FALSE (shown[index].answered) << "answered twice";
        shown[index].answered = true;
        auto callback = std::move (answers[index]);
        callback (result, {}, values);
    }

    /** The alerts, menus, prompts, folder choosers or fields dialogs shown so far. */
    std::vector<const Shown*> all (Shown::Kind kind) const
    {
        std::vector<const Shown*> found;
        for (const auto& s : shown)
            if (s.kind == kind)
                found.push_back (&s);
        return found;
    }

    std::vector<Shown> shown;

private:
    std::vector<std::function<void (int, const std::optional<juce::String>&, const FieldValues&)>> answers;
    ScopedPresenter scope;
};
} // namespace zuv::test
