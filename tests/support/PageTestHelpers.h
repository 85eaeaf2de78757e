#pragma once

#include "support/TestSupport.h"

// Finding, clicking and measuring the children of a page.
namespace testing_support
{
    /** The index-th child of that name and class, or nullptr. */
    template <typename ComponentType>
    ComponentType* findChild (juce::Component& parent, const juce::String& name, int index = 0)
    {
        for (auto* c : parent.getChildren())
            if (auto* typed = dynamic_cast<ComponentType*> (c))
                if (c->getName() == name && index-- == 0)
                    return typed;
        return nullptr;
    }

    /** Clicks the button as the user would (the click is posted) and waits until its handlers have run. */
    inline void click (juce::Button& button)
    {
        bool clicked = false;
        button.onClick = [&] { clicked = true; };
        button.triggerClick();
        EXPECT_TRUE (pumpUntil ([&] { return clicked; })) << button.getName();
        button.onClick = nullptr;
    }

    struct Bounds
    {
        const char* name;
        int index;
        juce::Rectangle<int> bounds;
    };

    /** Sizes the page as the frame does and checks each named child's bounds and visibility. */
    inline void expectLayout (juce::Component& page, std::initializer_list<Bounds> expected)
    {
        page.setSize (435, 345);
        for (auto& e : expected)
        {
            auto* c = findChild<juce::Component> (page, e.name, e.index);
            ASSERT_NE (c, nullptr) << e.name;
            EXPECT_EQ (c->getBounds(), e.bounds) << e.name;
            EXPECT_TRUE (c->isVisible()) << e.name;
        }
    }

    /** Writes the image as PNG or JPEG (at the best quality) by the file's extension. */
    inline juce::File writeImage (const juce::File& file, const juce::Image& image)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (1.0f);
        juce::ImageFileFormat& format = file.hasFileExtension ("png") ? (juce::ImageFileFormat&) png : jpeg;
        EXPECT_TRUE (format.writeImageToStream (image, out));
        return file;
    }

    /** An image file of one colour, PNG or JPEG by the file's extension. */
    inline juce::File writeImage (const juce::File& file, int width, int height, juce::Colour colour)
    {
        juce::Image image (juce::Image::RGB, width, height, false);
        image.clear (image.getBounds(), colour);
        return writeImage (file, image);
    }

    /** True when every channel, alpha included, is within a few steps of the expected colour (JPEG and image
        scaling shift colours slightly). */
    inline bool looksLike (juce::Colour actual, juce::Colour expected, int tolerance = 3)
    {
        return std::abs (actual.getRed() - expected.getRed()) <= tolerance
               && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
               && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance
               && std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
    }
}
