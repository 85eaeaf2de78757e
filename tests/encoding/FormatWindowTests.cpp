#include "support/TestSupport.h"
#include "support/ProgressWindowWatcher.h"
#include "encoding/FakeAutomation.h"
#include "app/AppModel.h"
#include "base/ProgressWindowRunner.h"
#include "encoding/FormatConvertor.h"
#include "encoding/ITunesBridge.h"
#include "encoding/ITunesNotFound.h"
#include "encoding/WavDecode.h"

using namespace testing_support;

namespace
{
    // Looks at direct children only. The notice's link is a HyperlinkButton, which is no
    // TextButton, so it is not counted here. The window keeps ownership of the buttons.
    juce::Array<juce::TextButton*> buttonsOf (juce::Component& window)
    {
        juce::Array<juce::TextButton*> buttons;

        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.add (button);

        return buttons;
    }

    // Matches the whole text exactly and returns the first hit, or nullptr, so callers must test
    // the result before using it.
    juce::TextEditor* findTextBlock (juce::Component& parent, const juce::String& text)
    {
        for (auto* child : parent.getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                if (editor->getText() == text)
                    return editor;

        return nullptr;
    }
}

//==============================================================================
TEST (ConvertorWindows, EachConvertorRunsItsWorkerInAWindowWithItsTitle)
{
    TempFolder folder;
    AppModel model;
    const auto wav = folder.file ("Track1.wav");
    ASSERT_TRUE (writeWav (wav, makeTone (2, 88200, 440.0, 44100.0), 44100.0));

    struct Case
    {
        std::unique_ptr<Convertor> convertor;
        juce::File source, destination;
        const char* title;
    };

    Case cases[4];
    cases[0] = { makeConvertor (OutputFormat::aiff), wav, folder.file ("a.aiff"), "Converting to aiff..." };
    cases[1] = { makeConvertor (OutputFormat::flac), wav, folder.file ("a.flac"), "Converting to flac..." };
    cases[2] = { makeConvertor (OutputFormat::oggVorbis), wav, folder.file ("a.ogg"), "Converting to ogg..." };
    cases[3] = { makeConvertor (OutputFormat::wav), folder.file ("a.flac"), folder.file ("back.wav"),
                 "Converting to WAV..." };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        ProgressWindowWatcher watcher;

        EXPECT_TRUE (c.convertor->convert (c.source.getFullPathName(), c.destination.getFullPathName(),
                                           model.getConversionSettings(), progressWindowRunner()));

        EXPECT_TRUE (watcher.titles.contains (c.title)) << watcher.titles.joinIntoString (", ");
        EXPECT_EQ (readAudio (c.destination).getNumSamples(), 88200);
    }

    EXPECT_EQ (readAudio (folder.file ("back.wav")).getNumChannels(), 2);
}

TEST (ConvertorWindows, CancelStopsTheWorkerAndDeletesThePartialFile)
{
    TempFolder folder;
    AppModel model;
    const auto wav = folder.file ("Long.wav");
    juce::AudioBuffer<float> noise (2, 44100 * 120);
    juce::Random random (7);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (c, i, random.nextFloat() - 0.5f);

    ASSERT_TRUE (writeWav (wav, noise, 44100.0));
    const auto out = folder.file ("Long.ogg");

    ProgressWindowWatcher watcher;
    watcher.pressInWindow = "Converting to ogg...";
    watcher.buttonToPress = "Cancel";
    FormatConvertor convertor (OutputFormat::oggVorbis);

    EXPECT_FALSE (convertor.convert (wav.getFullPathName(), out.getFullPathName(), model.getConversionSettings(),
                                     progressWindowRunner()));
    EXPECT_TRUE (watcher.pressed);
    EXPECT_FALSE (out.exists());
    EXPECT_TRUE (wav.existsAsFile());
}

//==============================================================================
TEST (ConvertorWindows, ImportDecodesMp3AndM4aThroughTheMediaLibraryIntoTheTrackList)
{
    ASSERT_NE (ITunesBridge::getAutomation(), nullptr) << "itunes_automation.so beside the test";
    TempFolder folder;
    AppModel model;
    model.setOutputFormat (OutputFormat::flac);
    const SettingsFileWatch settingsFile (model);
    const auto wav = folder.file ("tone.wav");
    ASSERT_TRUE (writeWav (wav, makeTone (2, 44100 * 3, 440.0, 44100.0), 44100.0));

    const std::pair<const char*, juce::String> sources[] = {
        { "Song.mp3",
          "lame --quiet '" + wav.getFullPathName() + "' '" + folder.file ("Song.mp3").getFullPathName() + "'" },
        { "Other.m4a", "ffmpeg -v error -y -i '" + wav.getFullPathName() + "' -c:a aac '"
                           + folder.file ("Other.m4a").getFullPathName() + "'" },
    };

    for (auto& [name, command] : sources)
    {
        SCOPED_TRACE (name);
        ASSERT_EQ (runCommand (command), 0);
        const auto source = folder.file (name);
        const auto target = folder.file (juce::String (name) + " decoded.wav");

        ScriptedPrompts prompts;
        prompts.answerFile (target); // the "Save elsewhere" dialog for the decoded file
        ProgressWindowWatcher watcher;

        model.importAudioFile (source.getFullPathName());

        EXPECT_TRUE (watcher.titles.contains ("Converting to WAV...")) << watcher.titles.joinIntoString (", ");
        ASSERT_TRUE (model.containsTrack (target.getFullPathName()));
        EXPECT_EQ (model.getTrackFormat (model.indexOfTrack (target.getFullPathName())), (int) OutputFormat::wav);
        EXPECT_EQ (model.getOutputFormat(), (int) OutputFormat::flac);
        EXPECT_TRUE (settingsFile.untouched());

        double rate = 0;
        const auto decoded = readAudio (target, &rate);
        EXPECT_EQ (decoded.getNumChannels(), 2);
        EXPECT_EQ (rate, 44100.0);
        EXPECT_NEAR (decoded.getNumSamples(), 44100 * 3, 2400); // codec delay and padding
        EXPECT_GT (decoded.getMagnitude (0, decoded.getNumSamples()), 0.3f);
    }

    // A source the media library makes no track of is no decode, and says so; a file that stood at the target
    // before is not taken for the result.
    const auto broken = folder.file ("broken.mp3");
    ASSERT_TRUE (broken.replaceWithText ("not an mp3"));
    for (const bool stale : { false, true })
    {
        SCOPED_TRACE (stale ? "a stale file at the target" : "nothing at the target");
        const auto target = folder.file ("broken.wav");

        if (stale)
            ASSERT_TRUE (target.replaceWithText ("an older file"));

        ScriptedPrompts prompts;
        prompts.answer (0);
        EXPECT_FALSE (decodeToWav (model.getConversionSettings(), broken.getFullPathName(), target.getFullPathName()));
        ASSERT_EQ (prompts.records.size(), 1u);
        EXPECT_EQ (prompts.records[0].text, "Can't encode file");
        EXPECT_EQ (target.existsAsFile() ? target.loadFileAsString() : juce::String(), stale ? "an older file" : "");
    }
}

TEST (ConvertorWindows, CancelStopsTheMediaLibrarysDecodeWithoutAnErrorBox)
{
    TempFolder folder;
    AppModel model;
    const auto source = folder.file ("Song.mp3"), target = folder.file ("Song.wav");
    ASSERT_TRUE (source.replaceWithText ("an mp3 the media library decodes"));

    // The media library's decode goes on until it is stopped, so Cancel always comes while it runs.
    FakeAutomation library;
    library.inProgressReads = FakeAutomation::untilStopped;

    ScriptedPrompts prompts; // no box may come
    ProgressWindowWatcher watcher;
    watcher.pressInWindow = "Converting to WAV...";
    watcher.buttonToPress = "Cancel";

    EXPECT_FALSE (decodeToWav (model.getConversionSettings(), source.getFullPathName(), target.getFullPathName()));
    EXPECT_TRUE (watcher.pressed);
    EXPECT_TRUE (library.stopped);
    EXPECT_EQ (library.calls ("getStatusTracks"), 0) << "a stopped decode looks for no result";
    EXPECT_EQ (library.encoderNames[(size_t) library.currentEncoder], "MP3") << "the encoder is restored";
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (prompts.records.empty());
}

//==============================================================================
TEST (ITunesNotFound, TheNoticeHasItsTitleLinkTextAndOneOkButtonAndReturnClosesIt)
{
    AppModel model;
    bool checked = false;

    // The program's own path: the JUCE prompts show the notice modally; a message posted now runs inside its loop.
    juce::MessageManager::callAsync (
        [&checked]
        {
            auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            ASSERT_NE (window, nullptr);
            EXPECT_TRUE (window->isShowing());
            EXPECT_EQ (window->getName(), "Itunes not found");
            EXPECT_EQ (window->getAlertType(), juce::MessageBoxIconType::QuestionIcon);

            ASSERT_EQ (window->getNumCustomComponents(), 1);
            auto* link = dynamic_cast<juce::HyperlinkButton*> (window->getCustomComponent (0));
            ASSERT_NE (link, nullptr);
            EXPECT_EQ (link->getButtonText(), "Itunes Download page");
            EXPECT_EQ (link->getURL().toString (true), itunesDownloadAddress);
            EXPECT_EQ (link->getHeight(), 24);

            auto* text = findTextBlock (*window, "Itunes is not installed - Please get Itunes");
            ASSERT_NE (text, nullptr);

            const auto buttons = buttonsOf (*window);
            ASSERT_EQ (buttons.size(), 1);
            EXPECT_EQ (buttons[0]->getButtonText(), "ok");

            // Laid out in the order added: link, text, button.
            EXPECT_LT (link->getY(), text->getY());
            EXPECT_LT (text->getY(), buttons[0]->getY());

            checked = true;
            static_cast<juce::Component*> (window)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        });

    showITunesNotFound (model.getTranslator()); // returns once the notice is closed
    EXPECT_TRUE (checked);
}

TEST (ITunesNotFound, GoesToAnInstalledPromptHandlerAsANoticeWithItsLink)
{
    AppModel model;
    ScriptedPrompts prompts;
    prompts.answer (1);

    showITunesNotFound (model.getTranslator());

    ASSERT_EQ (prompts.records.size(), 1u);
    const auto& record = prompts.records[0];
    EXPECT_EQ (record.kind, "messageWithLink");
    EXPECT_EQ (record.icon, Prompts::Icon::question);
    EXPECT_EQ (record.title, "Itunes not found");
    EXPECT_EQ (record.text, "Itunes is not installed - Please get Itunes");
    EXPECT_EQ (record.linkText, "Itunes Download page");
    EXPECT_EQ (record.linkAddress, itunesDownloadAddress);
    EXPECT_EQ (record.buttons, juce::StringArray ("ok"));
}
