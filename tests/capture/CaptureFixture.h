#pragma once

#include "support/TestAudioDevice.h"
#include "support/TestSupport.h"
#include "app/AppModel.h"
#include "capture/CaptureController.h"
#include "capture/CaptureCallback.h"
#include "capture/RecordingWriter.h"

/** A project model with the test device, the capture controller and a log of its action messages. */
struct CaptureFixture : public ::testing::Test, public juce::ActionListener
{
    testing_support::TempFolder temp;
    juce::File dest; // the output folder, a fresh one for each model
    std::unique_ptr<AppModel> model;
    testing_support::TestAudioDevice* device = nullptr;
    std::unique_ptr<CaptureController> controller;
    CaptureController* audio = nullptr;
    juce::StringArray messages;

    void SetUp() override
    {
        messages.clear();
        model = std::make_unique<AppModel>();
        static int runs = 0;
        dest = temp.file ("run" + juce::String (++runs));
        dest.createDirectory();
        model->setDestDir (dest.getFullPathName());
        model->setPreamp (true); // no RIAA: what is written is what came in
        model->setRumbleFilter (false);
    }

    void TearDown() override
    {
        audio = nullptr;
        controller.reset();
        EXPECT_TRUE (RecordingWriter::waitForAbandonedWriters (20000));
        CaptureCallback::setClock (nullptr);
        CaptureCallback::resetSameTimeCount();
        model.reset();
    }

    void actionListenerCallback (const juce::String& message) override { messages.add (message); }

    void open (const testing_support::TestDeviceSettings& settings)
    {
        device = testing_support::installTestDevice (model->getDeviceManager(), settings);
        ASSERT_NE (device, nullptr);
        CaptureCallback::setClock (device->clock());
        makeController();
    }

    /** The capture controller of the model, with this fixture listening to it. */
    void makeController()
    {
        if (controller != nullptr)
            return;

        controller = std::make_unique<CaptureController> (model.get());
        controller->addActionListener (this);
        audio = controller.get();
    }

    // Counts over the whole log, so an "END" left by an earlier run satisfies the wait at once
    // unless messages was cleared.
    bool waitFor (const juce::String& message, int count = 1, int timeoutMs = 10000)
    {
        return testing_support::pumpUntil ([&] { return countOf (message) >= count; }, timeoutMs);
    }

    int countOf (const juce::String& message) const
    {
        int n = 0;

        for (auto& m : messages)
            n += m == message ? 1 : 0;

        return n;
    }

    /** The action messages so far, in order. */
    juce::StringArray events() const { return messages; }

    juce::StringArray listedNames() const { return listedNames (*model); }

    static juce::StringArray listedNames (const AppModel& m)
    {
        juce::StringArray names;

        for (int i = 0; i < m.getNumTracks(); ++i)
            names.add (juce::File (m.getTrackPath (i)).getFileName());

        return names;
    }

    /** A block of constant value on every input. */
    static juce::AudioBuffer<float> constantBlock (int channels, int n, float value)
    {
        juce::AudioBuffer<float> b (channels, n);

        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (b.getWritePointer (c), value, n);

        return b;
    }
};
