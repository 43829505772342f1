#include "ui/DeckPanel.h"

#include "app/QuibeProcessor.h"
#include "support/MessagePump.h"
#include "support/RepaintRecorder.h"
#include "support/TempHome.h"
#include "ui/DeckPanelLayout.h"

#include <gtest/gtest.h>

using R = juce::Rectangle<int>;

TEST (DeckPanelLayout, SlicesTakeTheirSizeOrWhatIsLeft)
{
    struct Case
    {
        int w, h;
        R header, scrolling, overview, controls, effects;
    };
    const Case cases[] = {
        // The editor's deck at 1500 x 900.
        { 579, 453, { 8, 6, 563, 48 }, { 8, 54, 563, 119 }, { 8, 177, 563, 40 }, { 8, 225, 563, 162 }, { 8, 393, 563, 54 } },
        { 1000, 480, { 8, 6, 984, 48 }, { 8, 54, 984, 146 }, { 8, 204, 984, 40 }, { 8, 252, 984, 162 }, { 8, 420, 984, 54 } },
        // From 424 px every slice is whole; below, the scrolling view keeps 90 and the last ones shrink.
        { 400, 424, { 8, 6, 384, 48 }, { 8, 54, 384, 90 }, { 8, 148, 384, 40 }, { 8, 196, 384, 162 }, { 8, 364, 384, 54 } },
        { 400, 300, { 8, 6, 384, 48 }, { 8, 54, 384, 90 }, { 8, 148, 384, 40 }, { 8, 196, 384, 98 }, { 8, 294, 384, 0 } },
        { 10, 100, { 8, 6, 0, 48 }, { 8, 54, 0, 40 }, { 8, 94, 0, 0 }, { 8, 94, 0, 0 }, { 8, 94, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        const auto l = zuv::DeckPanelLayout::of (c.w, c.h);
        EXPECT_EQ (l.header, c.header) << c.w << " x " << c.h;
        EXPECT_EQ (l.scrollingView, c.scrolling) << c.w << " x " << c.h;
        EXPECT_EQ (l.overviewView, c.overview) << c.w << " x " << c.h;
        EXPECT_EQ (l.controls, c.controls) << c.w << " x " << c.h;
        EXPECT_EQ (l.effects, c.effects) << c.w << " x " << c.h;
    }
}

TEST (DeckPanel, HoldsBothViewsAtTheirSlicesAndRepaintsThemOnEveryRefresh)
{
    const zuv::test::ScopedTempHome home;
    {
        QuibeProcessor processor;
        zuv::DeckPanel panel (processor, 1);
        panel.setSize (579, 453);
        panel.setVisible (true);

        EXPECT_EQ (panel.scrollingView.getBounds(), R (8, 54, 563, 119));
        EXPECT_EQ (panel.overviewView.getBounds(), R (8, 177, 563, 40));
        EXPECT_TRUE (panel.scrollingView.isVisible() && panel.overviewView.isVisible());
        EXPECT_TRUE (panel.scrollingView.isOpaque() && panel.overviewView.isOpaque());
        EXPECT_EQ (panel.scrollingView.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));
        EXPECT_FALSE (panel.isOpaque());

        auto& recorder = zuv::test::RepaintRecorder::attachTo (panel);
        for (int tick = 0; tick < 2; ++tick)
        {
            panel.refresh();
            const auto areas = recorder.take();
            EXPECT_TRUE (areas.containsRectangle (panel.scrollingView.getBounds())) << tick;
            EXPECT_TRUE (areas.containsRectangle (panel.overviewView.getBounds())) << tick;
            EXPECT_EQ (areas.getBounds(), R (8, 54, 563, 163)) << "nothing else";
        }
    }
    zuv::test::pumpFor (20);
}
