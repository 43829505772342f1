#pragma once

#include "app/ProcessorFixture.h"
#include "ui/QuibeEditor.h"

#include <memory>

namespace zuv::test
{
/** A processor in a fresh home and its editor, visible without a window and its timer stopped,
    so each test runs the ticks it needs. A test that sets the processor up first overrides SetUp,
    calling ProcessorFixture::SetUp, its own steps, then openEditor. */
class EditorFixture : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        openEditor();
    }

    void TearDown() override
    {
        editor.reset();
        ProcessorFixture::TearDown();
    }

    void openEditor()
    {
        editor = std::make_unique<QuibeEditor> (*processor);
        editor->stopTimer();
        editor->setVisible (true);
    }

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            editor->timerCallback();
    }

    std::unique_ptr<QuibeEditor> editor;
};
} // namespace zuv::test
