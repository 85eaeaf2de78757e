#pragma once

#include <JuceHeader.h>
#include <functional>

class AppModel;

/** The common base of the seven wizard pages: it hands the project model to the page, paints the logo in the
    top-left corner and makes the logo's left part a link to the maker's web site (a pointing-hand cursor once the
    mouse rests there for 50 ms, the site opened in the default browser on a click). */
class Page : public juce::Component
{
public:
    Page (const juce::String& name, AppModel* model);
    ~Page() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override = 0;

    /** Called once the mouse has rested on the page for 50 ms: the pointing hand over the link box, else the
        arrow. */
    virtual void mouseHovered (int x, int y);
    /** Moving after a rest keeps the cursor chosen at that rest. */
    virtual void mouseMovedAfterHover() {}

    /** True for page coordinates inside the logo's link box: x from 0 to 200, y from 0 to 60, both inclusive. */
    static bool isInLinkBox (int x, int y);

    /** The maker's web address that the logo opens; an empty address makes the logo no link. */
    static juce::String webAddress;
    /** Opens a URL; the default launches the default browser. Tests replace it. */
    static std::function<void (const juce::URL&)> openUrl;

    const juce::Image& getLogo() const { return logo; }
    /** True while the cursor chosen at the last rest is the pointing hand of the link. */
    bool isShowingLinkCursor() const { return linkCursorShown; }

    static constexpr int hoverDelayMs = 50;

protected:
    /** The text in the model's language. */
    juce::String tr (const juce::String& text) const;

    AppModel* model = nullptr;

private:
    /** Stands in for a mouse-hover detector: restarted by every move, it fires once the mouse rests. */
    struct HoverTimer : public juce::Timer
    {
        explicit HoverTimer (Page& p) : page (p) {}
        void timerCallback() override;
        Page& page;
        juce::Point<int> position;
        juce::uint32 lastMoveMs = 0;
        bool hovering = false;
    };

    juce::Image logo;
    bool linkCursorShown = false;
    HoverTimer hoverTimer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Page)
};
