#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/FileRules.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace testing_support
{
    // The condition is tested before any message is dispatched, so one that already holds returns
    // at once. With a timeout of 0 nothing is dispatched at all.
    bool pumpUntil (std::function<bool()> condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            // The last test after the deadline counts a condition that came true just as the time
            // ran out.
            if (juce::Time::getMillisecondCounter() >= end)
                return condition();

            // Short slices of 5 ms let the condition be tested again soon after the messages that
            // may change it.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        return true;
    }

    void pump (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    bool drainMessages (int timeoutMs)
    {
        // Shared with the message, which may outlive this call when the time runs out.
        auto handled = std::make_shared<std::atomic<bool>> (false);

        if (! juce::MessageManager::callAsync ([handled] { *handled = true; }))
            return false;

        return pumpUntil ([&] { return handled->load(); }, timeoutMs);
    }

    // An existing folder is never reused: if "sulcora-test" is taken, JUCE appends a number to the
    // name until it finds a free one.
    TempFolder::TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("sulcora-test", "", false))
    {
        folder.createDirectory();
    }

    TempFolder::~TempFolder()
    {
        folder.deleteRecursively();
    }

    // Shared by writeWav and writeFlac. Returns false when the file cannot be opened, the format
    // refuses the rate, channel count or bit depth, or the samples cannot be written.
    static bool writeAudio (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& samples,
                            double sampleRate, int bitsPerSample)
    {
        // JUCE opens an existing file for appending, so without this the new audio would land
        // behind the old content.
        file.deleteFile();
        auto out = file.createOutputStream();

        if (out == nullptr)
            return false;

        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            out.get(), sampleRate, (unsigned int) samples.getNumChannels(), bitsPerSample, {}, 0));

        if (writer == nullptr)
            return false;

        // A successfully created writer owns the stream, so the unique_ptr must let go of it or it
        // would be deleted twice. After a failed creation the stream still belongs to `out`, which
        // is why the null check comes first.
        out.release();
        return writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    }

    bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                   int bitsPerSample)
    {
        juce::WavAudioFormat wav;
        return writeAudio (wav, file, samples, sampleRate, bitsPerSample);
    }

    bool writeFlac (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate)
    {
        juce::FlacAudioFormat flac;
        return writeAudio (flac, file, samples, sampleRate, 16);
    }

    // When the file cannot be read, *sampleRate is left untouched, so a caller should look at the
    // buffer first.
    juce::AudioBuffer<float> readAudio (const juce::File& file, double* sampleRate)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr)
            return {};

        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        // The reader converts integer formats to floats while filling the buffer, so WAV and FLAC
        // samples come back in the same range of -1 to 1.
        reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);

        if (sampleRate != nullptr)
            *sampleRate = reader->sampleRate;

        return buffer;
    }

    juce::AudioBuffer<float> makeRamp (int numChannels, int numFrames)
    {
        juce::AudioBuffer<float> ramp (numChannels, numFrames);

        for (int i = 0; i < numFrames; ++i)
            for (int c = 0; c < numChannels; ++c)
                ramp.setSample (c, i, (float) ((i % 20000) - 10000) / 32768.0f);

        return ramp;
    }

    // The phase starts at zero on each call. For example, 1000 Hz at 48000 Hz repeats every 48
    // frames: frame 0 is 0, and frame 12 is sin(pi/2) times the amplitude, which is 0.5 by
    // default.
    juce::AudioBuffer<float> makeTone (int numChannels, int numFrames, double frequency, double sampleRate,
                                       float amplitude)
    {
        juce::AudioBuffer<float> buffer (numChannels, numFrames);

        for (int i = 0; i < numFrames; ++i)
        {
            const auto value =
                amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
            for (int c = 0; c < numChannels; ++c)
                buffer.setSample (c, i, value);
        }

        return buffer;
    }

    // The command goes through /bin/sh, so quoting, pipes and variables work as in a shell, and
    // paths with spaces need quotes. Returns -1 when the process could not be started.
    int runCommand (const juce::String& command, juce::String* output)
    {
        juce::ChildProcess process;

        if (! process.start (juce::StringArray { "/bin/sh", "-c", command + " 2>/dev/null" }))
            return -1;

        // Reading comes before waiting: a child that fills the pipe blocks until someone reads it,
        // so waiting first could hang forever.
        const auto text = process.readAllProcessOutput();

        if (output != nullptr)
            *output = text;

        process.waitForProcessToFinish (-1);
        return (int) process.getExitCode();
    }

    // Looks for the marker text anywhere in the home folder's path; the functions that delete
    // settings rely on it.
    bool inScratchHome()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
            .getFullPathName()
            .contains ("sulcora-test");
    }

    juce::StringArray trackPathsOf (const AppModel& model)
    {
        juce::StringArray paths;

        for (int i = 0; i < model.getNumTracks(); ++i)
            paths.add (model.getTrackPath (i));

        return paths;
    }

    juce::StringArray trackNamesOf (const AppModel& model)
    {
        juce::StringArray names;

        for (int i = 0; i < model.getNumTracks(); ++i)
            names.add (model.getTrackName (i));

        return names;
    }

    juce::SparseSet<int> rowSet (std::initializer_list<int> rows)
    {
        juce::SparseSet<int> set;

        for (int r : rows)
            set.addRange ({ r, r + 1 });

        return set;
    }

    // GTEST_FAIL returns from SetUp at once, so the removal below is not reached, and GoogleTest
    // then skips the test body.
    void FreshSettingsTest::SetUp()
    {
        if (! inScratchHome())
            GTEST_FAIL() << "run this test through ctest (tests/run-test): it deletes the settings file";

        removeSettingsAndSavedList();
    }

    // Checks the home folder again although SetUp has done so, because GoogleTest calls TearDown
    // even after SetUp has failed.
    void removeSettingsAndSavedList()
    {
        // Only inside the scratch home that tests/run-test makes: never the files of the person running the tests.
        if (! inScratchHome())
            return;

        AppModel::getSettingsFile().deleteFile();
        AppModel::getSavedTrackListFile().deleteFile();
    }

    // Replaces the whole file, so keys that are not passed are gone afterwards. Values are written
    // as "val" attributes, even those that hold XML text.
    void writeSettings (const juce::StringPairArray& values)
    {
        juce::XmlElement root ("PROPERTIES");

        for (auto& key : values.getAllKeys())
        {
            auto* value = root.createNewChildElement ("VALUE");
            value->setAttribute ("name", key);
            value->setAttribute ("val", values[key]);
        }

        const auto file = AppModel::getSettingsFile();
        // A fresh home may not have the settings folder yet, and the file cannot be written
        // without it.
        file.getParentDirectory().createDirectory();
        root.writeTo (file);
    }

    // A file that is not well-formed XML also gives an empty result. If a name occurs twice, the
    // later value wins; StringPairArray ignores case in keys by default.
    juce::StringPairArray readSettings()
    {
        juce::StringPairArray values;

        if (auto root = juce::XmlDocument::parse (AppModel::getSettingsFile()))
            for (auto* value : root->getChildWithTagNameIterator ("VALUE"))
            {
                // An XML value is stored as the element's child, any other as its "val" attribute.
                const auto* xml = value->getFirstChildElement();
                values.set (value->getStringAttribute ("name"),
                            xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                           : value->getStringAttribute ("val"));
            }

        return values;
    }

    SettingsFileWatch::SettingsFileWatch (AppModel& m) : model (m)
    {
        EXPECT_TRUE (model.getSettings().saveIfNeeded());
        AppModel::getSettingsFile().loadFileAsData (contents);
    }

    bool SettingsFileWatch::untouched() const
    {
        juce::MemoryBlock now;
        AppModel::getSettingsFile().loadFileAsData (now);
        return ! model.getSettings().needsToBeSaved() && now == contents;
    }

    ProgramFolderFile::ProgramFolderFile (const juce::String& fileName, const juce::String& content)
        : file (programFolder().getChildFile (fileName))
    {
        EXPECT_FALSE (file.exists()) << file.getFullPathName();
        EXPECT_TRUE (file.replaceWithText (content));
    }

    ProgramFolderFile::~ProgramFolderFile()
    {
        file.deleteFile();
    }

    // Keeps test processes that run at the same time apart: stem "xx" in process 4321 gives
    // "xx4321". Within one process the same stem gives the same name again.
    juce::String uniqueName (const juce::String& stem)
    {
        return stem + juce::String ((int) getpid());
    }

    // `file` is built from `code`, so `code` must stay declared first in the struct. The
    // destructor removes the language file but not the settings file written here.
    ScopedLanguage::ScopedLanguage (const juce::String& stem, const juce::String& content)
        : code (uniqueName (stem)), file ("lang-" + code + ".txt", content)
    {
        juce::StringPairArray values;
        values.set ("lang", code);
        writeSettings (values);
    }

    FileTags readTags (const juce::File& file)
    {
        // toCString (true) returns UTF-8 in a buffer owned by the TagLib string, so the text is
        // copied into a juce::String while that string still lives.
        auto text = [] (const TagLib::String& t) { return juce::String::fromUTF8 (t.toCString (true)); };
        TagLib::FileRef ref (file.getFullPathName().toRawUTF8());
        FileTags tags;

        // The values follow the order of the fields in FileTags, where album comes before artist;
        // reordering either side would swap texts without a compile error.
        if (auto* tag = ref.isNull() ? nullptr : ref.tag())
            tags = { text (tag->title()), text (tag->album()), text (tag->artist()),
                     text (tag->genre()), tag->year(),         tag->track() };

        return tags;
    }

    // Creating the child "keep" also creates the folder at the given path. A plain delete fails on
    // a folder with content, while a recursive one, as in ~TempFolder, still removes it.
    void makeUndeletable (const juce::File& file)
    {
        file.deleteRecursively();
        EXPECT_TRUE (file.getChildFile ("keep").create().wasOk());
    }

    //==============================================================================
    ScriptedPrompts::ScriptedPrompts()
    {
        Prompts::setHandler (this);
    }
    // Leaves no handler installed rather than an earlier one, so two of these objects should not
    // overlap.
    ScriptedPrompts::~ScriptedPrompts()
    {
        Prompts::setHandler (nullptr);
        EXPECT_EQ (remainingAnswers(), 0) << "scripted answers were left unused";
    }

    ScriptedPrompts& ScriptedPrompts::answer (int value)
    {
        // The lock lets a test queue answers while another thread is inside next().
        const juce::ScopedLock sl (lock);
        answers.push_back ({ value, {}, {} });
        return *this;
    }

    ScriptedPrompts& ScriptedPrompts::answerFile (const juce::File& file)
    {
        juce::Array<juce::File> files;

        // A cancel is an empty list, not a list holding an empty File, so that chooseFilesToOpen
        // also returns nothing.
        if (file != juce::File())
            files.add (file);

        return answerFiles (files);
    }

    ScriptedPrompts& ScriptedPrompts::answerFiles (const juce::Array<juce::File>& files)
    {
        const juce::ScopedLock sl (lock);
        answers.push_back ({ 0, files, {} });
        return *this;
    }

    ScriptedPrompts& ScriptedPrompts::answerText (bool ok, const juce::String& text)
    {
        const juce::ScopedLock sl (lock);
        answers.push_back ({ ok ? 1 : 0, {}, text });
        return *this;
    }

    namespace
    {
        PromptRecord promptRecord (const juce::String& kind, Prompts::Icon icon, const juce::String& title,
                                   const juce::String& text, const juce::StringArray& buttons, const juce::File& start,
                                   const juce::String& patterns)
        {
            PromptRecord record;
            record.kind = kind;
            record.icon = icon;
            record.title = title;
            record.text = text;
            record.buttons = buttons;
            record.start = start;
            record.patterns = patterns;
            return record;
        }
    }

    // Answers are matched to prompts by order alone, not by kind. After answer (1).answerFile (f),
    // the first prompt gets the value 1 and the second gets f; if the first is a file dialog, it
    // finds no files and reads as cancelled.
    ScriptedPrompts::Answer ScriptedPrompts::next (PromptRecord record)
    {
        // Runs before the queue is looked at and without the lock, so the callback can still add
        // the answer for this very prompt. The prompt is not in `records` yet.
        if (onPrompt)
            onPrompt (record);

        const juce::ScopedLock sl (lock);
        records.push_back (record);

        // The failure does not stop the test. The default answer has value 0 and no files, which
        // each prompt reads as a cancel, so the program can carry on.
        if (answers.empty())
        {
            ADD_FAILURE() << "unexpected " << record.kind << " prompt \"" << record.title << "\": " << record.text;
            return {};
        }

        auto result = answers.front();
        answers.pop_front();
        return result;
    }

    // A notice uses up one scripted answer too, although its value is dropped.
    void ScriptedPrompts::showMessage (Icon icon, const juce::String& title, const juce::String& text,
                                       const juce::String& button)
    {
        next (promptRecord ("message", icon, title, text, { button }, {}, {}));
    }

    void ScriptedPrompts::showMessageWithLink (Icon icon, const juce::String& title, const juce::String& text,
                                               const juce::String& linkText, const juce::URL& address,
                                               const juce::String& button)
    {
        auto record = promptRecord ("messageWithLink", icon, title, text, { button }, {}, {});
        record.linkText = linkText;
        record.linkAddress = address.toString (true);
        next (record);
    }

    bool ScriptedPrompts::showOkCancel (Icon icon, const juce::String& title, const juce::String& text,
                                        const juce::String& b1, const juce::String& b2)
    {
        return next (promptRecord ("okCancel", icon, title, text, { b1, b2 }, {}, {})).value != 0;
    }

    int ScriptedPrompts::showYesNoCancel (Icon icon, const juce::String& title, const juce::String& text,
                                          const juce::String& b1, const juce::String& b2, const juce::String& b3)
    {
        return next (promptRecord ("yesNoCancel", icon, title, text, { b1, b2, b3 }, {}, {})).value;
    }

    // The unnamed flag is not recorded. If several files were scripted, the first is used.
    juce::File ScriptedPrompts::chooseFileToSave (const juce::String& title, const juce::File& start,
                                                  const juce::String& patterns, bool)
    {
        const auto files = next (promptRecord ("save", Icon::none, title, {}, {}, start, patterns)).files;
        return files.isEmpty() ? juce::File() : files[0];
    }

    juce::File ScriptedPrompts::chooseFileToOpen (const juce::String& title, const juce::File& start,
                                                  const juce::String& patterns)
    {
        const auto files = next (promptRecord ("open", Icon::none, title, {}, {}, start, patterns)).files;
        return files.isEmpty() ? juce::File() : files[0];
    }

    juce::Array<juce::File> ScriptedPrompts::chooseFilesToOpen (const juce::String& title, const juce::File& start,
                                                                const juce::String& patterns)
    {
        return next (promptRecord ("openMany", Icon::none, title, {}, {}, start, patterns)).files;
    }

    juce::File ScriptedPrompts::chooseDirectory (const juce::String& title, const juce::File& start)
    {
        const auto files = next (promptRecord ("folder", Icon::none, title, {}, {}, start, {})).files;
        return files.isEmpty() ? juce::File() : files[0];
    }

    // The answered id is returned without being compared with the menu's items.
    int ScriptedPrompts::showMenu (const juce::PopupMenu& menu)
    {
        auto record = promptRecord ("menu", Icon::none, {}, {}, {}, {}, {});

        // The iterator also descends into submenus, so their items appear in the same flat list as
        // the top level.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            // Text and id are added together, so menuItems[i] always belongs to menuItemIds[i].
            if (! it.getItem().isSeparator)
            {
                record.menuItems.add (it.getItem().text);
                record.menuItemIds.add (it.getItem().itemID);
            }
        }

        return next (record).value;
    }

    // `text` goes both ways: its initial content is recorded as editorText, and it is overwritten
    // only on ok, so a cancel leaves the caller's text as it was.
    bool ScriptedPrompts::askForText (Icon icon, const juce::String& title, const juce::String& message,
                                      const juce::String& editorName, const juce::String& editorLabel,
                                      juce::String& text)
    {
        auto record = promptRecord ("text", icon, title, message, { "cancel", "ok" }, {}, {});
        record.editorName = editorName;
        record.editorLabel = editorLabel;
        record.editorText = text;
        const auto answer = next (record);

        if (answer.value == 0)
            return false;

        text = answer.text;
        return true;
    }

    //==============================================================================
    juce::AlertWindow* AlertPresser::RecordingLookAndFeel::createAlertWindow (
        const juce::String& title, const juce::String& message, const juce::String& button1,
        const juce::String& button2, const juce::String& button3, juce::MessageBoxIconType iconType, int numButtons,
        juce::Component* associatedComponent)
    {
        auto* window = LookAndFeel_V2::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                          numButtons, associatedComponent);
        // Assigning by key also replaces the entry of an earlier window that had the same address.
        messages[window] = message;
        return window;
    }

    AlertPresser::AlertPresser() : previousLookAndFeel (&juce::LookAndFeel::getDefaultLookAndFeel())
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        startTimer (20);
    }

    // The timer stops first so that no callback meets a half-destroyed object, and the old
    // look-and-feel returns before the member one is destroyed.
    AlertPresser::~AlertPresser()
    {
        stopTimer();
        juce::LookAndFeel::setDefaultLookAndFeel (previousLookAndFeel);
        EXPECT_EQ (remainingPresses(), 0) << "scripted button presses were left unused";
    }

    AlertPresser& AlertPresser::press (const juce::String& buttonText, std::function<bool()> when)
    {
        presses.push_back ({ buttonText, std::move (when) });
        return *this;
    }

    // Runs every 20 ms and handles at most one alert each time. An alert that shows up with no
    // presses left is neither recorded nor closed here.
    void AlertPresser::timerCallback()
    {
        auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());

        // The pressed alert stays modal until its click has been delivered.
        if (alert == nullptr || alert == lastPressed.getComponent() || presses.empty())
            return;

        // The press stays at the front of the queue, and the condition is asked again on the next
        // tick.
        if (presses.front().when && ! presses.front().when())
            return;

        AlertRecord record;
        record.title = alert->getName();
        record.text = lookAndFeel.messages[alert];
        record.icon = alert->getAlertType();

        juce::Button* toPress = nullptr;

        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
            {
                record.buttons.add (button->getButtonText());

                if (button->getButtonText() == presses.front().button)
                    toPress = button;
            }

        // Stored before the click, so the record is there by the time the alert's modal loop
        // returns to the program.
        seen.push_back (record);
        EXPECT_NE (toPress, nullptr) << "no button \"" << presses.front().button << "\" on the alert \"" << record.title
                                     << "\"";
        presses.pop_front();
        lastPressed = alert;

        // triggerClick only posts the click, which is delivered later. Without a matching button
        // the alert is closed with result 0, so the failed test does not hang in the modal loop.
        if (toPress != nullptr)
            toPress->triggerClick();
        else
            alert->exitModalState (0);
    }
    //==============================================================================
    FileSizeLimit::FileSizeLimit (juce::int64 bytes)
    {
        rlimit limit {};
        getrlimit (RLIMIT_FSIZE, &limit);
        previousLimit = (juce::uint64) limit.rlim_cur;
        // The signal is ignored before the limit is lowered, so no write can end the process in
        // between. The destructor undoes the two steps in reverse order for the same reason.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        // Only the soft limit changes; lowering the hard limit could not be undone without
        // privileges. With 4096 bytes, a write starting at offset 4096 fails, and one that crosses
        // it is cut short.
        limit.rlim_cur = (rlim_t) bytes;
        setrlimit (RLIMIT_FSIZE, &limit);
    }

    FileSizeLimit::~FileSizeLimit()
    {
        rlimit limit {};
        getrlimit (RLIMIT_FSIZE, &limit);
        limit.rlim_cur = (rlim_t) previousLimit;
        setrlimit (RLIMIT_FSIZE, &limit);
        std::signal (SIGXFSZ, previousHandler);
    }
}
