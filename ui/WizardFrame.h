#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>

class AppModel;
class CaptureController;
class Page;
class ProjectPage;
class SetupPage;
class AlbumPage;
class CapturePage;
class TrackPage;
class FormatPage;
class FinalPage;

/** The index (0 to 6) of the visible wizard page. The frame sets it, and so do the pages that switch pages
    themselves (they then send "REFRESH" to the frame). */
extern int currentPageIndex;
/** The seven wizard pages in wizard order, filled by the frame; empty while no frame exists. */
extern juce::Array<Page*> wizardPages;

/** A page jump outside Back and Next: hides the current page, shows page index and makes it current, then has the
    jumping page send "REFRESH" so that the frame retitles the window and refreshes its buttons. An index outside
    the wizard does nothing. */
void jumpToPage (int index, juce::ActionBroadcaster& jumpingPage);

//==============================================================================
/** The wizard frame: fills the main window, owns the project model and the seven pages, shows one page at a time
    above Back, Help, Cancel and Next, keeps the window title and the buttons in step with the page, takes files
    dropped on the window and reacts to the pages' "REFRESH". */
class WizardFrame : public juce::Component,
                    public juce::Button::Listener,
                    public juce::FileDragAndDropTarget,
                    public juce::ActionListener
{
public:
    explicit WizardFrame (juce::DocumentWindow* window);
    ~WizardFrame() override;

    AppModel& getModel() { return *model; }
    /** The capture engine of the wizard: the capture page drives it. */
    CaptureController& getCaptureController() { return *captureController; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;

    void buttonClicked (juce::Button* button) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray&, int, int) override {}
    void fileDragMove (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray&) override {}
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void actionListenerCallback (const juce::String& message) override;

    //==============================================================================
    /** Sets the window title for the current page: "Sulcora -- Page N / 7". */
    void refreshTitle();
    /** Sets the Next caption and tooltip, runs the page hooks and sets Back's visibility for the current page. */
    void refreshButtons();
    /** Hides the current page, shows page i, then refreshes the title and the buttons. */
    void showPage (int index);

    /** The title of the current page. */
    juce::String getPageTitle() const;
    /** The help text of the current page. */
    juce::String getHelpText() const;

    /** Before a quit: stops the capture and the player, and while the recording writer still writes track files,
        shows a progress window until they are on disk, from which the user may quit anyway (asked once). */
    void finishAudioBeforeQuit();
    /** Stops the capture engine and the preview player, then deletes the pages, the buttons and the capture
        engine (a writer still busy finishes its files on its own). Runs once; every quit path goes through it
        before the model goes. */
    void tearDown();
    bool isTornDown() const { return tornDown; }

    /** What a quit does once the wizard is torn down; the application's quit unless a test replaces it. */
    std::function<void()> onQuit;

    //==============================================================================
    juce::TextButton& getBackButton() { return backButton; }
    juce::TextButton& getNextButton() { return nextButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }
    juce::TextButton& getHelpButton() { return helpButton; }
    TrackPage* getTrackPage() const { return trackPage.get(); }
    AlbumPage* getAlbumPage() const { return albumPage.get(); }
    FinalPage* getFinalPage() const { return finalPage.get(); }

private:
    void back();
    void next();
    void cancel();
    void help();
    void quit();

    /** Encode mode starts: offers the track list saved at the last quit. */
    void offerSavedTrackList();
    /** Stops a capture that still runs and asks a playing preview player to stop. */
    void stopCaptureAndPlayback();
    /** Before teardown: also stops a playing player at once, so that no audio thread touches a page or the model
        that goes next. */
    void stopAudioForQuit();
    /** The Next caption for the current page and mode (tooltip too when asked). */
    void updateNextButton (bool withTooltip);
    /** Back's visibility for the current page; on the track page the list box may refresh first. */
    void updateBackButton (bool refreshTrackList);
    void runPageHooks (bool refreshEmptyTrackList);
    void refreshTrackList();

    /** The encode step on Next from the format page; it shows the final page itself when it succeeds. */
    void runEncodeStep();

    juce::String tr (const juce::String& text) const;

    //==============================================================================
    juce::DocumentWindow* ownerWindow = nullptr;
    std::unique_ptr<AppModel> model; // declared first: destroyed after the pages, which still use it
    std::unique_ptr<CaptureController> captureController; // made after the model, gone before it
    juce::TextButton backButton, nextButton, cancelButton, helpButton;
    std::unique_ptr<ProjectPage> projectPage;
    std::unique_ptr<SetupPage> setupPage;
    std::unique_ptr<AlbumPage> albumPage;
    std::unique_ptr<CapturePage> capturePage;
    std::unique_ptr<TrackPage> trackPage;
    std::unique_ptr<FormatPage> formatPage;
    std::unique_ptr<FinalPage> finalPage;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    bool tornDown = false;
    bool quitWithoutWaiting = false; // the user chose to quit while track files were still being written

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WizardFrame)
};
