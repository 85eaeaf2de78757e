#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <memory>

#include "capture/RecordingWriter.h"

namespace testing_support
{
    /** A disk that falls behind: forwards everything to the stream it wraps, and every 150th write through the
        streams that share one StallCounts first waits a second. For RecordingWriter::setStreamWrapper. */
    struct StallingStream : public juce::OutputStream
    {
        struct StallCounts
        {
            std::atomic<int> writes { 0 }, stalls { 0 };
        };

        StallingStream (std::unique_ptr<juce::OutputStream> s, StallCounts& c) : target (std::move (s)), counts (c) {}

        void flush() override { target->flush(); }
        bool setPosition (juce::int64 p) override { return target->setPosition (p); }
        juce::int64 getPosition() override { return target->getPosition(); }

        bool write (const void* data, size_t numBytes) override
        {
            if (++counts.writes % 150 == 0)
            {
                ++counts.stalls;
                juce::Thread::sleep (1000); // the stalled disk
            }

            return target->write (data, numBytes);
        }

        std::unique_ptr<juce::OutputStream> target;
        StallCounts& counts;
    };

    /** A disk that hangs: every write through it waits until the gate (a manual-reset event) is open. */
    struct HungStream : public juce::OutputStream
    {
        HungStream (std::unique_ptr<juce::OutputStream> s, std::shared_ptr<juce::WaitableEvent> g)
            : target (std::move (s)), gate (std::move (g))
        {
        }

        void flush() override { target->flush(); }
        bool setPosition (juce::int64 p) override { return target->setPosition (p); }
        juce::int64 getPosition() override { return target->getPosition(); }

        bool write (const void* data, size_t numBytes) override
        {
            gate->wait();
            return target->write (data, numBytes);
        }

        std::unique_ptr<juce::OutputStream> target;
        std::shared_ptr<juce::WaitableEvent> gate; // shared: a stream may outlive the disk that made it
    };

    /** Every track file opened from now on, until the object goes, hangs until release() (or the object's end). */
    struct ScopedHungDisk
    {
        ScopedHungDisk()
        {
            RecordingWriter::setStreamWrapper ([g = gate] (std::unique_ptr<juce::OutputStream> s)
                                               { return std::make_unique<HungStream> (std::move (s), g); });
        }

        ~ScopedHungDisk()
        {
            release();
            RecordingWriter::setStreamWrapper (nullptr);
        }

        void release() { gate->signal(); }

        std::shared_ptr<juce::WaitableEvent> gate = std::make_shared<juce::WaitableEvent> (true);
    };
}
