#pragma once

#include "ui/pages/Page.h"

/** The format page: the output format of the encode step, whether the track WAV files stay after encoding,
    whether file names start with the track number, and the LAME settings (VBR or constant bit rate, quality, the
    library's location). Every choice is stored in the model, and so in the settings file, at once. */
class FormatPage : public Page, public juce::Button::Listener, public juce::ComboBox::Listener
{
public:
    explicit FormatPage (AppModel* model);
    ~FormatPage() override;

    void resized() override;
    /** Shown with MP3 (LAME) chosen and no library found: asks for the library once the page is on screen. */
    void visibilityChanged() override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    //==============================================================================
    juce::Label questionLabel { "convert" };
    juce::ComboBox formatBox { "Format" };
    juce::Label descriptionLabel { "format_desc" };
    juce::ToggleButton trackNumbersToggle, keepWavesToggle;
    juce::GroupComponent lameGroup { "encode_params" };
    juce::Label qualityLabel { "quality" };
    juce::ToggleButton vbrToggle;
    juce::ComboBox qualityBox { "quality" };

    /** True once the LAME library is taken as found: it existed when the page was built, or the user picked one. */
    bool isLameLocated() const { return lameLocated; }

private:
    /** Stores the chosen format and shows its controls; asks for the LAME library when asked to and needed. */
    void formatChanged (bool askForLameLibrary);
    void qualityChanged();
    void vbrChanged();
    /** With MP3 (LAME) chosen: asks for the library unless it was found. */
    void locateLameLibrary();
    void setLameControlsVisible (bool visible);

    bool lameLocated = false;
    /** True while a question for the library, posted when the page showed, waits to be asked. */
    bool lameQuestionPosted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FormatPage)
};
