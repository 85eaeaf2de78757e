#include "ui/pages/FormatPage.h"
#include "app/AppModel.h"
#include "base/Prompts.h"

namespace
{
    struct Item
    {
        const char* text;
        int id;
    };

    // The LAME library's name on this platform.
    const char* const lameLibraryName = "lame_enc.so";

    const Item vbrQualities[] = { { "0 - best quality", 10 },
                                  { "1", 1 },
                                  { "2 - recommended", 2 },
                                  { "3", 3 },
                                  { "4", 4 },
                                  { "5", 5 },
                                  { "6", 6 },
                                  { "7", 7 },
                                  { "8", 8 },
                                  { "9 - smaller file", 9 } };
    const Item constantBitRates[] = {
        { "320kbps - best quality", 320 }, { "256kbps", 256 }, { "224kbps", 224 },
        { "192kbps - recommended", 192 },  { "160kbps", 160 }, { "128kbps - cd quality", 128 }
    };

    constexpr int recommendedVbrQuality = 2, recommendedBitRate = 192, bestVbrQuality = 10;

    const char* describe (int format)
    {
        switch (format)
        {
            case OutputFormat::itunesAac:
                return "Convert to AAC using iTunes";
            case OutputFormat::itunesLossless:
                return "Convert to Apple Lossless using iTunes";
            case OutputFormat::aiff:
                return "Convert to AIFF format";
            case OutputFormat::oggVorbis:
                return "Convert to OGG format";
            case OutputFormat::flac:
                return "Convert to FLAC format";
            case OutputFormat::itunesMp3:
                return "Convert to MP3 using iTunes";
            case OutputFormat::lameMp3:
                return "Convert to MP3 using Lame (you need to specify where the LAME library is)";
            default:
                return "Leave tracks in wav format";
        }
    }
}

//==============================================================================
FormatPage::FormatPage (AppModel* m) : Page ("Page3", m)
{
    questionLabel.setText (tr ("Which format would you like to save your tracks in?"), juce::dontSendNotification);
    addAndMakeVisible (questionLabel);

    // The items go in, in list order, between the other steps of the build, as the page always did it.
    formatBox.addItem (tr ("wav"), OutputFormat::wav);
    formatBox.addItem (tr ("mp3 (lame)"), OutputFormat::lameMp3);
    addAndMakeVisible (formatBox);

    lameLocated = model->getLameFile().existsAsFile();

    formatBox.addItem (tr ("mp3 (iTunes)"), OutputFormat::itunesMp3);
    formatBox.addItem (tr ("AAC (iTunes)"), OutputFormat::itunesAac);
    formatBox.addItem (tr ("Apple Lossless (iTunes)"), OutputFormat::itunesLossless);
    formatBox.addItem (tr ("ogg"), OutputFormat::oggVorbis);
    formatBox.addItem (tr ("flac"), OutputFormat::flac);

    const struct
    {
        juce::ToggleButton& toggle;
        const char* text;
        const char* tooltip;
        bool state;
    } toggles[] = { { keepWavesToggle, "Keep Original wave files", "Keep Original wave files", model->getKeepWaves() },
                    { trackNumbersToggle, "Prepend Track Numbers", "Track numbers will be added to filenames",
                      model->getAddTrackNumbers() } };

    for (auto& t : toggles)
    {
        t.toggle.setName (tr (t.text));
        t.toggle.setButtonText (tr (t.text));
        t.toggle.setTooltip (tr (t.tooltip));
        t.toggle.setToggleState (t.state, juce::dontSendNotification);
        t.toggle.addListener (this);
        addAndMakeVisible (t.toggle);
    }

    formatBox.addItem (tr ("aiff"), OutputFormat::aiff);
    formatBox.addListener (this);
    formatBox.setSelectedId (model->getOutputFormat(), juce::dontSendNotification);

    addAndMakeVisible (descriptionLabel);

    lameGroup.setText (tr ("Encoding parameters"));
    addChildComponent (lameGroup);
    qualityLabel.setText (tr ("Quality :"), juce::dontSendNotification);
    addChildComponent (qualityLabel);
    vbrToggle.setName (tr ("VBR (recommended)"));
    vbrToggle.setButtonText (tr ("VBR (recommended)"));
    vbrToggle.setToggleState (model->getLameVbr(), juce::dontSendNotification);
    vbrToggle.addListener (this);
    addChildComponent (vbrToggle);
    qualityBox.addListener (this);
    addChildComponent (qualityBox);

    // No question while the page is built: the library is asked for when the page shows (visibilityChanged).
    formatChanged (false);
    vbrChanged();
}

FormatPage::~FormatPage()
{
    formatBox.removeListener (this);
    qualityBox.removeListener (this);
    for (auto* b : { &keepWavesToggle, &trackNumbersToggle, &vbrToggle })
        b->removeListener (this);
}

void FormatPage::resized()
{
    questionLabel.setBounds (60, 50, 320, 50);
    formatBox.setBounds (120, 95, 180, 25);
    descriptionLabel.setBounds (80, 120, 300, 50);
    trackNumbersToggle.setBounds (250, 310, 180, 25);
    keepWavesToggle.setBounds (15, 310, 180, 25);
    lameGroup.setBounds (80, 180, 270, 130);
    qualityLabel.setBounds (105, 230, 220, 25);
    vbrToggle.setBounds (105, 200, 220, 25);
    qualityBox.setBounds (100, 260, 220, 30);
}

//==============================================================================
void FormatPage::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &formatBox)
        formatChanged (true);
    else if (box == &qualityBox)
        qualityChanged();
}

void FormatPage::buttonClicked (juce::Button* button)
{
    if (button == &vbrToggle)
        vbrChanged();
    else if (button == &keepWavesToggle)
        model->setKeepWaves (keepWavesToggle.getToggleState());
    else if (button == &trackNumbersToggle)
        model->setAddTrackNumbers (trackNumbersToggle.getToggleState());
}

void FormatPage::setLameControlsVisible (bool visible)
{
    for (auto* c : std::initializer_list<juce::Component*> { &qualityLabel, &vbrToggle, &qualityBox })
        c->setVisible (visible);
}

void FormatPage::visibilityChanged()
{
    if (! isVisible() || lameQuestionPosted || lameLocated || formatBox.getSelectedId() != OutputFormat::lameMp3)
        return;

    // Posted, so that the question comes once the page is drawn and the window titled for it.
    lameQuestionPosted = true;
    juce::MessageManager::callAsync (
        [page = juce::Component::SafePointer<FormatPage> (this)]
        {
            if (page == nullptr)
                return;

            page->lameQuestionPosted = false;
            if (page->isVisible() && page->formatBox.getSelectedId() == OutputFormat::lameMp3)
                page->locateLameLibrary();
        });
}

void FormatPage::formatChanged (bool askForLameLibrary)
{
    const int format = formatBox.getSelectedId();
    model->setOutputFormat (format);
    setLameControlsVisible (false);

    if (format == OutputFormat::lameMp3)
    {
        if (askForLameLibrary)
            locateLameLibrary();
        setLameControlsVisible (true);
        descriptionLabel.setText (tr (describe (format)), juce::dontSendNotification);
        lameGroup.setVisible (true);
        return;
    }

    // A stored code that names no item leaves the box without a selection and makes WAV the output.
    if (format < OutputFormat::wav || format > OutputFormat::lameMp3)
        model->setOutputFormat (OutputFormat::wav);

    descriptionLabel.setText (tr (describe (format)), juce::dontSendNotification);
    lameGroup.setVisible (false);
}

void FormatPage::locateLameLibrary()
{
    const auto library = model->getLameFile();
    if (lameLocated || (library.existsAsFile() && library.getFullPathName().endsWithIgnoreCase (".so")))
        return;

    const auto chosen = Prompts::get().chooseFileToOpen (tr ("Choose Lame's location"),
                                                         juce::File::getCurrentWorkingDirectory(), lameLibraryName);

    if (chosen != juce::File())
    {
        model->setLameFile (chosen);
        lameLocated = true;
    }
}

void FormatPage::qualityChanged()
{
    model->setLameVbr (vbrToggle.getToggleState());
    model->setLameQuality (qualityBox.getSelectedId());
}

void FormatPage::vbrChanged()
{
    // The choice reads the settings as they were before this switch.
    const bool wasVbr = model->getLameVbr();
    const int storedQuality = model->getLameQuality();
    const bool vbr = vbrToggle.getToggleState();

    qualityBox.clear (juce::sendNotificationAsync);

    int selected = storedQuality;
    if (vbr)
    {
        for (auto& item : vbrQualities)
            qualityBox.addItem (tr (item.text), item.id);
        if (! wasVbr)
            selected = recommendedVbrQuality;
        else if (storedQuality == 0)
            selected = bestVbrQuality;
    }
    else
    {
        for (auto& item : constantBitRates)
            qualityBox.addItem (tr (item.text), item.id);
        if (wasVbr)
            selected = recommendedBitRate;
    }

    qualityBox.setSelectedId (selected, juce::sendNotificationAsync);

    model->setLameVbr (vbr);
    model->setLameQuality (qualityBox.getSelectedId());
}
