#include "ui/WizardFrame.h"
#include "app/AppModel.h"
#include "base/Prompts.h"
#include "capture/CaptureController.h"
#include "capture/TrackPlayer.h"
#include "ui/FinishRecordingWindow.h"
#include "ui/pages/AlbumPage.h"
#include "ui/pages/FinalPage.h"
#include "ui/pages/CapturePage.h"
#include "ui/pages/TrackPage.h"
#include "ui/pages/FormatPage.h"
#include "ui/pages/ProjectPage.h"
#include "ui/pages/SetupPage.h"
#include "wizard/AlbumFolder.h"
#include "wizard/CancelStep.h"

int currentPageIndex = 0;
juce::Array<Page*> wizardPages;

void jumpToPage (int index, juce::ActionBroadcaster& jumpingPage)
{
    if (! juce::isPositiveAndBelow (index, wizardPages.size()))
        return;

    if (auto* current = wizardPages[currentPageIndex])
        current->setVisible (false);
    wizardPages[index]->setVisible (true);
    currentPageIndex = index;
    jumpingPage.sendActionMessage ("REFRESH");
}

namespace
{
    enum PageIndex
    {
        projectPageIndex = 0,
        setupPageIndex = 1,
        albumPageIndex = 2,
        capturePageIndex = 3,
        trackPageIndex = 4,
        formatPageIndex = 5,
        finalPageIndex = 6
    };

    constexpr int buttonWidth = 70, buttonHeight = 25;

    const char* const helpTexts[] = {
        "Select what type of project you want:\nRip vinyl (or any other audio source)\nor\nEncode or Reencode "
        "existing audio files",
        "Select the location for recording (if other than the Documents folder)\nChoose the sound card to use (if "
        "other than the default)\nIf you keep 'no' ticked for Preamp, an RIAA emulation filter will be applied",
        "Change info about the tracks you're about to rip.\nA new folder will be created to keep things "
        "organized.\nYou can drag cover (back and front) from any file manager window.\nClick reset to reset all "
        "info, including covers",
        "Click Test to test the volume (not too loud, not too low)\nClick Calibrate to calibrate the silence "
        "threshold\nClick Rumble to deactivate/activate rumble filter\nClick Param to set the minimum silence "
        "between two tracks and the silence threshold for silence detection\nClick capture to start capturing and "
        "writing to disk",
        "You can apply filters to files in the tracklist\nCaution ! no preview here: files will be edited in place",
        "Select the format of audio file you want to generate.\nFor Itunes convertion, you need Itunes "
        "installed.\nFor lame you need to select the location of the LAME library",
    };
    const char* const finalHelpRip = "Start over again by clicking on the 'Do new capture' button";
    const char* const finalHelpEncode = "Start over again by clicking on the 'Encode again' button";

    bool isCoverImage (const juce::String& path)
    {
        return path.endsWithIgnoreCase (".jpg") || path.endsWithIgnoreCase (".png")
               || path.endsWithIgnoreCase (".jpeg");
    }
}

//==============================================================================
WizardFrame::WizardFrame (juce::DocumentWindow* window)
    : juce::Component ("Main Component"), onQuit ([] { juce::JUCEApplication::quit(); }), ownerWindow (window)
{
    currentPageIndex = 0;
    tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, 700);
    model = std::make_unique<AppModel>();
    captureController = std::make_unique<CaptureController> (model.get());

    projectPage = std::make_unique<ProjectPage> (model.get());
    setupPage = std::make_unique<SetupPage> (model.get());
    albumPage = std::make_unique<AlbumPage> (model.get());
    capturePage = std::make_unique<CapturePage> (model.get(), *captureController);
    trackPage = std::make_unique<TrackPage> (model.get(), this);
    formatPage = std::make_unique<FormatPage> (model.get());
    finalPage = std::make_unique<FinalPage> (model.get(), this);

    wizardPages.clearQuick();
    for (Page* page :
         std::initializer_list<Page*> { projectPage.get(), setupPage.get(), albumPage.get(), capturePage.get(),
                                        trackPage.get(), formatPage.get(), finalPage.get() })
        wizardPages.add (page);

    for (int i = 0; i < wizardPages.size(); ++i)
    {
        wizardPages[i]->setVisible (i == 0);
        addChildComponent (wizardPages[i]);
    }

    const struct
    {
        juce::TextButton& button;
        const char* caption;
        const char* tooltip;
    } buttons[] = { { backButton, "Back", "Go to previous page" },
                    { nextButton, "Next", "Go to next page" },
                    { cancelButton, "Cancel", "Cancel everything and quit the application" },
                    { helpButton, "Help", "Display a quick help about the current page" } };

    for (auto& b : buttons)
    {
        b.button.setButtonText (tr (b.caption));
        addAndMakeVisible (b.button);
        b.button.setTooltip (tr (b.tooltip));
    }

    for (auto* b : { &cancelButton, &backButton, &nextButton, &helpButton })
        b->addListener (this);

    setSize (435, 380);
    refreshTitle();
    refreshButtons();
}

WizardFrame::~WizardFrame()
{
    tearDown();
    tooltipWindow = nullptr;
    model = nullptr;
}

juce::String WizardFrame::tr (const juce::String& text) const
{
    return model->translate (text);
}

//==============================================================================
void WizardFrame::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.drawLine (0.0f, (float) (getHeight() - 40), (float) getWidth(), (float) (getHeight() - 40), 1.0f);
}

void WizardFrame::resized()
{
    const int w = getWidth(), h = getHeight();

    for (auto* page : wizardPages)
        page->setBounds (0, 0, w, h - 35);

    backButton.setBounds ((w / 10) * 2, h - 30, buttonWidth, buttonHeight);
    helpButton.setBounds ((w / 10) * 2 + 70, h - 30, buttonWidth, buttonHeight);
    cancelButton.setBounds ((w / 10) * 6, h - 30, buttonWidth, buttonHeight);
    nextButton.setBounds ((w / 10) * 8, h - 30, buttonWidth, buttonHeight);

    refreshTitle();
    refreshButtons();
}

//==============================================================================
juce::String WizardFrame::getPageTitle() const
{
    return tr ("Sulcora -- Page ") + juce::String (currentPageIndex + 1) + tr (" / 7");
}

void WizardFrame::refreshTitle()
{
    if (ownerWindow != nullptr && ! tornDown)
        ownerWindow->setName (getPageTitle());
}

void WizardFrame::updateNextButton (bool withTooltip)
{
    const char* caption = "Next";
    const char* tooltip = "Go to next page";

    if (currentPageIndex == finalPageIndex)
    {
        caption = "Quit";
        tooltip = "Quit the application";
    }
    else if (currentPageIndex == formatPageIndex && model->getProjectType() == ProjectType::encodeFiles)
    {
        caption = "Finish";
        tooltip = "Encode tracks";
    }

    nextButton.setButtonText (tr (caption));
    if (withTooltip)
        nextButton.setTooltip (tr (tooltip));
}

void WizardFrame::refreshTrackList()
{
    if (trackPage != nullptr)
    {
        trackPage->trackList.updateContent();
        trackPage->trackList.repaint();
    }
}

void WizardFrame::runPageHooks (bool refreshEmptyTrackList)
{
    if (currentPageIndex == trackPageIndex && trackPage != nullptr)
    {
        if (refreshEmptyTrackList && model->getNumTracks() == 0)
            refreshTrackList();
        trackPage->updateNewCaptureButton();
    }
    else if (currentPageIndex == finalPageIndex && finalPage != nullptr)
    {
        finalPage->refreshCaptions();
    }
}

void WizardFrame::updateBackButton (bool refreshTrackListFirst)
{
    bool visible = true;

    switch (currentPageIndex)
    {
        case projectPageIndex:
        case finalPageIndex:
            visible = false;
            break;
        case albumPageIndex:
            visible = ! model->isDestDirLocked();
            break;
        case trackPageIndex:
            if (refreshTrackListFirst)
                refreshTrackList();
            visible = model->getProjectType() == ProjectType::encodeFiles;
            break;
        default:
            break;
    }

    backButton.setVisible (visible);
}

void WizardFrame::refreshButtons()
{
    if (tornDown)
        return;

    updateNextButton (true);
    runPageHooks (false);
    updateBackButton (true);
}

void WizardFrame::showPage (int index)
{
    if (tornDown || ! juce::isPositiveAndBelow (index, wizardPages.size()))
        return;

    if (auto* current = wizardPages[currentPageIndex])
        current->setVisible (false);
    wizardPages[index]->setVisible (true);
    currentPageIndex = index;
    refreshTitle();
    refreshButtons();
}

void WizardFrame::actionListenerCallback (const juce::String& message)
{
    if (message != "REFRESH" || tornDown)
        return;

    // Clearing the name first makes the title bar redraw.
    const auto title = getPageTitle();
    if (ownerWindow != nullptr)
    {
        ownerWindow->setName ("");
        ownerWindow->setName (title);
    }

    // What a repaint of the frame brings up to date: the Next caption and its tooltip, the page hooks and Back's
    // visibility (without refreshing the track list again).
    updateNextButton (true);
    runPageHooks (true);
    updateBackButton (false);
    repaint();
}

//==============================================================================
bool WizardFrame::isInterestedInFileDrag (const juce::StringArray&)
{
    return true;
}

void WizardFrame::filesDropped (const juce::StringArray& files, int x, int)
{
    if (tornDown)
        return;

    auto sorted = files;
    sorted.sort (true);

    if (currentPageIndex == trackPageIndex)
    {
        for (auto& path : sorted)
            model->importAudioFile (path);
        refreshTrackList();
    }
    else if (currentPageIndex == albumPageIndex)
    {
        for (auto& path : sorted)
        {
            if (isCoverImage (path))
            {
                if (x < 200)
                    albumPage->setFrontCover (path);
                else
                    albumPage->setBackCover (path);
                break;
            }
        }
    }
}

//==============================================================================
void WizardFrame::buttonClicked (juce::Button* button)
{
    if (tornDown)
        return;

    if (button == &backButton)
        back();
    else if (button == &nextButton)
        next();
    else if (button == &cancelButton)
        cancel();
    else if (button == &helpButton)
        help();
}

void WizardFrame::back()
{
    if (model->isCapturing())
        return;

    if (model->getProjectType() == ProjectType::encodeFiles && currentPageIndex == trackPageIndex)
        showPage (projectPageIndex);
    else if (currentPageIndex > 0)
        showPage (currentPageIndex - 1);
}

void WizardFrame::next()
{
    if (model->isCapturing())
        return;

    switch (currentPageIndex)
    {
        case projectPageIndex:
            if (model->getProjectType() == ProjectType::encodeFiles)
            {
                showPage (trackPageIndex);
                offerSavedTrackList();
            }
            else
            {
                showPage (setupPageIndex);
            }
            break;

        case setupPageIndex:
            showPage (albumPageIndex);
            break;

        case albumPageIndex:
            if (model->isDestDirLocked() || runAlbumFolderStep (*model, Prompts::get()) == AlbumFolderOutcome::goOn)
                showPage (capturePageIndex);
            break;

        case capturePageIndex:
            if (model->getNumTracks() > 0)
                refreshTrackList();
            showPage (trackPageIndex);
            break;

        case trackPageIndex:
            stopCaptureAndPlayback();
            showPage (formatPageIndex);
            break;

        case formatPageIndex:
            if (model->getNumTracks() == 0)
                showPage (finalPageIndex);
            else
                runEncodeStep();
            break;

        case finalPageIndex:
            quit();
            break;

        default:
            break;
    }
}

void WizardFrame::offerSavedTrackList()
{
    if (model->savedTrackListExists())
    {
        const int choice = Prompts::get().showYesNoCancel (Prompts::Icon::info, tr ("Saved track list found"),
                                                           tr ("What do you want to do with it ?"), tr ("Load it"),
                                                           tr ("Delete it"), tr ("Nothing"));
        if (tornDown)
            return;

        if (choice == 1)
        {
            model->loadSavedTrackList();
            refreshTrackList();
        }
        else if (choice == 2)
        {
            model->deleteSavedTrackList();
        }
    }
}

void WizardFrame::cancel()
{
    refreshTitle();
    refreshButtons();

    // Nothing stops before the answer: "cancel" leaves a recording, a test and the player as they were. The file
    // being recorded is one of the tracks: before they are deleted it is finished and listed.
    if (runCancelStep (*model, Prompts::get(), [this] { finishAudioBeforeQuit(); }) == CancelOutcome::quit)
        quit();
}

juce::String WizardFrame::getHelpText() const
{
    if (currentPageIndex == finalPageIndex)
        return model->getProjectType() == ProjectType::encodeFiles ? finalHelpEncode : finalHelpRip;

    return juce::isPositiveAndBelow (currentPageIndex, (int) juce::numElementsInArray (helpTexts))
               ? helpTexts[currentPageIndex]
               : "";
}

void WizardFrame::help()
{
    Prompts::get().showMessage (Prompts::Icon::info, tr ("Help"), tr (getHelpText()), tr ("ok"));
}

void WizardFrame::quit()
{
    finishAudioBeforeQuit();
    tearDown();
    if (onQuit != nullptr)
        onQuit();
}

//==============================================================================
void WizardFrame::stopCaptureAndPlayback()
{
    if (captureController != nullptr)
        captureController->stopCapture();

    // The track page owns the player: it stops and deletes it once it sees the request.
    if (auto* player = model->getPreviewPlayer())
        if (player->isPlaying())
            player->setStopRequested (true);
}

void WizardFrame::finishAudioBeforeQuit()
{
    if (tornDown || captureController == nullptr)
        return;

    stopCaptureAndPlayback();

    // The window's modal loop keeps the message thread answering while the disk catches up.
    if (! quitWithoutWaiting && captureController->isWriting())
    {
        FinishRecordingWindow window (*captureController, tr ("Quit Sulcora"),
                                      tr ("The track files are being written to disk..."), tr ("Quit anyway"));
        quitWithoutWaiting = ! window.runThread();
    }

    // The files finished meanwhile are listed before anything that follows looks at the list.
    captureController->deliverPendingEvents();
}

void WizardFrame::stopAudioForQuit()
{
    // No device callback may run into a page or the model once they go: the capture takes its own off the
    // device, and the player goes with the track page.
    stopCaptureAndPlayback();

    if (auto* player = model->getPreviewPlayer())
        if (player->isPlaying())
            player->stop();
}

void WizardFrame::tearDown()
{
    if (tornDown)
        return;

    stopAudioForQuit();
    tornDown = true;

    for (auto* b : { &cancelButton, &backButton, &nextButton, &helpButton })
        b->removeListener (this);

    removeAllChildren();
    wizardPages.clear();

    finalPage = nullptr;
    formatPage = nullptr;
    trackPage = nullptr;
    capturePage = nullptr;
    albumPage = nullptr;
    setupPage = nullptr;
    projectPage = nullptr;

    // The capture engine keeps the model: it goes after the pages, before the model.
    captureController = nullptr;
}
