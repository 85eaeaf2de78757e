#include "ui/pages/Page.h"
#include "app/AppModel.h"

#include <SulcoraAssets.h>

juce::String Page::webAddress = "https://www.norvale.example/sulcora/";
std::function<void (const juce::URL&)> Page::openUrl = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

Page::Page (const juce::String& name, AppModel* m) : juce::Component (name), model (m)
{
    // Decoded once for all seven pages: the cache hands each page the same image.
    logo = juce::ImageCache::getFromMemory (SulcoraAssets::logo_png, SulcoraAssets::logo_pngSize);
}

Page::~Page()
{
    hoverTimer.stopTimer();
}

bool Page::isInLinkBox (int x, int y)
{
    // Unsigned comparison: negative coordinates are outside.
    return (unsigned int) x <= 200u && (unsigned int) y <= 60u;
}

void Page::mouseDown (const juce::MouseEvent& e)
{
    if (! isInLinkBox (e.x, e.y))
        return;

    const juce::URL url (webAddress);
    if (url.toString (false).isNotEmpty() && openUrl != nullptr)
        openUrl (url);
}

void Page::mouseMove (const juce::MouseEvent& e)
{
    if (hoverTimer.hovering)
    {
        hoverTimer.hovering = false;
        mouseMovedAfterHover();
    }
    hoverTimer.position = e.getPosition();
    hoverTimer.lastMoveMs = juce::Time::getMillisecondCounter();
    // A running timer is left alone, and timerCallback makes up the difference from lastMoveMs.
    if (! hoverTimer.isTimerRunning())
        hoverTimer.startTimer (hoverDelayMs);
}

void Page::mouseExit (const juce::MouseEvent&)
{
    hoverTimer.stopTimer();
    hoverTimer.hovering = false;
}

void Page::HoverTimer::timerCallback()
{
    // A restarted juce::Timer keeps counting from its first start, so the rest is measured from the last move.
    stopTimer();
    // With a start at 0 ms and the last move at 30 ms, the callback at 50 ms finds 20 ms of rest
    // and waits another 30. The unsigned subtraction stays right when the counter wraps.
    const auto sinceLastMove = (int) (juce::Time::getMillisecondCounter() - lastMoveMs);
    if (sinceLastMove < hoverDelayMs)
    {
        startTimer (hoverDelayMs - sinceLastMove);
        return;
    }

    hovering = true;
    page.mouseHovered (position.x, position.y);
}

void Page::mouseHovered (int x, int y)
{
    linkCursorShown = isInLinkBox (x, y);
    setMouseCursor (linkCursorShown ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void Page::paint (juce::Graphics& g)
{
    if (logo.isValid())
        g.drawImageAt (logo, 0, 0);
}

juce::String Page::tr (const juce::String& text) const
{
    return model->translate (text);
}
