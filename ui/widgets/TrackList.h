#pragma once

#include <JuceHeader.h>

class AppModel;

/** The track list box of the track page: its rows are the model's track list itself (a row index is a track
    index), so the owner calls updateContent() after changing the list. */
class TrackList : public juce::ListBox, private juce::ListBoxModel
{
public:
    TrackList (const juce::String& componentName, AppModel* model);
    ~TrackList() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;

    /** The row of the last click in the box, -1 before the first one. */
    int getLastClickedRow() const { return lastClickedRow; }

private:
    AppModel* model = nullptr;
    int lastClickedRow = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackList)
};
