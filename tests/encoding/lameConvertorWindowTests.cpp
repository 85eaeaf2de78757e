// Mp3LameConvertor with its progress window, under the display: the model's settings reach the encoder, the
// window's Cancel stops it, and a conversion that cannot start fails without any window or message.

#include "support/TestSupport.h"
#include "support/ProgressWindowWatcher.h"
#include "platform/lameMp3Frames.h"
#include "app/AppModel.h"
#include "base/ProgressWindowRunner.h"
#include "encoding/Mp3LameConvertor.h"

using namespace testing_support;
using namespace lame_testing;

namespace
{
    // The base class sets up first and tears down last, so the model exists only while the fresh
    // settings do. Every test starts with VBR off and quality 320, and changes only what it needs.
    class LameConvertorWindow : public FreshSettingsTest
    {
    protected:
        void SetUp() override
        {
            FreshSettingsTest::SetUp();
            model = std::make_unique<AppModel>();
            model->setLameFile (binaryBeside ("lame_enc.so"));
            model->setLameVbr (false);
            // With VBR off this number acts as a bit rate in kbit/s: the first test expects
            // ffprobe to report 320000.
            model->setLameQuality (320);
        }

        void TearDown() override
        {
            model.reset();
            FreshSettingsTest::TearDown();
        }

        TempFolder temp;
        std::unique_ptr<AppModel> model;
        ScriptedPrompts prompts; // no prompt is expected anywhere here
        Mp3LameConvertor convertor;
    };
}

TEST_F (LameConvertorWindow, ConvertsWithTheModelsSettingsUnderItsProgressWindow)
{
    const auto source = temp.file ("Track01.wav");
    ASSERT_TRUE (writeWav (source, makeTone (2, 200000, 440.0, 44100.0), 44100.0));
    const auto mp3 = temp.file ("Track01.mp3");

    ProgressWindowWatcher watcher (false);
    EXPECT_TRUE (convertor.convert (source.getFullPathName(), mp3.getFullPathName(), model->getConversionSettings(),
                                    progressWindowRunner()));
    EXPECT_TRUE (watcher.titles.contains ("Converting to mp3...")) << watcher.titles.joinIntoString ("|");
    EXPECT_TRUE (watcher.buttons.contains ("Cancel"));

    EXPECT_EQ (ffprobeValue (mp3, "stream=bit_rate"), "320000");
    EXPECT_EQ (decodeWithLame (mp3).getNumSamples(), (200000 + 1151) / 1152 * 1152);

    // The same converter serves the next conversion, now in VBR.
    model->setLameVbr (true);
    model->setLameQuality (10);
    EXPECT_TRUE (convertor.convert (source.getFullPathName(), mp3.getFullPathName(), model->getConversionSettings(),
                                    progressWindowRunner()));
    EXPECT_TRUE (firstFrameText (mp3).contains ("Xing"));
}

TEST_F (LameConvertorWindow, CancelInTheWindowRemovesThePartialFileAndFails)
{
    const auto source = temp.file ("long.wav");
    ASSERT_TRUE (writeWav (source, makeTone (2, 44100 * 240, 440.0, 44100.0), 44100.0));
    const auto mp3 = temp.file ("long.mp3");

    ProgressWindowWatcher watcher (true);
    EXPECT_FALSE (convertor.convert (source.getFullPathName(), mp3.getFullPathName(), model->getConversionSettings(),
                                     progressWindowRunner()));
    EXPECT_TRUE (watcher.pressed);
    EXPECT_FALSE (mp3.existsAsFile());
}

TEST_F (LameConvertorWindow, ConversionsThatCannotStartFailWithoutAWindow)
{
    const auto source = temp.file ("Track01.wav");
    ASSERT_TRUE (writeWav (source, makeTone (2, 1000, 440.0, 44100.0), 44100.0));
    const auto mp3 = temp.file ("Track01.mp3");

    struct Case
    {
        const char* name;
        juce::File library;
    };

    const Case cases[] = {
        { "library missing", temp.file ("lame_enc.so") },
        { "library path not absolute", juce::File::createFileWithoutCheckingPath ("lame_enc.so") },
        { "library path a folder", temp.folder },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        model->setLameFile (c.library);
        ProgressWindowWatcher watcher (false);
        EXPECT_FALSE (convertor.convert (source.getFullPathName(), mp3.getFullPathName(),
                                         model->getConversionSettings(), progressWindowRunner()));
        pump (50);
        EXPECT_TRUE (watcher.titles.isEmpty());
        EXPECT_FALSE (mp3.exists());
    }

    EXPECT_TRUE (prompts.records.empty());
}
