#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zuv::test
{
/** Records what a component tree asks to repaint, without a window. Attached as the root's cached
    image, it is told of every repaint of the root and of its visible descendants (the framework
    hands each child's repaint up to its parents and stops at the first cached image that answers
    false), so a test or a benchmark sees the areas a frame would paint. Header-only, so the
    benchmarks can use it too. [message thread] */
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    /** Attaches a new recorder to root, which owns it from then on; root must be visible. */
    static RepaintRecorder& attachTo (juce::Component& root)
    {
        auto* recorder = new RepaintRecorder (root);
        root.setCachedComponentImage (recorder);
        recorder->take(); // attaching asks for a full repaint; the record starts after it
        return *recorder;
    }

    /** Everything recorded since the last take, in root coordinates; the record starts again. */
    juce::RectangleList<int> take()
    {
        auto areas = recorded;
        recorded.clear();
        count = 0;
        return areas;
    }

    const juce::RectangleList<int>& areas() const noexcept { return recorded; }
    bool isEmpty() const noexcept { return recorded.isEmpty(); }
    /** How many repaint requests arrived since the last take. */
    int requests() const noexcept { return count; }

    void paint (juce::Graphics& g) override { root.paintEntireComponent (g, false); }
    bool invalidateAll() override { return invalidate (root.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        recorded.add (area);
        ++count;
        return false;
    }
    void releaseResources() override {}

private:
    explicit RepaintRecorder (juce::Component& c)
        : root (c)
    {
    }

    juce::Component& root;
    juce::RectangleList<int> recorded;
    int count = 0;
};
} // namespace zuv::test
