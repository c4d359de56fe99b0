/*
 * Tests the layer layer: media time read from the fixture's run-loop clock, a tree where a layer
 * has at most one parent, how frame, position and bounds derive from each other, and software
 * rendering of backgrounds and sublayers into a bitmap context. Each test builds its layers with
 * CALayer::create and checks results through the public getters or the rendered image's pixels.
 */
#include "QuartzCore/CABase.h"
#include "QuartzCore/CALayer.h"
#include "QuillTest.h"

#include <gtest/gtest.h>

using namespace QuartzCore;
using CoreGraphics::CGContext;
using CoreGraphics::Opaque;
using CoreGraphics::RGBA8;

class CALayerTest : public QuillTesting::QuillTest { };

TEST_F(CALayerTest, MediaTimeFollowsTheRunLoopClock)
{
    double start = CACurrentMediaTime();
    // advance moves the fixture's clock. A 1e-9 tolerance shows that media time reads that clock
    // rather than wall time.
    advance(0.3);
    EXPECT_NEAR(CACurrentMediaTime() - start, 0.3, 1e-9);
}

TEST_F(CALayerTest, TreeKeepsOneParentAndFrameFollowsPosition)
{
    auto root = CALayer::create(), a = CALayer::create(), b = CALayer::create(), child = CALayer::create();
    root->addSublayer(a);
    root->addSublayer(b);
    a->addSublayer(child);
    // Adding `child` to `b` while it is under `a` moves it, so `a` is left empty.
    b->addSublayer(child);
    EXPECT_TRUE(a->sublayers().empty());
    EXPECT_EQ(child->superlayer(), b);
    child->setFrame(CGRect::make(10, 20, 30, 40));
    // Position is the frame's centre: 10 + 30/2 = 25 and 20 + 40/2 = 40. Bounds keep the size with
    // a zero origin.
    EXPECT_EQ(child->position(), (CGPoint { 25, 40 }));
    EXPECT_EQ(child->bounds(), CGRect::make(0, 0, 30, 40));
    EXPECT_EQ(child->frame(), CGRect::make(10, 20, 30, 40));
    child->removeFromSuperlayer();
    EXPECT_TRUE(b->sublayers().empty());
    EXPECT_EQ(child->superlayer(), nullptr);
    // A layer cannot be its own sublayer, and the process dies with a message containing "own
    // sublayer".
    EXPECT_DEATH(child->addSublayer(child), "own sublayer");
}

TEST_F(CALayerTest, RendersBackgroundsAndSublayersInPlace)
{
    auto root = CALayer::create();
    root->setFrame(CGRect::make(0, 0, 10, 10));
    root->setBackgroundColor(CGColor { 1, 1, 1, 1 });
    auto square = CALayer::create();
    square->setFrame(CGRect::make(5, 5, 5, 5));
    square->setBackgroundColor(CGColor { 1, 0, 0, 1 });
    root->addSublayer(square);
    auto hidden = CALayer::create();
    hidden->setFrame(CGRect::make(0, 0, 5, 5));
    hidden->setBackgroundColor(CGColor { 0, 0, 1, 1 });
    hidden->setHidden(true);
    root->addSublayer(hidden);

    auto context = CGContext::createBitmap(10, 10, Opaque::No);
    root->renderInContext(*context);
    auto image = context->makeImage();
    // Pixel (2,2) lies inside the hidden blue layer's 0..5 square but outside the red one, so
    // white shows hidden layers draw nothing. Pixel (7,7) lies in the red square at 5..10, drawn
    // at its frame offset over the root background.
    EXPECT_EQ(image->pixelAt(2, 2), (RGBA8 { 255, 255, 255, 255 }));
    EXPECT_EQ(image->pixelAt(7, 7), (RGBA8 { 255, 0, 0, 255 }));
}
