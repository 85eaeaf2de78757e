// The encode step on real files, without a display: real converters run by a runner without windows, the LAME
// stand-in, the media-library stand-in with its data in a temporary folder, scripted prompts.
#include "support/TestSupport.h"
#include "support/RecordingRunner.h"

#include "base/CheckedAudioInput.h"
#include "app/AppModel.h"
#include "base/FileRules.h"
#include "encoding/ITunesBridge.h"
#include "encoding/Convertor.h"
#include "encoding/Tagging.h"
#include "wizard/EncodeStep.h"

#include <algorithm>
#include <cstdlib>

using namespace testing_support;

namespace
{
    constexpr int rip = ProjectType::ripVinyls, encode = ProjectType::encodeFiles;
    constexpr int sourceFrames = 22050;

    std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& file)
    {
        const auto ext = file.getFileExtension().toLowerCase();
        if (ext == ".flac")
            return std::make_unique<juce::FlacAudioFormat>();
        if (ext == ".ogg")
            return std::make_unique<juce::OggVorbisAudioFormat>();
        if (ext == ".aiff" || ext == ".aif")
            return std::make_unique<juce::AiffAudioFormat>();
        return std::make_unique<juce::WavAudioFormat>();
    }

    /** Writes samples in the format of the file's extension: JUCE's writers, lame for MP3, ffmpeg for M4A. */
    bool writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples)
    {
        const auto ext = file.getFileExtension().toLowerCase();

        if (ext == ".mp3" || ext == ".m4a")
        {
            const auto wav = file.getSiblingFile ("encoder-input.tmp.wav");
            if (! writeWav (wav, samples, 44100.0))
                return false;
            const auto command =
                ext == ".mp3" ? "lame --quiet " + wav.getFullPathName().quoted() + " " + file.getFullPathName().quoted()
                              : "ffmpeg -v error -y -i " + wav.getFullPathName().quoted() + " -c:a aac "
                                    + file.getFullPathName().quoted();
            const bool written = runCommand (command) == 0;
            wav.deleteFile();
            return written;
        }

        file.deleteFile();
        auto format = formatFor (file);
        auto stream = file.createOutputStream();
        if (stream == nullptr)
            return false;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), 44100.0, 2, 16, {}, ext == ".ogg" ? 1 : 0));
        if (writer == nullptr)
            return false;
        stream.release();
        return writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    }

    juce::AudioBuffer<float> makeNoise (int numFrames)
    {
        juce::AudioBuffer<float> noise (2, numFrames);
        juce::Random random (7);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numFrames; ++i)
                noise.setSample (c, i, random.nextFloat() * 1.6f - 0.8f);
        return noise;
    }

    juce::String listing (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            if (! f.getFileName().endsWith (".tmp.wav"))
                names.add (f.getFileName());
        names.sort (false);
        return names.joinIntoString ("|");
    }

    //==============================================================================
    struct EncodeStepFixture;

    /** One run of the step: the project as the user left it, the answers, and what the folders hold afterwards. */
    struct StepCase
    {
        const char* name;
        int mode;
        /** Track files in the track folder: "!" before a name makes a file that is not audio, "+" a long one. */
        std::vector<std::string> tracks;
        int output;
        bool keepWaves = false;
        bool numbers = true;
        std::string artist = "Band";
        /** Answers in order: "out" the encoding folder, "cancel" a cancelled file dialog, "ok" a notice,
        "file:<path below the temporary folder>" a chosen file. */
        std::vector<std::string> answers;
        /** Afterwards: the folders that hold anything, as "folder[name|name]" in the order src, album, root, out. */
        std::string folders;
        /** The file names of the track list entries. */
        std::string list;
        bool finalPage = true;
        /** The prompts shown, as kinds: "folder", "save", "error" (with the failed sources), "notice". */
        std::string prompts;
        /** The sources named in the error message, below the temporary folder, each with ">result: cause" when its
            result could not be written. */
        std::vector<std::string> failed = {};
        std::function<void (EncodeStepFixture&)> setup = {};
        juce::int64 fileSizeLimit = 0;
    };

    struct EncodeStepFixture : public FreshSettingsTest
    {
        TempFolder temp;
        std::unique_ptr<AppModel> model;
        juce::File src = temp.file ("src"), album = temp.file ("album"), root = temp.file ("root"),
                   out = temp.file ("out");
        std::map<juce::String, juce::MemoryBlock> sourceBytes;
        juce::StringArray foreignFiles; // files a case put in the folders itself
        std::vector<juce::String> tempFilesBefore; // the model's temporary files when the step began

        void SetUp() override
        {
            FreshSettingsTest::SetUp();
            setenv (IT_AUTOMATION_DATA_DIR_VARIABLE, temp.file ("library").getFullPathName().toRawUTF8(), 1);
            ITunesBridge::setLibraryFileForTesting (ITunesBridge::getDefaultLibraryFile());
            for (auto& f : { src, album, root, out })
                f.createDirectory();
            model = std::make_unique<AppModel>();
            model->setRootDir (root.getFullPathName());
            model->setAlbum ("Album");
            model->setYear ("1977");
            model->setGenre ("Rock");
            model->setLameFile (programFolder().getChildFile ("lame_enc.so"));
        }

        void TearDown() override
        {
            model = nullptr;
            ITunesBridge::setLibraryFileForTesting (ITunesBridge::getDefaultLibraryFile());
            unsetenv (IT_AUTOMATION_DATA_DIR_VARIABLE);
            FreshSettingsTest::TearDown();
        }

        /** A file of the user's that no list names, at a path below the temporary folder: it must survive byte for
        byte. */
        juce::File userFile (const juce::String& path)
        {
            const auto file = temp.file (path);
            EXPECT_TRUE (file.replaceWithText ("a file the user keeps: " + path));
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            sourceBytes[file.getFullPathName()] = bytes;
            foreignFiles.add (file.getFullPathName());
            return file;
        }

        juce::File trackFolder (int mode) const { return mode == rip ? album : src; }

        void addTracks (const StepCase& c)
        {
            const auto folder = trackFolder (c.mode);
            for (const auto& spec : c.tracks)
            {
                juce::String name (spec);
                const bool corrupt = name.startsWith ("!"), longOne = name.startsWith ("+");
                if (corrupt || longOne)
                    name = name.substring (1);
                const auto file = childFileNamed (folder, name);

                if (corrupt)
                    ASSERT_TRUE (file.replaceWithText ("this is no audio file, whatever its name says"));
                else
                    ASSERT_TRUE (
                        writeAudio (file, longOne ? makeNoise (44100 * 3) : makeTone (2, sourceFrames, 440.0, 44100.0)))
                        << name;

                juce::MemoryBlock bytes;
                file.loadFileAsData (bytes);
                sourceBytes[file.getFullPathName()] = bytes;
                model->addTrack (file.getFullPathName(), AppModel::formatFromExtension (name), c.mode == rip);
            }
        }

        void script (ScriptedPrompts& prompts, const StepCase& c)
        {
            for (const auto& a : c.answers)
            {
                const juce::String answer (a);
                if (answer == "out")
                    prompts.answerFile (out);
                else if (answer == "cancel")
                    prompts.answerFile ({});
                else if (answer.startsWith ("file:"))
                    prompts.answerFile (temp.file (answer.fromFirstOccurrenceOf ("file:", false, false)));
                else
                    prompts.answer (1);
            }
        }

        juce::String folders() const
        {
            juce::StringArray parts;
            for (auto& f : { src, album, root, out })
                if (auto names = listing (f); names.isNotEmpty())
                    parts.add (f.getFileName() + "[" + names + "]");
            return parts.joinIntoString (" ");
        }

        static juce::String promptKinds (const ScriptedPrompts& prompts)
        {
            juce::StringArray kinds;
            for (const auto& r : prompts.records)
            {
                if (r.kind == "message")
                    kinds.add (r.title == "Sulcora : Error" ? "error" : r.title);
                else if (r.kind == "messageWithLink" && r.title == "Itunes not found")
                    kinds.add ("notice");
                else
                    kinds.add (r.kind);
            }
            return kinds.joinIntoString ("|");
        }

        juce::String listNames() const
        {
            juce::StringArray names;
            for (int i = 0; i < model->getNumTracks(); ++i)
                names.add (juce::File (model->getTrackPath (i)).getFileName());
            return names.joinIntoString ("|");
        }

        /** The files of the user's hold the bytes they held before the step: the sources of Encode mode (but the
        track page's temporary files) and the files a case put there; Rip mode's recordings may go. */
        void expectSourcesIntact (const StepCase& c) const
        {
            const auto& temporary = tempFilesBefore;

            for (const auto& [path, bytes] : sourceBytes)
            {
                const juce::File file (path);
                const bool mustStay =
                    foreignFiles.contains (path)
                    || (c.mode == encode && std::find (temporary.begin(), temporary.end(), path) == temporary.end());
                if (! file.existsAsFile())
                {
                    EXPECT_FALSE (mustStay) << "gone: " << path;
                    continue;
                }
                juce::MemoryBlock now;
                file.loadFileAsData (now);
                EXPECT_TRUE (now == bytes) << "changed: " << path;
            }
        }

        /** Every encoded file in the output folders carries the album data; lossless ones hold every frame. */
        void expectResultsTaggedAndWhole (const StepCase& c) const
        {
            // Decoded MP3 and M4A sources carry their encoder's padding.
            bool lossySources = false;
            for (const auto& t : c.tracks)
                lossySources |= juce::String (t).endsWith (".mp3") || juce::String (t).endsWith (".m4a");

            for (auto& folder : { album, root, out })
                for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
                {
                    const auto ext = f.getFileExtension();
                    if (foreignFiles.contains (f.getFullPathName()))
                        continue;
                    if (ext == ".flac" || ext == ".ogg" || ext == ".mp3" || ext == ".m4a")
                    {
                        const auto tags = readTags (f);
                        EXPECT_EQ (tags.album, "Album") << f.getFileName();
                        EXPECT_EQ (tags.artist, juce::String (c.artist)) << f.getFileName();
                        EXPECT_EQ (tags.genre, "Rock") << f.getFileName();
                        EXPECT_EQ (tags.year, 1977u) << f.getFileName();
                        if (c.numbers && ext != ".m4a")
                        {
                            EXPECT_EQ ((int) tags.track, f.getFileName().getIntValue()) << f.getFileName();
                        }
                    }
                    const bool lossless = ext == ".flac" || ext == ".wav" || ext == ".aiff";
                    if (lossless && ! sourceBytes.count (f.getFullPathName()) && ! lossySources)
                    {
                        EXPECT_EQ (readAudio (f).getNumSamples(), sourceFrames) << f.getFileName();
                    }
                }
        }

        void runCase (const StepCase& c)
        {
            SCOPED_TRACE (c.name);
            model->setProjectType (c.mode);
            model->setDestDir ((c.mode == rip ? album : root).getFullPathName());
            model->setOutputFormat (c.output);
            model->setKeepWaves (c.keepWaves);
            model->setAddTrackNumbers (c.numbers);
            model->setArtist (c.artist);
            addTracks (c);

            ScriptedPrompts prompts;
            script (prompts, c);
            if (c.setup)
                c.setup (*this);

            tempFilesBefore = model->getTempFiles();
            const SettingsFileWatch settingsFile (*model);
            bool wentOn = false;
            {
                std::unique_ptr<FileSizeLimit> limit;
                if (c.fileSizeLimit > 0)
                    limit = std::make_unique<FileSizeLimit> (c.fileSizeLimit);
                RecordingRunner runner;
                EncodeStep step (*model, prompts, runner);
                wentOn = step.run();
            }

            EXPECT_EQ (wentOn, c.finalPage);
            EXPECT_EQ (folders(), juce::String (c.folders));
            EXPECT_EQ (listNames(), juce::String (c.list));
            EXPECT_EQ (promptKinds (prompts), juce::String (c.prompts));
            EXPECT_EQ (prompts.remainingAnswers(), 0);

            for (const auto& r : prompts.records)
            {
                if (r.kind == "folder")
                {
                    EXPECT_EQ (r.title, "Please select the encoding destination");
                    EXPECT_EQ (r.start, root);
                }
                if (r.kind == "save")
                {
                    EXPECT_EQ (r.title, "Save elsewhere");
                }
            }
            EXPECT_EQ (model->getOutputFormat(), c.output);
            EXPECT_TRUE (settingsFile.untouched()) << "a run changes no setting of the user's";

            if (! c.failed.empty())
            {
                juce::String expected = "Can't convert audio files !\nLeavings wav files as is:\n";
                for (const auto& failed : c.failed)
                {
                    // A source that is not audio has the opener's reason on the line below its path; a result that
                    // could not be written has its path and cause below ("source>result: cause").
                    const auto f = juce::String (failed).upToFirstOccurrenceOf (">", false, false);
                    const auto file = temp.file (f);
                    const auto notAudio =
                        std::find (c.tracks.begin(), c.tracks.end(), "!" + file.getFileName().toStdString())
                        != c.tracks.end();
                    const auto reason = CheckedAudioInput::getLastFailureReason (file);
                    EXPECT_EQ (reason.isNotEmpty(), notAudio) << f;
                    expected << "\n" << file.getFullPathName() << (notAudio ? "\n" + reason : juce::String());
                    if (juce::String (failed).contains (">"))
                        expected << "\n"
                                 << temp.folder.getFullPathName() << "/"
                                 << juce::String (failed).fromFirstOccurrenceOf (">", false, false);
                }
                juce::String shown;
                for (const auto& r : prompts.records)
                    if (r.title == "Sulcora : Error")
                        shown = r.text;
                EXPECT_EQ (shown, expected);
            }

            // The media library reports its own failures; the step's own error without failures is the rename's,
            // with its cause below.
            for (const auto& r : prompts.records)
            {
                if (r.title == "Sulcora : Error" && c.failed.empty() && ! juce::String (c.prompts).contains ("notice"))
                {
                    EXPECT_EQ (r.text, "An error occured when trying to move the track\nfile or folder not found");
                }
            }

            expectSourcesIntact (c);
            expectResultsTaggedAndWhole (c);
        }
    };

    /** The track folder takes no new file: "Save elsewhere" must propose the FLAC result of src/a.wav. */
    void readOnlyFolder (EncodeStepFixture& f)
    {
        const auto target = f.src.getChildFile ("a.flac");
        ASSERT_TRUE (f.src.setReadOnly (true));
        dynamic_cast<ScriptedPrompts&> (Prompts::get()).onPrompt = [target] (const PromptRecord& r)
        {
            if (r.kind == "save")
                EXPECT_EQ (r.start, target);
        };
    }

    void useMissingMediaLibrary (EncodeStepFixture& f)
    {
        ITunesBridge::setLibraryFileForTesting (f.temp.file ("no-such-library.so"));
    }

    std::string repeated (const std::string& text, int times)
    {
        std::string result;
        for (int i = 0; i < times; ++i)
            result += text;
        return result;
    }

    const std::string e = "\xc3\xa9"; // two bytes in UTF-8
    const std::string jp = "\xe6\x97\xa5"; // three bytes in UTF-8

    void PrintTo (const StepCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    //==============================================================================
    // clang-format off
const StepCase stepCases[] = {
    // The main roads.
    { "rip to LAME MP3: recordings deleted, front cover copied", rip, { "Track1.wav", "Track2.wav" },
      OutputFormat::lameMp3, false, true, "Band", {},
      "album[01 - Band - Track1.mp3|02 - Band - Track2.mp3|Front.jpg]", "", true, "", {},
      [] (EncodeStepFixture& f)
      {
          f.temp.file ("scan.jpg").replaceWithText ("jpeg bytes");
          f.model->setFrontCover (f.temp.file ("scan.jpg"));
      } },
    { "rip, keep waves: the recordings stay listed", rip, { "Track1.wav", "Track2.wav" }, OutputFormat::flac, true,
      true, "Band", {}, "album[01 - Band - Track1.flac|02 - Band - Track2.flac|Track1.wav|Track2.wav]",
      "Track1.wav|Track2.wav", true, "" },
    { "rip to WAV: the recordings themselves are renamed, nothing deleted", rip, { "Track1.wav", "Track2.wav" },
      OutputFormat::wav, false, true, "Band", {}, "album[01 - Band - Track1.wav|02 - Band - Track2.wav]",
      "Track1.wav|Track2.wav", true, "" },
    { "rip to Ogg Vorbis, no numbers, no artist", rip, { "Track1.wav", "Track2.wav" }, OutputFormat::oggVorbis,
      false, false, "", {}, "album[Track1.ogg|Track2.ogg]", "", true, "" },
    { "encode mixed formats to FLAC into the chosen folder", encode, { "a.wav", "b.flac", "c.ogg" },
      OutputFormat::flac, false, true, "Band", { "out" },
      "src[a.wav|b.flac|c.ogg] out[01 - Band - a.flac|02 - Band - b.flac|03 - Band - c.flac]", "a.wav|b.flac|c.wav",
      true, "folder" },
    { "a title that starts with a tilde names a file in the encoding folder, not in the home folder", encode,
      { "~a.wav" }, OutputFormat::flac, false, false, "", { "out" }, "src[~a.wav] out[~a.flac]", "~a.wav", true,
      "folder" },
    { "encode FLAC to FLAC: the user's tagged file stays as it is, its tagged copy is the result", encode,
      { "b.flac" }, OutputFormat::flac, false, true, "Band", { "out" }, "src[b.flac] out[01 - Band - b.flac]",
      "b.flac", true, "folder", {},
      [] (EncodeStepFixture& f)
      {
          // The file's own genre survives an empty genre field in its copy; its other tags give way.
          const auto file = f.src.getChildFile ("b.flac");
          ConversionSettings own;
          own.outputFormat = OutputFormat::flac;
          own.tags.album = "Mine";
          own.tags.genre = "Rock";
          own.tags.year = "1960";
          ASSERT_TRUE (tagEncodedFile (own, "Own title", file, 7));
          juce::MemoryBlock tagged;
          file.loadFileAsData (tagged);
          f.sourceBytes[file.getFullPathName()] = tagged;
          f.model->setGenre ({});
      } },
    { "encode, folder chooser cancelled: results go from beside their sources into the output folder", encode,
      { "a.wav", "c.ogg" }, OutputFormat::oggVorbis, false, true, "Band", { "cancel" },
      "src[a.wav|c.ogg] root[01 - Band - a.ogg|02 - Band - c.ogg]", "a.wav|c.ogg", true, "folder" },
    { "encode to WAV: the decoded file is the result", encode, { "c.ogg", "d.flac" }, OutputFormat::wav, false,
      true, "Band", { "out" }, "src[c.ogg|d.flac] out[01 - Band - c.wav|02 - Band - d.wav]", "c.wav|d.wav", true,
      "folder" },
    { "encode to AIFF keeping waves: the decoded WAV stays", encode, { "c.ogg" }, OutputFormat::aiff, true, true,
      "Band", { "out" }, "src[c.ogg] out[01 - Band - c.aiff|c.wav]", "c.wav", true, "folder" },
    { "encode to LAME MP3: the temporary WAV goes at the end", encode, { "b.flac" }, OutputFormat::lameMp3, false,
      true, "Band", { "out" }, "src[b.flac] out[01 - Band - b.mp3]", "b.wav", true, "folder" },
    { "encode to AAC: Ogg Vorbis sent as it is, FLAC decoded first", encode, { "c.ogg", "b.flac" },
      OutputFormat::itunesAac, false, true, "Band", { "out" },
      "src[b.flac|c.ogg] out[01 - Band - c.m4a|02 - Band - b.m4a]", "c.ogg|b.wav", true, "folder" },
    { "an MP3 track decoded through the media library for a FLAC output", encode, { "m.mp3" }, OutputFormat::flac,
      false, true, "Band", { "out" }, "src[m.mp3] out[01 - Band - m.flac]", "m.wav", true, "folder" },
    { "rip to AAC: the recordings go once the media library's results are in place", rip, { "Track1.wav" },
      OutputFormat::itunesAac, false, true, "Band", {}, "album[01 - Band - Track1.m4a]", "", true, "" },
    { "a temporary WAV of the track page goes after its conversion", encode, { "t.wav" }, OutputFormat::flac, false,
      true, "Band", { "out" }, "out[01 - Band - t.flac]", "t.wav", true, "folder", {},
      [] (EncodeStepFixture& f) { f.model->addTempFile (f.src.getChildFile ("t.wav").getFullPathName()); } },
    { "a rename that fails leaves the result at its target and goes on", encode, { "a.wav" }, OutputFormat::flac,
      false, true, "Band", { "cancel", "ok" }, "src[a.flac|a.wav]", "a.wav", true, "folder|error", {},
      [] (EncodeStepFixture& f) { f.model->setDestDir (f.temp.file ("missing").getFullPathName()); } },

    // Failures.
    { "one corrupt source among three", encode, { "a.wav", "!b.wav", "c.wav" }, OutputFormat::flac, false, true,
      "Band", { "out", "ok" }, "src[a.wav|b.wav|c.wav] out[01 - Band - a.flac|03 - Band - c.flac]",
      "a.wav|b.wav|c.wav", false, "folder|error", { "src/b.wav" } },
    { "a media-library decode failing on track 3 of 5 ends the step with the notice", encode,
      { "1.wav", "2.ogg", "!3.mp3", "4.wav", "5.wav" }, OutputFormat::flac, false, true, "Band",
      { "out", "ok", "ok" }, "src[1.wav|2.ogg|3.mp3|4.wav|5.wav] out[01 - Band - 1.flac|02 - Band - 2.flac]",
      "1.wav|2.wav|3.mp3|4.wav|5.wav", false, "folder|error|notice" },
    { "a local decode failure joins the message", encode, { "!c.ogg", "a.wav" }, OutputFormat::flac, false, true,
      "Band", { "out", "ok" }, "src[a.wav|c.ogg] out[02 - Band - a.flac]", "c.ogg|a.wav", false, "folder|error",
      { "src/c.ogg" } },
    { "AAC output: a local decode failure is listed in the message, not taken for a missing media library",
      encode, { "!b.flac", "c.ogg" }, OutputFormat::itunesAac, false, true, "Band", { "out", "ok" },
      "src[b.flac|c.ogg] out[02 - Band - c.m4a]", "b.flac|c.ogg", false, "folder|error", { "src/b.flac" } },
    { "AAC output: a conversion the media library failed brings its notice", encode, { "!c.ogg", "a.wav" },
      OutputFormat::itunesAac, false, true, "Band", { "out", "ok", "ok" }, "src[a.wav|c.ogg] out[02 - Band - a.m4a]",
      "c.ogg|a.wav", false, "folder|error|notice" },
    { "a target in a read-only folder answered through Save elsewhere", encode, { "a.wav" }, OutputFormat::flac,
      false, true, "Band", { "cancel", "file:out/other.flac" }, "src[a.wav] root[01 - Band - a.flac]", "a.wav",
      true, "folder|save", {}, readOnlyFolder },
    { "a cancelled Save elsewhere skips the track as a failure", encode, { "a.wav" }, OutputFormat::flac, false,
      true, "Band", { "cancel", "cancel", "ok" }, "src[a.wav]", "a.wav", false, "folder|save|error",
      { "src/a.wav" }, readOnlyFolder },
    { "a full disk during track 2", encode, { "a.wav", "+big.wav", "c.wav" }, OutputFormat::flac, false, true,
      "Band", { "out", "ok" }, "src[a.wav|big.wav|c.wav] out[01 - Band - a.flac|03 - Band - c.flac]",
      "a.wav|big.wav|c.wav", false, "folder|error", { "src/big.wav>out/big.flac: file too large" }, {}, 200000 },
    { "media library missing, AAC output: the notice and nothing else", rip, { "Track1.wav" },
      OutputFormat::itunesAac, false, true, "Band", { "ok" }, "album[Track1.wav]", "Track1.wav", false, "notice",
      {}, useMissingMediaLibrary },
    { "media library missing, an MP3 track to decode: the notice and nothing else", encode, { "m.mp3" },
      OutputFormat::flac, false, true, "Band", { "ok" }, "src[m.mp3]", "m.mp3", false, "notice", {},
      useMissingMediaLibrary },
    { "media library missing but not needed", encode, { "c.ogg" }, OutputFormat::flac, false, true, "Band",
      { "out" }, "src[c.ogg] out[01 - Band - c.flac]", "c.wav", true, "folder", {}, useMissingMediaLibrary },

    // Collisions: no file of the user's, no track and no result is ever written over.
    { "a file of the user's at the conversion target stays; the result takes a free name", encode, { "a.wav" },
      OutputFormat::flac, false, true, "Band", { "cancel" }, "src[a.flac|a.wav] root[01 - Band - a.flac]", "a.wav",
      true, "folder", {}, [] (EncodeStepFixture& f) { f.userFile ("src/a.flac"); } },
    { "a read-only file of the user's at the conversion target stays", encode, { "a.wav" }, OutputFormat::flac,
      false, true, "Band", { "cancel" }, "src[a.flac|a.wav] root[01 - Band - a.flac]", "a.wav", true, "folder", {},
      [] (EncodeStepFixture& f) { ASSERT_TRUE (f.userFile ("src/a.flac").setReadOnly (true)); } },
    { "a WAV of the user's at the decode target stays", encode, { "c.ogg" }, OutputFormat::flac, false, true, "Band",
      { "cancel" }, "src[c.ogg|c.wav] root[01 - Band - c.flac]", "c (2).wav", true, "folder", {},
      [] (EncodeStepFixture& f) { f.userFile ("src/c.wav"); } },
    { "a file of the user's at the LAME encode's decode and MP3 targets stays", encode, { "m.mp3" },
      OutputFormat::lameMp3, false, false, "", { "out", "cancel" }, "src[m.mp3] out[m (2).mp3|m.mp3|m.wav]",
      "m (2).wav", true, "folder|save", {},
      [] (EncodeStepFixture& f)
      {
          f.userFile ("out/m.wav");
          f.userFile ("out/m.mp3");
      } },
    { "a result name past 255 bytes loses the end of its title", encode, { repeated (e, 120) + ".wav" },
      OutputFormat::flac, false, true, "Band", { "out" },
      "src[" + repeated (e, 120) + ".wav] out[01 - Band - " + repeated (e, 119) + ".flac]",
      repeated (e, 120) + ".wav", true, "folder" },
    // Names of the longest length, one byte and several bytes a character: the staging names stay short.
    // (A legal file name holds at most 128 characters: the title of a long ASCII name is cut there.)
    { "a source name of 255 bytes converts", encode, { repeated ("a", 251) + ".wav" }, OutputFormat::flac, false,
      true, "Band", { "out" }, "src[" + repeated ("a", 251) + ".wav] out[01 - Band - " + repeated ("a", 128) + ".flac]",
      repeated ("a", 251) + ".wav", true, "folder" },
    { "a UTF-8 source name of 253 bytes decodes and converts", encode, { repeated (jp, 83) + ".ogg" },
      OutputFormat::flac, false, true, "Band", { "out" },
      "src[" + repeated (jp, 83) + ".ogg] out[01 - Band - " + repeated (jp, 79) + ".flac]",
      repeated (jp, 83) + ".wav", true, "folder" },
    { "a FLAC of the user's with a name of 255 bytes is copied and tagged", encode, { repeated ("b", 250) + ".flac" },
      OutputFormat::flac, false, true, "Band", { "out" },
      "src[" + repeated ("b", 250) + ".flac] out[01 - Band - " + repeated ("b", 128) + ".flac]",
      repeated ("b", 250) + ".flac", true, "folder" },
    { "the decode beside a listed WAV of the same name takes a free name", encode, { "a.wav", "a.ogg" },
      OutputFormat::flac, false, true, "Band", { "cancel" },
      "src[a.ogg|a.wav] root[01 - Band - a.flac|02 - Band - a.flac]", "a.wav|a (2).wav", true, "folder" },
    { "an MP3 track encoded with LAME: the target is the track itself", encode, { "m.mp3" }, OutputFormat::lameMp3,
      false, false, "", { "cancel" }, "src[m.mp3] root[m.mp3]", "m.wav", true, "folder" },
    { "an M4A track to Apple Lossless: the target is the track itself", encode, { "s.m4a" },
      OutputFormat::itunesLossless, false, true, "Band", { "cancel" }, "src[01 - Band - s (2).m4a|s.m4a]",
      "s.m4a", true, "folder" },
    { "the target is another listed track", encode, { "a.wav", "a.flac" }, OutputFormat::flac, false, true,
      "Band", { "cancel" }, "src[a.flac|a.wav] root[01 - Band - a.flac|02 - Band - a.flac]", "a.wav|a.flac", true,
      "folder" },
    { "rip: two results of one name never replace each other, then the recordings go", rip,
      { "a?b.wav", "ab.wav" }, OutputFormat::lameMp3, false, false, "", { "cancel" }, "album[ab (2).mp3|ab.mp3]",
      "", true, "save" },
    { "rip: a Save elsewhere move that fails says why and leaves the result where it was", rip, { "ab.wav" },
      OutputFormat::flac, false, false, "", { "file:missing/x.flac", "ok" }, "album[ab (2).flac|ab.flac]", "", true,
      "save|error", {}, [] (EncodeStepFixture& f) { f.userFile ("album/ab.flac"); } },
    { "a temporary WAV that is itself the result (WAV output) is kept", encode, { "t.wav" }, OutputFormat::wav,
      false, false, "", { "cancel" }, "src[t.wav]", "t.wav", true, "folder", {},
      [] (EncodeStepFixture& f)
      {
          f.model->addTempFile (f.src.getChildFile ("t.wav").getFullPathName());
          f.model->setDestDir (f.src.getFullPathName());
      } },
    { "rip: a result gone before the end keeps every recording", rip, { "Track1.wav", "Track2.wav" },
      OutputFormat::lameMp3, false, false, "Band", { "cancel", "ok" },
      "album[Band - Track2.mp3|Track1.wav|Track2.mp3|Track2.wav]", "Track1.wav|Track2.wav", false, "save|error",
      { "album/Track1.wav" },
      [] (EncodeStepFixture& f)
      {
          f.album.getChildFile ("Band - Track2.mp3").replaceWithText ("an older file");
          f.foreignFiles.add (f.album.getChildFile ("Band - Track2.mp3").getFullPathName());
          auto* prompts = dynamic_cast<ScriptedPrompts*> (&Prompts::get());
          prompts->onPrompt = [&f] (const PromptRecord& r)
          {
              if (r.kind == "save")
                  f.album.getChildFile ("Band - Track1.mp3").deleteFile();
          };
      } },
};
    // clang-format on
} // namespace

class EncodeStepTable : public EncodeStepFixture, public ::testing::WithParamInterface<StepCase>
{
};

TEST_P (EncodeStepTable, Run)
{
    runCase (GetParam());
}

INSTANTIATE_TEST_SUITE_P (Cases, EncodeStepTable, ::testing::ValuesIn (stepCases),
                          [] (const auto& param) { return "case" + std::to_string (param.index); });

//==============================================================================
TEST (EncodeStepNaming, NumbersArtistAndLegalNames)
{
    const struct
    {
        const char* title;
        const char* artist;
        bool numbers;
        int track;
        const char* expected;
    } cases[] = {
        { "a", "Band", true, 1, "01 - Band - a.flac" },
        { "a", "Band", true, 9, "09 - Band - a.flac" },
        { "a", "Band", true, 10, "10 - Band - a.flac" },
        { "a", "Band", true, 100, "100 - Band - a.flac" },
        { "a", "Band", false, 3, "Band - a.flac" },
        { "a", "", true, 3, "03 - a.flac" },
        { "a", "", false, 3, "a.flac" },
        { "a/b?c", "a/b?c", true, 2, "02 - abc - abc.flac" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (encodedTrackName (c.title, c.artist, c.numbers, c.track, ".flac"), c.expected) << c.title;
}

TEST (EncodeStepNaming, LongNamesAreCutTo255BytesTitleFirst)
{
    const auto e = juce::String::charToString (0xe9); // two bytes in UTF-8
    juce::String longTitle, longArtist;
    for (int i = 0; i < 120; ++i)
        longTitle << e;
    for (int i = 0; i < 128; ++i)
        longArtist << e;

    // 12 bytes of "01 - Band - ", 5 of ".flac": 119 letters of the title fill the 255 bytes exactly.
    const auto name = encodedTrackName (longTitle, "Band", true, 1, ".flac");
    EXPECT_EQ (name.getNumBytesAsUTF8(), 255u);
    EXPECT_EQ (name, "01 - Band - " + longTitle.substring (0, 119) + ".flac");

    // An artist part that alone passes the limit: the title goes first, then the artist is cut.
    const auto crowded = encodedTrackName (juce::String::repeatedString ("t", 100), longArtist, false, 1, ".ogg");
    EXPECT_LE (crowded.getNumBytesAsUTF8(), 255u);
    EXPECT_GE (crowded.getNumBytesAsUTF8(), 254u);
    EXPECT_TRUE (crowded.startsWith (e));
    EXPECT_TRUE (crowded.endsWith (".ogg"));
    EXPECT_FALSE (crowded.containsChar ('t'));

    EXPECT_EQ (fitFileName (longTitle + longTitle, ".wav").getNumBytesAsUTF8(), 254u);
    EXPECT_EQ (fitFileName ("short", ".wav"), "short.wav");
}

TEST (EncodeStepWritable, ReadsTheModeBitsAlsoForRoot)
{
    TempFolder temp;
    const auto file = temp.file ("f.flac");
    EXPECT_TRUE (EncodeStep::isWritable (file)); // nothing there
    ASSERT_TRUE (file.replaceWithText ("x"));
    EXPECT_TRUE (EncodeStep::isWritable (file));
    ASSERT_TRUE (file.setReadOnly (true));
    EXPECT_FALSE (EncodeStep::isWritable (file));
}

//==============================================================================
TEST_F (EncodeStepFixture, TagsReadBackWithTagLib)
{
    model->setProjectType (encode);
    model->setDestDir (root.getFullPathName());
    model->setAddTrackNumbers (true);
    model->setArtist (juce::String::fromUTF8 ("Bj\xc3\xb6rk & Band"));
    model->setAlbum (juce::String::fromUTF8 ("Caf\xc3\xa9"));
    model->setYear ("about 1977");

    for (int output : { OutputFormat::oggVorbis, OutputFormat::flac, OutputFormat::lameMp3, OutputFormat::aiff })
    {
        SCOPED_TRACE (output);
        model->clearTracks();
        out.deleteRecursively();
        out.createDirectory();
        for (const char* name : { "one.wav", "two.wav", "three.wav" })
        {
            const auto f = src.getChildFile (name);
            ASSERT_TRUE (writeWav (f, makeTone (2, sourceFrames, 440.0, 44100.0), 44100.0));
            model->addTrack (f.getFullPathName(), OutputFormat::wav);
        }
        model->setOutputFormat (output);

        ScriptedPrompts prompts;
        prompts.answerFile (out);
        RecordingRunner runner;
        ASSERT_TRUE (EncodeStep (*model, prompts, runner).run());

        const auto third =
            out.getChildFile (encodedTrackName ("three", model->getArtist(), true, 3, extensionFor (output)));
        ASSERT_TRUE (third.existsAsFile());
        const auto tags = readTags (third);

        if (output == OutputFormat::aiff)
        {
            EXPECT_EQ (tags.album, ""); // AIFF results are not tagged
            continue;
        }

        EXPECT_EQ (tags.title, "three");
        EXPECT_EQ (tags.artist, model->getArtist());
        EXPECT_EQ (tags.album, model->getAlbum());
        EXPECT_EQ (tags.genre, "Rock");
        EXPECT_EQ (tags.year, 0u);
        EXPECT_EQ (tags.track, 3u);
    }
}

TEST_F (EncodeStepFixture, ASecondRunConvertsWhatFailedAndReachesTheFinalPage)
{
    const struct
    {
        const char* what;
        int mode;
        int output;
        const char* afterFirst;
        const char* afterSecond;
    } cases[] = {
        { "Encode mode, LAME MP3: a decoded FLAC, then a broken WAV", encode, OutputFormat::lameMp3,
          "src[a.flac|b.wav] out[01 - Band - a.mp3|a.wav]",
          "src[a.flac|b.wav] out[01 - Band - a.mp3|02 - Band - b.mp3]" },
        { "Encode mode, FLAC: the temporary WAV of the done track is gone already", encode, OutputFormat::flac,
          "src[a.flac|b.wav] out[01 - Band - a.flac]", "src[a.flac|b.wav] out[01 - Band - a.flac|02 - Band - b.flac]" },
        { "Rip mode, Ogg Vorbis: the recordings go once both are done", rip, OutputFormat::oggVorbis,
          "album[01 - Band - a.ogg|a.wav|b.wav]", "album[01 - Band - a.ogg|02 - Band - b.ogg]" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (auto& f : { src, album, root, out })
        {
            f.deleteRecursively();
            f.createDirectory();
        }
        model->clearTracks();
        model->setProjectType (c.mode);
        model->setDestDir ((c.mode == rip ? album : root).getFullPathName());
        model->setOutputFormat (c.output);
        model->setArtist ("Band");

        const auto folder = c.mode == rip ? album : src;
        const auto first = folder.getChildFile (c.mode == rip ? "a.wav" : "a.flac");
        const auto broken = folder.getChildFile ("b.wav");
        ASSERT_TRUE (writeAudio (first, makeTone (2, sourceFrames, 440.0, 44100.0)));
        ASSERT_TRUE (broken.replaceWithText ("not audio yet"));
        model->addTrack (first.getFullPathName(), AppModel::formatFromExtension (first.getFullPathName()),
                         c.mode == rip);
        model->addTrack (broken.getFullPathName(), OutputFormat::wav, c.mode == rip);

        {
            ScriptedPrompts prompts;
            if (c.mode == encode)
                prompts.answerFile (out);
            prompts.answer (1);
            RecordingRunner runner;
            EXPECT_FALSE (EncodeStep (*model, prompts, runner).run());
            EXPECT_EQ (folders(), juce::String (c.afterFirst));
        }

        // The user repairs the broken track and presses Next again: only it is converted, nothing is asked
        // but the folder, and the wizard goes on.
        ASSERT_TRUE (writeWav (broken, makeTone (2, sourceFrames, 440.0, 44100.0), 44100.0));
        ScriptedPrompts prompts;
        if (c.mode == encode)
            prompts.answerFile (out);
        RecordingRunner runner;
        EXPECT_TRUE (EncodeStep (*model, prompts, runner).run());
        EXPECT_EQ (promptKinds (prompts), c.mode == encode ? "folder" : "");
        EXPECT_EQ (runner.windows.size(), 1u) << "one conversion: the repaired track's";
        EXPECT_EQ (folders(), juce::String (c.afterSecond));
        EXPECT_TRUE (model->getTempFiles().empty());
    }
}

TEST_F (EncodeStepFixture, AWavKeptByOneRunSurvivesTheNextRunThatKeepsNothing)
{
    model->setProjectType (encode);
    model->setDestDir (root.getFullPathName());
    model->setOutputFormat (OutputFormat::flac);
    model->setArtist ("Band");

    const auto addTrack = [this] (const juce::String& name)
    {
        const auto file = src.getChildFile (name);
        ASSERT_TRUE (writeAudio (file, makeTone (2, sourceFrames, 440.0, 44100.0)));
        model->addTrack (file.getFullPathName(), AppModel::formatFromExtension (name), false);
    };

    const auto run = [this]
    {
        ScriptedPrompts prompts;
        prompts.answerFile (out);
        RecordingRunner runner;
        EXPECT_TRUE (EncodeStep (*model, prompts, runner).run());
    };

    // "Keep Original wave files" on: the WAV decoded from the Ogg Vorbis track is the user's now.
    model->setKeepWaves (true);
    addTrack ("c.ogg");
    run();
    EXPECT_EQ (folders(), "src[c.ogg] out[01 - Band - c.flac|c.wav]");

    // "Encode again" with the option off: this run's own temporary WAVs go (its decode, and the WAV the track
    // page made for it), the one kept before stays.
    model->clearTracks();
    model->setKeepWaves (false);
    addTrack ("a.ogg");
    addTrack ("t.wav");
    model->addTempFile (src.getChildFile ("t.wav").getFullPathName());
    run();
    EXPECT_EQ (folders(), "src[a.ogg|c.ogg] out[01 - Band - a.flac|01 - Band - c.flac|02 - Band - t.flac|c.wav]");
    EXPECT_TRUE (model->getTempFiles().empty());
}

TEST_F (EncodeStepFixture, AnEmptyTrackListOnlyGoesOn)
{
    model->setProjectType (encode);
    model->setDestDir (root.getFullPathName());
    model->setFrontCover (temp.file ("scan.jpg"));
    temp.file ("scan.jpg").replaceWithText ("jpeg");
    ScriptedPrompts prompts;
    RecordingRunner runner;

    EXPECT_TRUE (EncodeStep (*model, prompts, runner).run());
    EXPECT_TRUE (prompts.records.empty());
    EXPECT_TRUE (runner.windows.empty());
    EXPECT_EQ (listing (root), "");
}
