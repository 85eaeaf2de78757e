#pragma once

#include <JuceHeader.h>

class AppModel;

/** The notice that the media library is missing: a question icon, the title "Itunes not found", a link to the
    download page, a line of text and one "ok" button (Return). Every text, the address too, goes through the
    model's translation. */
class ItunesNotFoundWindow : public juce::AlertWindow
{
public:
    explicit ItunesNotFoundWindow (const AppModel& model);

    /** The address of the download page before translation. */
    static const char* const downloadAddress;

    juce::HyperlinkButton& getLink() noexcept { return link; }

private:
    juce::HyperlinkButton link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ItunesNotFoundWindow)
};

/** Shows the notice modally until "ok" is pressed; the link opens the page in the web browser. When a prompt
    handler other than the JUCE windows is installed (tests), the notice goes to it as a message with the same
    icon, title, text and button. */
void showItunesNotFound (const AppModel& model);
