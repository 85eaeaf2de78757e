#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>
#include <deque>
#include <functional>
#include <map>

#include "base/Prompts.h"

class AppModel;

namespace testing_support
{
    /** Runs the message loop until the condition holds or the time runs out; returns the condition. */
    bool pumpUntil (std::function<bool()> condition, int timeoutMs = 5000);
    /** Runs the message loop for the given time. */
    void pump (int milliseconds);
    /** Runs the message loop until every message posted before the call has been handled: a message posted now
        comes after them, and it has been handled. A check that nothing more comes waits for this once whatever could
        post it (a worker, a device callback) has ended. False when that takes longer than the time given. */
    bool drainMessages (int timeoutMs = 5000);

    /** A timer of the message thread that counts its ticks: while it ticks, the message thread answers. */
    struct TickCounter : private juce::Timer
    {
        explicit TickCounter (int intervalMs = 10) { startTimer (intervalMs); }
        ~TickCounter() override { stopTimer(); }
        int ticks = 0;

    private:
        void timerCallback() override { ++ticks; }
    };

    /** A fresh folder under TMPDIR, deleted with the object. */
    struct TempFolder
    {
        TempFolder();
        ~TempFolder();
        juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
        juce::File folder;
    };

    /** Writes a 16-bit PCM WAV file of the given interleaved-by-channel samples. */
    bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                   int bitsPerSample = 16);
    /** Writes a 16-bit FLAC file of the given samples. */
    bool writeFlac (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate);
    /** Reads a whole audio file as floats; an empty buffer when it cannot be read. */
    juce::AudioBuffer<float> readAudio (const juce::File& file, double* sampleRate = nullptr);
    /** A ramp on every channel that repeats every 20000 frames, so that every sample tells its place. */
    juce::AudioBuffer<float> makeRamp (int numChannels, int numFrames);
    /** A sine tone of the given frequency and amplitude on every channel. */
    juce::AudioBuffer<float> makeTone (int numChannels, int numFrames, double frequency, double sampleRate,
                                       float amplitude = 0.5f);

    /** Runs a shell command; returns its exit code and, when asked, its standard output. */
    int runCommand (const juce::String& command, juce::String* output = nullptr);

    /** Deletes the settings file and the saved track list, so that the next AppModel starts from the defaults
        (only inside the scratch home of tests/run-test). */
    void removeSettingsAndSavedList();
    /** The paths of the model's track list, in order. */
    juce::StringArray trackPathsOf (const AppModel& model);
    /** The names the track list shows (file names without extension), in order. */
    juce::StringArray trackNamesOf (const AppModel& model);
    /** The rows as a list box's selection. */
    juce::SparseSet<int> rowSet (std::initializer_list<int> rows);

    /** True inside the scratch home of tests/run-test. */
    bool inScratchHome();

    /** A fixture whose tests start without a settings file or saved track list and leave none behind. Its tests
        fail at once outside the scratch home of tests/run-test. */
    struct FreshSettingsTest : public ::testing::Test
    {
        void SetUp() override;
        void TearDown() override { removeSettingsAndSavedList(); }
    };

    /** Writes the settings file with the given keys and values (in the properties file's XML form). */
    void writeSettings (const juce::StringPairArray& values);
    /** The values of the settings file on disk by key, as written (an XML value as one line of XML); empty when
        there is no file. */
    juce::StringPairArray readSettings();

    /** Notes the settings file as the model has it on disk (what was pending is saved first). untouched() is true
        while the model has changed no setting since and the file holds the same bytes. */
    struct SettingsFileWatch
    {
        explicit SettingsFileWatch (AppModel& model);
        bool untouched() const;

        AppModel& model;
        juce::MemoryBlock contents;
    };

    /** A file of the given text in the program folder (where the program looks for its language files), removed
        with the object. Test binaries share that folder: build the name with uniqueName. */
    struct ProgramFolderFile
    {
        ProgramFolderFile (const juce::String& fileName, const juce::String& content);
        ~ProgramFolderFile();
        juce::File file;
    };
    /** The stem followed by this process's id. */
    juce::String uniqueName (const juce::String& stem);

    /** A language file of the given text beside the program, under a name of this process, and a settings file
        whose "lang" names it, so that the next AppModel translates with it. */
    struct ScopedLanguage
    {
        ScopedLanguage (const juce::String& stem, const juce::String& content);
        const juce::String code;
        ProgramFolderFile file;
    };
    /** Makes something that exists at the path and cannot be deleted, even by root: a non-empty folder. */
    void makeUndeletable (const juce::File& file);

    /** While it lives, writes of this process past the given file size fail (as on a full disk): the file-size
        limit is set and SIGXFSZ ignored, so that the write returns an error instead of ending the process. */
    struct FileSizeLimit
    {
        explicit FileSizeLimit (juce::int64 bytes);
        ~FileSizeLimit();

    private:
        juce::uint64 previousLimit = 0;
        void (*previousHandler) (int) = nullptr;
    };

    /** The tag fields TagLib reads from a file; empty texts and zeros when it reads no tag. */
    struct FileTags
    {
        juce::String title, album, artist, genre;
        unsigned int year = 0, track = 0;
    };
    FileTags readTags (const juce::File& file);

    //==============================================================================
    /** One prompt the program showed. */
    struct PromptRecord
    {
        // "message", "okCancel", "yesNoCancel", "save", "open", "openMany", "folder", "menu", "text" or
        // "messageWithLink"
        juce::String kind;
        Prompts::Icon icon = Prompts::Icon::none;
        juce::String title, text;
        juce::StringArray buttons;
        juce::File start;
        juce::String patterns;
        juce::StringArray menuItems;
        juce::Array<int> menuItemIds;
        juce::String editorName, editorLabel, editorText; // a text question's editor and what it held at first
        juce::String linkText, linkAddress; // a notice's link
    };

    /** The test form of the prompt interface: installed while it lives, it answers each prompt with the next
        scripted answer, records every prompt, and fails the test on a prompt nobody scripted. */
    class ScriptedPrompts : public Prompts
    {
    public:
        ScriptedPrompts();
        ~ScriptedPrompts() override;

        /** Answers for notices (the value is ignored), ok/cancel (1 ok, 0 cancel), yes/no/cancel (1, 2, 0) and
            menus (the item id, 0 for none). */
        ScriptedPrompts& answer (int value);
        /** Answers for file dialogs; an empty File is a cancel. */
        ScriptedPrompts& answerFile (const juce::File& file);
        ScriptedPrompts& answerFiles (const juce::Array<juce::File>& files);
        /** Answers a text question: ok with the given text in the editor, or cancel. */
        ScriptedPrompts& answerText (bool ok, const juce::String& text = {});

        /** Called with each prompt before it is answered (may change files on disk, look at the prompt...). */
        std::function<void (const PromptRecord&)> onPrompt;

        std::vector<PromptRecord> records;
        int remainingAnswers() const { return (int) answers.size(); }

        void showMessage (Icon, const juce::String&, const juce::String&, const juce::String&) override;
        void showMessageWithLink (Icon, const juce::String&, const juce::String&, const juce::String&, const juce::URL&,
                                  const juce::String&) override;
        bool showOkCancel (Icon, const juce::String&, const juce::String&, const juce::String&,
                           const juce::String&) override;
        int showYesNoCancel (Icon, const juce::String&, const juce::String&, const juce::String&, const juce::String&,
                             const juce::String&) override;
        juce::File chooseFileToSave (const juce::String&, const juce::File&, const juce::String&, bool) override;
        juce::File chooseFileToOpen (const juce::String&, const juce::File&, const juce::String&) override;
        juce::Array<juce::File> chooseFilesToOpen (const juce::String&, const juce::File&,
                                                   const juce::String&) override;
        juce::File chooseDirectory (const juce::String&, const juce::File&) override;
        int showMenu (const juce::PopupMenu&) override;
        bool askForText (Icon, const juce::String&, const juce::String&, const juce::String&, const juce::String&,
                         juce::String&) override;

    private:
        struct Answer
        {
            int value = 0;
            juce::Array<juce::File> files;
            juce::String text;
        };

        Answer next (PromptRecord record);

        juce::CriticalSection lock;
        std::deque<Answer> answers;
    };

    //==============================================================================
    /** One real JUCE alert window as the user saw it. */
    struct AlertRecord
    {
        juce::String title, text;
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
        juce::StringArray buttons;
    };

    /** Drives the production form of the prompts: while it lives, it looks for the modal juce::AlertWindow from
        the message loop (so also from inside the alert's own modal loop), records it and clicks the button with
        the next scripted text. The message text is taken from the look-and-feel that builds the window, which this
        object installs as the default while it lives. Use it with no ScriptedPrompts installed. */
    class AlertPresser : private juce::Timer
    {
    public:
        AlertPresser();
        ~AlertPresser() override;

        /** The next alert that appears gets this button clicked, at once or, with a condition, once the condition
            holds (it is polled from inside the alert's modal loop). */
        AlertPresser& press (const juce::String& buttonText, std::function<bool()> when = {});

        /** The alerts seen so far (message thread). */
        std::vector<AlertRecord> seen;
        int remainingPresses() const { return (int) presses.size(); }

    private:
        struct RecordingLookAndFeel : public juce::LookAndFeel_V2
        {
            juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                                  const juce::String& button1, const juce::String& button2,
                                                  const juce::String& button3, juce::MessageBoxIconType iconType,
                                                  int numButtons, juce::Component* associatedComponent) override;
            std::map<juce::Component*, juce::String> messages;
        };

        void timerCallback() override;

        RecordingLookAndFeel lookAndFeel;
        juce::LookAndFeel* previousLookAndFeel = nullptr;
        struct Press
        {
            juce::String button;
            std::function<bool()> when;
        };

        std::deque<Press> presses;
        juce::Component::SafePointer<juce::Component> lastPressed;
    };
}
