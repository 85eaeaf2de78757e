#include "ui/widgets/TrackList.h"
#include "app/AppModel.h"

TrackList::TrackList (const juce::String& componentName, AppModel* m) : juce::ListBox (componentName), model (m)
{
    setModel (this);
    setMultipleSelectionEnabled (true);
}

TrackList::~TrackList()
{
    setModel (nullptr);
}

int TrackList::getNumRows()
{
    return model != nullptr ? model->getNumTracks() : 0;
}

void TrackList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (model == nullptr || row < 0 || row >= model->getNumTracks())
        return;

    if (rowIsSelected)
        g.fillAll (juce::Colours::lightblue);

    g.setColour (juce::Colours::black);
    g.setFont ((float) height * 0.7f);
    g.drawText (model->getTrackName (row), 4, 0, width - 4, height, juce::Justification::centredLeft, true);
}

void TrackList::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    lastClickedRow = row;
}
