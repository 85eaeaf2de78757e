#pragma once

#include "ui/pages/Page.h"
#include "ui/widgets/TrackList.h"

/** The track page: the track list with its editing, playback and filter controls. It tells the frame to refresh
    its title and buttons with "REFRESH" after it switched pages itself. */
class Page2 : public Page, public juce::ActionBroadcaster
{
public:
    Page2 (AppModel* model, juce::ActionListener* frame);
    ~Page2() override;

    void resized() override;

    /** Follows the project type: the "Do new capture" button exists in Rip mode only. */
    void updateNewCaptureButton();
    /** Sends an action message to the frame. */
    void sendMessage (const juce::String& message) { sendActionMessage (message); }

    /** The track list box; the frame refreshes it after changing the track list. */
    TrackList trackList;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Page2)
};
