// End to end: the Encode road of the real program, from a saved track list through the format page and the
// encoding folder to the encoded files and the final page.
#include "WizardSteps.h"
#include "app/AppModel.h"

using namespace program_driver;
using namespace testing_support;

namespace
{
    // Controls of the pages, in the window's client area.
    constexpr int encodeFilesX = 200, encodeFilesY = 212; // the "Encode files" toggle of the project page
    constexpr int startOverX = 220, startOverY = 147; // the final page's button

    // JUCE's file dialog (600 x 500): its file name box and the button that takes the choice.
    constexpr int dialogNameX = 323, dialogNameY = 437, dialogOkX = 543, dialogOkY = 475;

    const juce::String encodingFolderTitle = "Please select the encoding destination";

    /** Takes a folder in JUCE's file dialog of that title: types its path into the name box, goes there and
        takes it. */
    bool chooseFolder (const juce::String& title, const juce::File& folder)
    {
        const auto dialog = waitForWindow (title);
        if (dialog.isEmpty())
            return false;
        takeScreenshot ("folder-dialog");

        clickAt (dialog, dialogNameX, dialogNameY);
        typeText (folder.getFullPathName());
        pressKeys ("Return");
        clickAt (dialog, dialogOkX, dialogOkY);
        return waitForNoWindow (title);
    }

    bool writeOgg (const juce::File& file, const juce::AudioBuffer<float>& samples)
    {
        auto out = file.createOutputStream();
        if (out == nullptr)
            return false;
        juce::OggVorbisAudioFormat ogg;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            ogg.createWriterFor (out.get(), 44100.0, (unsigned int) samples.getNumChannels(), 16, {}, 5));
        if (writer == nullptr)
            return false;
        out.release();
        return writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    }

    /** Two source files (a WAV "a" and an Ogg Vorbis "b") saved as the track list of the last run, and an empty
        folder for the results. */
    struct EncodeSources
    {
        EncodeSources()
        {
            // Each run starts from the default settings (WAV selected), whatever an earlier test of this binary left.
            EXPECT_TRUE (inScratchHome());
            removeSettingsAndSavedList();
            EXPECT_TRUE (music.createDirectory() && encoded.createDirectory());
            EXPECT_TRUE (writeWav (a, makeTone (2, 44100, 440.0, 44100.0), 44100.0));
            EXPECT_TRUE (writeOgg (b, makeTone (2, 44100, 660.0, 44100.0)));
            for (auto& f : { a, b })
            {
                juce::MemoryBlock bytes;
                EXPECT_TRUE (f.loadFileAsData (bytes));
                contents.push_back (bytes);
            }

            const auto list = AppModel::getSavedTrackListFile();
            EXPECT_TRUE (list.getParentDirectory().createDirectory());
            EXPECT_TRUE (list.replaceWithText (a.getFullPathName() + "\r\n" + b.getFullPathName() + "\r\n"));
        }

        void expectSourcesUntouched() const
        {
            EXPECT_EQ (namesIn (music), juce::StringArray ({ "a.wav", "b.ogg" }));
            const juce::File files[] = { a, b };
            for (size_t i = 0; i < contents.size(); ++i)
            {
                juce::MemoryBlock bytes;
                EXPECT_TRUE (files[i].loadFileAsData (bytes));
                EXPECT_TRUE (bytes == contents[i]) << files[i].getFullPathName();
            }
        }

        TempFolder temp;
        juce::File music = temp.file ("music"), encoded = temp.file ("encoded");
        juce::File a = music.getChildFile ("a.wav"), b = music.getChildFile ("b.ogg");
        std::vector<juce::MemoryBlock> contents;
    };

    /** A run of the program on the Encode road. */
    struct EncodeRun : public ProgramRun
    {
        /** Starts the program and takes it, in Encode mode, to the format page with the saved track list loaded
            and the format item chosen (the output code it stores given); the window id, "" after a failure. */
        juce::String startOnTheFormatPage (Program& program, FormatItem item, const juce::String& code,
                                           const juce::String& shots)
        {
            const auto window = startAndFindWindow (program);
            if (window.isEmpty())
                return {};

            clickAt (window, encodeFilesX, encodeFilesY);
            if (! clickForAlert (window, FrameButton::next, "Saved track list found"))
                return {};
            EXPECT_EQ (windowName (window), pageTitle (5));
            takeScreenshot (shots + "-4-saved-list-offer");
            if (! answerAlert ("Saved track list found", "Return")) // "Load it"
                return {};
            EXPECT_TRUE (pollUntil ([] { return ! AppModel::getSavedTrackListFile().exists(); }))
                << "a list loaded whole is deleted";
            takeScreenshot (shots + "-5-track-page");

            if (! clickForTitle (window, FrameButton::next, pageTitle (6)) || ! chooseFormatItem (window, item)
                || ! waitForSetting ("outputformat", code))
                return {};
            takeScreenshot (shots + "-6-format-page");
            return window;
        }
    };
}

//==============================================================================
TEST_F (EncodeRun, EncodeFilesFromTheSavedListIntoTheChosenFolderAsFlac)
{
    EncodeSources sources;

    Program program;
    const auto window = startOnTheFormatPage (program, flacItem, "6", "encode-flac");
    ASSERT_TRUE (window.isNotEmpty());

    click (window, FrameButton::next); // "Finish"
    ASSERT_TRUE (chooseFolder (encodingFolderTitle, sources.encoded));
    ASSERT_TRUE (waitForName (window, pageTitle (7), 60000));
    takeScreenshot ("encode-flac-7-final-page");

    EXPECT_EQ (namesIn (sources.encoded), juce::StringArray ({ "01 - a.flac", "02 - b.flac" }))
        << "the Ogg Vorbis source's temporary WAV is gone too";
    const struct
    {
        const char *name, *title, *track;
    } results[] = { { "01 - a.flac", "a", "1" }, { "02 - b.flac", "b", "2" } };
    for (auto& r : results)
    {
        SCOPED_TRACE (r.name);
        const auto file = sources.encoded.getChildFile (r.name);
        EXPECT_EQ (runCommand ("flac -s -t " + file.getFullPathName().quoted()), 0);
        const auto tags = probe (file);
        EXPECT_TRUE (tags.contains (juce::String ("tag:title=") + r.title)) << tags.joinIntoString (", ");
        EXPECT_TRUE (tags.contains (juce::String ("tag:track=") + r.track)) << tags.joinIntoString (", ");
    }
    sources.expectSourcesUntouched();

    // "Encode again": an empty list on the track page; no file goes.
    ASSERT_TRUE (clickForTitle (window, startOverX, startOverY, pageTitle (5)));
    takeScreenshot ("encode-flac-8-encode-again");
    sources.expectSourcesUntouched();
    EXPECT_EQ (namesIn (sources.encoded).size(), 2);

    ASSERT_TRUE (clickForAlert (window, FrameButton::cancel, "Quit Sulcora"));
    EXPECT_TRUE (answerAlert ("Quit Sulcora", "Return"));
    EXPECT_EQ (program.exitCode(), 0);
}

TEST_F (EncodeRun, WithoutTheMediaLibraryAnAacEncodeShowsTheNoticeAndDeletesNothing)
{
    EncodeSources sources;

    // A copy of the program in a folder without the media-library stand-in: the library is not installed.
    const auto bin = sources.temp.file ("bin");
    ASSERT_TRUE (bin.createDirectory());
    for (auto* name : { "Sulcora", "lame_enc.so" })
        ASSERT_EQ (runCommand ("cp -p " + programFile().getSiblingFile (name).getFullPathName().quoted() + " "
                               + bin.getFullPathName().quoted()),
                   0);
    ASSERT_FALSE (bin.getChildFile ("itunes_automation.so").exists());

    Program program ({}, bin.getChildFile ("Sulcora"));
    const auto window = startOnTheFormatPage (program, aacItem, "2", "encode-no-itunes");
    ASSERT_TRUE (window.isNotEmpty());

    // The notice may come before the encoding folder is asked for (nothing could be encoded) or after it.
    click (window, FrameButton::next);
    ASSERT_TRUE (pollUntil (
        [] { return ! findWindows (encodingFolderTitle).isEmpty() || ! findWindows ("Itunes not found").isEmpty(); }));
    if (! findWindows (encodingFolderTitle).isEmpty())
        ASSERT_TRUE (chooseFolder (encodingFolderTitle, sources.encoded));
    ASSERT_TRUE (waitForWindow ("Itunes not found", 60000).isNotEmpty());
    takeScreenshot ("encode-no-itunes-7-notice");
    ASSERT_TRUE (answerAlert ("Itunes not found", "Return"));

    EXPECT_EQ (windowName (window), pageTitle (6)) << "the wizard stays on the format page";
    EXPECT_TRUE (namesIn (sources.encoded).isEmpty()) << namesIn (sources.encoded).joinIntoString (", ");
    sources.expectSourcesUntouched();

    // Cancel with tracks in Encode mode: "yes" saves the list and quits.
    ASSERT_TRUE (clickForAlert (window, FrameButton::cancel, "Quit Sulcora"));
    EXPECT_TRUE (answerAlert ("Quit Sulcora", "Return"));
    EXPECT_EQ (program.exitCode(), 0);
    EXPECT_TRUE (AppModel::getSavedTrackListFile().existsAsFile());
}
