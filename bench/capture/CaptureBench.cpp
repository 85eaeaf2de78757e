// The capture's device callback measured block by block, and a long recording through JUCE's JACK device.
#include <JuceHeader.h>

#include "JackClients.h"
#include "StallingStream.h"
#include "app/AppModel.h"
#include "base/Prompts.h"
#include "base/SampleConversion.h"
#include "capture/CaptureController.h"
#include "capture/CaptureCallback.h"
#include "capture/RecordingWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
    /** Notices are answered at once: the benchmark runs without anybody at the screen. */
    struct SilentPrompts : public Prompts
    {
        void showMessage (Icon, const juce::String&, const juce::String&, const juce::String&) override {}
        void showMessageWithLink (Icon, const juce::String&, const juce::String&, const juce::String&, const juce::URL&,
                                  const juce::String&) override
        {
        }
        bool showOkCancel (Icon, const juce::String&, const juce::String&, const juce::String&,
                           const juce::String&) override
        {
            // True stands for the first button, so a question is answered with consent and the run
            // goes on.
            return true;
        }
        int showYesNoCancel (Icon, const juce::String&, const juce::String&, const juce::String&, const juce::String&,
                             const juce::String&) override
        {
            return 1;
        }
        juce::File chooseFileToSave (const juce::String&, const juce::File&, const juce::String&, bool) override
        {
            // An empty File is the interface's answer for a cancelled dialog; the other choosers
            // answer in the same way.
            return {};
        }
        juce::File chooseFileToOpen (const juce::String&, const juce::File&, const juce::String&) override
        {
            return {};
        }
        juce::Array<juce::File> chooseFilesToOpen (const juce::String&, const juce::File&, const juce::String&) override
        {
            return {};
        }
        juce::File chooseDirectory (const juce::String&, const juce::File&) override { return {}; }
        int showMenu (const juce::PopupMenu&) override { return 0; }
        bool askForText (Icon, const juce::String&, const juce::String&, const juce::String&, const juce::String&,
                         juce::String&) override
        {
            return false;
        }
    };

    struct Figures
    {
        // Percentages of the block period, not seconds, so that rows with different rates and
        // block sizes can be compared.
        double median, p999, max;
        bool stopped = false; // the callback stopped (its FIFO overflowed)
    };

    /** Calls the callback for every block with rumble filter, RIAA and recording on, timing each call. */
    /** With a stalled disk the blocks come in real time, so that the disk thread falls behind as it would. */
    Figures measureCallback (int rate, int blockSize, int numBlocks, const juce::File& folder, bool stalledDisk)
    {
        testing_support::StallingStream::StallCounts disk;

        if (stalledDisk)
            RecordingWriter::setStreamWrapper (
                [&disk] (std::unique_ptr<juce::OutputStream> s)
                { return std::make_unique<testing_support::StallingStream> (std::move (s), disk); });

        folder.createDirectory();
        AppModel model;
        model.setDestDir (folder.getFullPathName());
        model.setPreamp (false);
        model.setRumbleFilter (true);
        model.setThreshold (-55); // every block is sound: every block is written
        model.setEcho (false);

        CaptureController audio (&model);
        RecordingWriter writer (folder.getFullPathName(), 1, rate);
        writer.reserve (blockSize);
        CaptureState state;
        state.recordToFile = true;
        state.model = &model;
        state.controller = &audio;
        state.writer = &writer;
        state.sampleRate = rate;
        state.bufferSize = blockSize;
        state.minSilenceBlocks = 2 * rate / blockSize;
        state.silenceLengthBlocks = 15 * rate / blockSize;
        state.firstTrackNumber = 1;
        state.runState = CaptureRunState::running;
        model.recordState() = RecordState::awaitingFirstTrack;
        model.reservePreviewSamples (rate * 2);

        // Blocks come back to back here: the stream guard gets a clock that moves by each block's duration.
        juce::int64 clock = 0;
        CaptureCallback::setClock ([&clock] { return clock; });

        CaptureCallback callback (&state);
        callback.setStreamFormat (rate, blockSize);
        callback.audioDeviceAboutToStart (nullptr);

        juce::AudioBuffer<float> input (2, blockSize), output (2, blockSize);
        juce::Random random (1);
        double phase = 0.0;
        std::vector<double> seconds;
        seconds.reserve ((size_t) numBlocks);
        const int warmUp = 200;
        const auto started = std::chrono::steady_clock::now();

        for (int b = 0; b < numBlocks + warmUp; ++b)
        {
            if (stalledDisk)
                std::this_thread::sleep_until (started + std::chrono::duration<double> ((double) b * blockSize / rate));

            for (int i = 0; i < blockSize; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / rate)
            {
                const float v = (float) (0.3 * std::sin (phase)) + 0.01f * (random.nextFloat() - 0.5f);
                input.setSample (0, i, v);
                input.setSample (1, i, -v);
            }

            clock = (juce::int64) ((double) b * 1000.0 * blockSize / rate) + 1;
            const auto t0 = std::chrono::steady_clock::now();
            callback.audioDeviceIOCallbackWithContext (input.getArrayOfReadPointers(), 2,
                                                       output.getArrayOfWritePointers(), 2, blockSize, {});
            const auto t1 = std::chrono::steady_clock::now();

            if (b >= warmUp)
                seconds.push_back (std::chrono::duration<double> (t1 - t0).count());

            // What the message thread does meanwhile: deliver the messages, take the preview. Blocks come far faster
            // than in real time here, so the writer's disk thread is let catch up now and then.
            if (b % 8 == 0)
            {
                audio.deliverPendingEvents();
                model.takePreviewSamples();
            }

            if (b % 64 == 0 && ! stalledDisk)
                writer.waitUntilWritten();
        }

        const bool stopped = callback.isStopped();
        callback.audioDeviceStopped();
        audio.deliverPendingEvents();
        writer.closeFile();
        CaptureCallback::setClock (nullptr);
        RecordingWriter::setStreamWrapper (nullptr);

        std::sort (seconds.begin(), seconds.end());
        const double period = (double) blockSize / rate;
        const auto at = [&] (double q)
        { return seconds[(size_t) std::min ((double) seconds.size() - 1, q * (double) seconds.size())]; };
        return { 100.0 * at (0.5) / period, 100.0 * at (0.999) / period, 100.0 * seconds.back() / period, stopped };
    }

    struct Counter : public juce::ActionListener
    {
        juce::StringArray events;
        void actionListenerCallback (const juce::String& m) override { events.add (m); }
    };

    /** The longest time between two ticks of a 10 ms timer of the message thread while it lives. */
    struct TickGaps : private juce::Timer
    {
        TickGaps() { startTimer (10); }
        ~TickGaps() override { stopTimer(); }

        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            longestMs = std::max (longestMs, now - last);
            last = now;
        }

        double last = juce::Time::getMillisecondCounterHiRes(), longestMs = 0.0;
    };

    /** The message thread must answer within this time however the disk behaves. */
    constexpr double messageThreadTargetMs = 100.0;

    /** Records minutes of a tone fed into JUCE's JACK device; true when the file holds every frame fed and the
        message thread answered within its target all along (the run's end, the notice, the stop and the finish of
        the file included). fast: the dummy server runs cycles of 1 ms; otherwise in real time. stalledDisk: every
        150th write of the track file waits a second. */
    bool recordOnJack (const juce::String& script, double minutes, const juce::File& folder, bool fast = true,
                       bool stalledDisk = false)
    {
        folder.createDirectory();
        const juce::String name = "sulcora-bench-" + juce::String (getpid()) + (stalledDisk ? "s" : "");
        juce::ChildProcess start;
        testing_support::StallingStream::StallCounts disk;

        if (! start.start (script.quoted() + " start " + name + (fast ? " 1000" : ""))
            || ! start.waitForProcessToFinish (20000) || start.getExitCode() != 0)
        {
            std::printf ("jack: the server did not start\n");
            return false;
        }

        const auto pid = start.readAllProcessOutput().trim();

        if (stalledDisk)
            RecordingWriter::setStreamWrapper (
                [&disk] (std::unique_ptr<juce::OutputStream> s)
                { return std::make_unique<testing_support::StallingStream> (std::move (s), disk); });

        setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        setenv ("JACK_NO_START_SERVER", "1", 1);
        bool ok = false;

        {
            jack_test::JackFeeder feeder (name.toStdString());
            jack_test::JackRecorder recorder (name.toStdString(), 44100);
            AppModel model;
            model.setDestDir (folder.getFullPathName());
            model.setPreamp (false);
            model.setRumbleFilter (true);
            model.setThreshold (10);
            model.setMinSilence (0);
            model.setSilenceLength (1);

            auto& manager = model.getDeviceManager();
            manager.setCurrentAudioDeviceType ("JACK", true);

            if (auto* type = manager.getCurrentDeviceTypeObject())
                type->scanForDevices();

            auto setup = manager.getAudioDeviceSetup();
            setup.inputDeviceName = "feeder";
            setup.outputDeviceName = "recorder";
            setup.sampleRate = 44100.0;
            setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
            setup.inputChannels.setRange (0, 2, true);
            setup.outputChannels.setRange (0, 2, true);
            const auto error = manager.setAudioDeviceSetup (setup, true);
            auto* device = manager.getCurrentAudioDevice();

            if (! feeder.isOpen() || error.isNotEmpty() || device == nullptr)
            {
                std::printf ("jack: cannot open the JACK device: %s\n", error.toRawUTF8());
            }
            else
            {
                // A tone over whole periods, then silence: the run ends a second after the tone, its track with it.
                const int period = device->getCurrentBufferSizeSamples();
                const int64_t wanted = (int64_t) (minutes * 60.0 * 44100.0);
                const int64_t fed = (wanted + period - 1) / period * period;
                const std::vector<jack_test::Segment> programme { { fed, 0.5f, 441.0 }, { 44100 * 3, 0.0f } };
                feeder.setProgramme (programme);

                Counter counter;
                auto audio = std::make_unique<CaptureController> (&model);
                audio->addActionListener (&counter);
                TickGaps ticks;
                const auto t0 = juce::Time::getMillisecondCounterHiRes();
                audio->startCapture (true);
                feeder.start();

                while (! counter.events.contains ("END")
                       && juce::Time::getMillisecondCounterHiRes() - t0 < minutes * 60000.0 * 2 + 60000.0)
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

                const double elapsed = (juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0;
                const int xruns = device->getXRunCount();
                audio = nullptr;

                // The file against the programme, frame for frame.
                juce::WavAudioFormat wav;
                const auto file = folder.getChildFile ("Track1.wav");
                std::unique_ptr<juce::AudioFormatReader> reader (
                    wav.createReaderFor (file.createInputStream().release(), true));
                const int64_t length = reader != nullptr ? reader->lengthInSamples : -1;
                int64_t mismatched = 0;

                // The file holds the run: the lead-in blocks of silence before the tone that the capture saw (up
                // to half a second) and the tone; with a minimum gap of nothing, none of the silence that ended the
                // run.
                const int64_t endSilence = 0;
                const int64_t leadIn = length - fed - endSilence;

                if (reader != nullptr && leadIn >= 0 && leadIn % period == 0 && leadIn <= 22050 + period)
                {
                    // RIAA and rumble were on: compare against what the filters make of the programme.
                    RiaaFilter riaa;
                    riaa.setSampleRate (44100.0f);
                    riaa.setMode (1);
                    riaa.computeCoefficients();
                    riaa.reset();
                    juce::IIRFilter rumble;
                    rumble.setCoefficients (juce::IIRCoefficients::makeHighPass (44100.0, 50.0));
                    std::vector<float> expected ((size_t) period);
                    std::vector<int> l ((size_t) period), r ((size_t) period);

                    for (int64_t at = 0; at < length - leadIn; at += period)
                    {
                        for (int i = 0; i < period; ++i)
                            expected[(size_t) i] = jack_test::programmeSample (programme, at + i, 44100.0);

                        rumble.processSamples (expected.data(), period);
                        riaa.processInPlace (expected.data(), period);
                        int* channels[] = { l.data(), r.data(), nullptr };
                        reader->read (channels, 2, leadIn + at, period, false);

                        for (int i = 0; i < period; ++i)
                        {
                            const int want = floatToInt16 (expected[(size_t) i], Int16Scale::times32767);
                            mismatched += ((l[(size_t) i] >> 16) != want) ? 1 : 0;
                        }
                    }
                }

                const bool answered = ticks.longestMs <= messageThreadTargetMs;
                ok = leadIn >= 0 && leadIn <= 22050 + period && mismatched == 0 && counter.events.contains ("END");
                std::printf ("jack%s: %.1f s of audio in %.1f s, period %d frames, fed %lld frames, file %lld frames "
                             "(%lld of lead-in, %lld of closing silence), %lld frames differ, %d late server cycles: "
                             "%s\n",
                             stalledDisk ? " (disk stalling 1 s at a time)" : "", (double) fed / 44100.0, elapsed,
                             period, (long long) fed, (long long) length, (long long) leadIn, (long long) endSilence,
                             (long long) mismatched, xruns, ok ? "no lost block" : "FAILED");
                std::printf ("message thread: longest gap between 10 ms ticks %.1f ms (%d disk stalls), target %.0f "
                             "ms: %s\n",
                             ticks.longestMs, disk.stalls.load(), messageThreadTargetMs,
                             answered ? "within" : "MISSED");
                ok = ok && answered;
            }
        }

        juce::ChildProcess stop;
        stop.start (script.quoted() + " stop " + pid);
        stop.waitForProcessToFinish (20000);
        RecordingWriter::setStreamWrapper (nullptr);
        return ok;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    SilentPrompts prompts;
    Prompts::setHandler (&prompts);

    juce::String script;
    double minutes = 10.0;
    int blocks = 20000;
    bool callbackOnly = false, jackOnly = false;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        if (a == "--jack-script" && i + 1 < argc)
            script = argv[++i];
        else if (a == "--minutes" && i + 1 < argc)
            minutes = juce::String (argv[++i]).getDoubleValue();
        else if (a == "--blocks" && i + 1 < argc)
            blocks = juce::String (argv[++i]).getIntValue();
        else if (a == "--callback-only")
            callbackOnly = true;
        else if (a == "--jack-only")
            jackOnly = true;
    }

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("capture-bench-" + juce::String (getpid()));
    folder.createDirectory();
    int status = 0;
    Figures worst { 0.0, 0.0, 0.0 };

    if (! jackOnly)
    {
        struct Row
        {
            int rate, size, blocks;
            bool stalled;
        };

        // The stalled-disk row runs in real time, with a stall of a second every 1.7 s: 10000 blocks are 116 s,
        // enough that its 99.9th percentile is not simply its slowest block.
        for (const auto& row :
             { Row { 44100, 512, blocks, false }, Row { 96000, 256, blocks, false }, Row { 44100, 512, 10000, true } })
        {
            const auto f =
                measureCallback (row.rate, row.size, row.blocks,
                                 folder.getChildFile (juce::String (row.rate) + (row.stalled ? "s" : "")), row.stalled);
            std::printf ("callback %d/%d, %d blocks (rumble, RIAA, recording%s): median %.3f%% p99.9 %.3f%% max "
                         "%.3f%% of block period%s\n",
                         row.rate, row.size, row.blocks, row.stalled ? ", disk stalling 1 s at a time" : "", f.median,
                         f.p999, f.max, f.stopped ? " (FIFO OVERFLOWED)" : "");
            worst = { std::max (worst.median, f.median), std::max (worst.p999, f.p999), std::max (worst.max, f.max) };
            status = f.stopped ? 1 : status;
        }
    }

    if (! callbackOnly && script.isNotEmpty())
    {
        status = recordOnJack (script, minutes, folder.getChildFile ("jack")) ? status : 1;
        // Half a minute in real time on a disk that stalls: the end by silence, its notice and the stop keep the
        // message thread answering while the file is finished.
        status = recordOnJack (script, 0.5, folder.getChildFile ("jack-stalled"), false, true) ? status : 1;
    }

    folder.deleteRecursively();
    Prompts::setHandler (nullptr);

    if (! jackOnly)
    {
        // The callback must leave nearly all of the block's duration to the device and the rest of the machine:
        // its median cost at most 1% of the block period, its 99.9th percentile at most 10%.
        constexpr double medianTarget = 1.0, p999Target = 10.0;
        const bool within = worst.median <= medianTarget && worst.p999 <= p999Target;
        std::printf ("capture: median %.2f%% p99.9 %.2f%% max %.2f%% of block period, target %.0f%% / %.0f%%: %s\n",
                     worst.median, worst.p999, worst.max, medianTarget, p999Target, within ? "within" : "MISSED");
        status = within ? status : 1;
    }

    return status;
}
