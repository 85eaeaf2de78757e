/*
 * Writes 16-bit mono or stereo FLAC by driving libFLAC's stream encoder directly. createWriterFor
 * checks the parameters and builds a writer, whose constructor configures and starts the encoder.
 * Each write call interleaves a block and passes it on, and the encoder sends its bytes back
 * through static callbacks to the JUCE stream. The ok flag links the steps: it is set by a
 * successful start, cleared by a failed block, and decides whether the destructor finishes the
 * stream.
 */
#include "FlacLevelZeroFormat.h"

#include <FLAC/stream_encoder.h>

namespace
{
    /** Encodes into the output stream it owns; the encoder rewrites the stream information block at the start of
        the stream when it finishes (hence the seek and tell callbacks). */
    class FlacLevelZeroWriter : public juce::AudioFormatWriter
    {
    public:
        FlacLevelZeroWriter (juce::OutputStream* out, double rate, unsigned int channels)
            : juce::AudioFormatWriter (out, "FLAC file", rate, channels, 16)
        {
            // A null encoder leaves ok false, so isOpen reports the failure and the destructor has
            // nothing to free.
            encoder = FLAC__stream_encoder_new();

            if (encoder == nullptr)
                return;

            // Must come before the mid-side calls: setting a level also resets the stereo options,
            // and level 0 turns mid-side off.
            FLAC__stream_encoder_set_compression_level (encoder, 0);
            FLAC__stream_encoder_set_do_mid_side_stereo (encoder, channels == 2);
            FLAC__stream_encoder_set_loose_mid_side_stereo (encoder, channels == 2);
            FLAC__stream_encoder_set_channels (encoder, channels);
            FLAC__stream_encoder_set_bits_per_sample (encoder, 16);
            FLAC__stream_encoder_set_sample_rate (encoder, (unsigned int) rate);

            // The settings above are only accepted before this call. The encoder already writes
            // the stream header here, so the callbacks run during construction and need the output
            // that the base class has stored.
            ok = FLAC__stream_encoder_init_stream (encoder, writeCallback, seekCallback, tellCallback, nullptr, this)
                 == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
        }

        ~FlacLevelZeroWriter() override
        {
            if (encoder == nullptr)
                return;

            // Finishing flushes the last partial block and goes back to the header, so it needs
            // the stream alive; the base class deletes the stream only after this body has run.
            if (ok)
                FLAC__stream_encoder_finish (encoder);

            FLAC__stream_encoder_delete (encoder);
        }

        bool isOpen() const noexcept { return ok; }

        /** Gives the stream back (it is not deleted with the writer). */
        void releaseStream() noexcept { output = nullptr; }

        /** The samples come left-justified in 32 bits, as JUCE's writers take them. */
        bool write (const int** samplesToWrite, int numSamples) override
        {
            // An empty block succeeds as long as the writer is healthy; after one failed block
            // every later call gives false.
            if (! ok || numSamples <= 0)
                return ok;

            const auto channels = (size_t) numChannels;
            interleaved.resize (channels * (size_t) numSamples);

            for (size_t c = 0; c < channels; ++c)
            {
                const int* source = samplesToWrite[c];
                auto* destination = interleaved.data() + c;

                // Frames are interleaved: in stereo, sample 3 of channel 1 lands at index 1 + 3 *
                // 2 = 7. The shift keeps the upper half, so 0x7fff0000 becomes 32767. A null
                // channel pointer is written as silence.
                for (int i = 0; i < numSamples; ++i)
                    destination[(size_t) i * channels] = source != nullptr ? source[i] >> 16 : 0;
            }

            ok = FLAC__stream_encoder_process_interleaved (encoder, interleaved.data(), (unsigned int) numSamples) != 0;
            return ok;
        }

    private:
        static FLAC__StreamEncoderWriteStatus writeCallback (const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                                             size_t bytes, unsigned int, unsigned int, void* clientData)
        {
            auto* self = static_cast<FlacLevelZeroWriter*> (clientData);
            return self->output->write (buffer, bytes) ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                                       : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
        }

        static FLAC__StreamEncoderSeekStatus seekCallback (const FLAC__StreamEncoder*, FLAC__uint64 offset,
                                                           void* clientData)
        {
            auto* self = static_cast<FlacLevelZeroWriter*> (clientData);
            return self->output->setPosition ((juce::int64) offset) ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
                                                                    : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
        }

        static FLAC__StreamEncoderTellStatus tellCallback (const FLAC__StreamEncoder*, FLAC__uint64* offset,
                                                           void* clientData)
        {
            auto* self = static_cast<FlacLevelZeroWriter*> (clientData);
            *offset = (FLAC__uint64) self->output->getPosition();
            return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
        }

        FLAC__StreamEncoder* encoder = nullptr;
        std::vector<FLAC__int32> interleaved;
        bool ok = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlacLevelZeroWriter)
    };
}

juce::AudioFormatWriter* FlacLevelZeroFormat::createWriterFor (juce::OutputStream* out, double sampleRateToUse,
                                                               unsigned int numberOfChannels, int bitsPerSample,
                                                               const juce::StringPairArray&, int)
{
    // Refused before a writer exists, so the stream is untouched and still the caller's.
    if (out == nullptr || bitsPerSample != 16 || numberOfChannels < 1 || numberOfChannels > 2 || sampleRateToUse < 1.0)
        return nullptr;

    auto writer = std::make_unique<FlacLevelZeroWriter> (out, sampleRateToUse, numberOfChannels);

    // The base class destructor deletes its output, so the stream has to be detached before the
    // failed writer goes out of scope.
    if (! writer->isOpen())
    {
        // Not taken: the caller keeps the stream, as with JUCE's writers.
        writer->releaseStream();
        return nullptr;
    }

    // From here the caller owns the writer, and the writer owns the stream.
    return writer.release();
}
