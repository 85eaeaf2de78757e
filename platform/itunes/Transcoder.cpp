/*
 * Converts one audio file into another with FFmpeg. A Job holds the handles of one conversion, and
 * its openInput, openOutput and run must be called in that order, since each uses what the one
 * before opened. Samples pass from the demuxer through decoder and resampler into a FIFO, which
 * regroups them into the frame size the encoder wants, and from there through the encoder to the
 * muxer. At the end of the input run drains these stages in the same order. The outcome is a plain
 * bool, so a stop and an error look alike to the caller.
 */
#include "Transcoder.h"

// FFmpeg's headers declare C functions without a linkage guard of their own; without this block
// the linker would look for C++-mangled names.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace media_library
{
    const char* formatName (EncoderKind kind)
    {
        switch (kind)
        {
            case EncoderKind::aac:
                return "AAC";
            case EncoderKind::aiff:
                return "AIFF";
            case EncoderKind::appleLossless:
                return "Apple Lossless";
            case EncoderKind::mp3:
                return "MP3";
            case EncoderKind::wav:
                return "WAV";
        }
        return "";
    }

    // AAC and Apple Lossless share one extension, so it does not tell which encoder made a file.
    // Each value must suit the muxer that settingsFor picks for the same kind.
    const char* fileExtension (EncoderKind kind)
    {
        switch (kind)
        {
            case EncoderKind::aac:
            case EncoderKind::appleLossless:
                return ".m4a";
            case EncoderKind::aiff:
                return ".aif";
            case EncoderKind::mp3:
                return ".mp3";
            case EncoderKind::wav:
                return ".wav";
        }
        return "";
    }

    namespace
    {
        // FFmpeg's short names for the container and the codec. The bit rate is in bits per
        // second; 0 leaves the encoder's own setting alone, as for the lossless and PCM kinds.
        struct Settings
        {
            const char* muxer;
            const char* encoder;
            int64_t bitRate;
        };

        // WAV stores its samples little-endian and AIFF big-endian, hence the two PCM encoders. An
        // encoder that the installed FFmpeg was built without, which can be the case for
        // libmp3lame, makes openOutput fail at its lookup.
        Settings settingsFor (EncoderKind kind)
        {
            switch (kind)
            {
                case EncoderKind::aac:
                    return { "ipod", "aac", 256000 };
                case EncoderKind::appleLossless:
                    return { "ipod", "alac", 0 };
                case EncoderKind::mp3:
                    return { "mp3", "libmp3lame", 192000 };
                case EncoderKind::wav:
                    return { "wav", "pcm_s16le", 0 };
                case EncoderKind::aiff:
                    return { "aiff", "pcm_s16be", 0 };
            }
            return { "", "", 0 };
        }

        // Takes the closest rate from the codec's zero-terminated list; no list means no limit.
        // With 44100, 48000 and 32000 on offer, a 96000 Hz source gets 48000. On a tie the rate
        // listed first stays, as the comparison is strict.
        int nearestRate (const AVCodec* codec, int rate)
        {
            if (codec->supported_samplerates == nullptr)
                return rate;

            int best = 0;
            for (auto* r = codec->supported_samplerates; *r != 0; ++r)
                if (best == 0 || std::abs (*r - rate) < std::abs (best - rate))
                    best = *r;
            return best;
        }

        // A codec without a list counts as supporting nothing, which sends chooseFormat to its
        // fallback.
        bool supportsFormat (const AVCodec* codec, AVSampleFormat format)
        {
            for (auto* f = codec->sample_fmts; f != nullptr && *f != AV_SAMPLE_FMT_NONE; ++f)
                if (*f == format)
                    return true;
            return false;
        }

        AVSampleFormat chooseFormat (const AVCodec* codec, EncoderKind kind, const AVCodecContext& decoder)
        {
            // Apple Lossless keeps 16-bit sources bit for bit; deeper sources go to its 24-bit form.
            if (kind == EncoderKind::appleLossless)
            {
                // The raw bit depth can be 0 when the decoder does not know it, so the size of the
                // decoded samples counts too. Decoders that deliver 4-byte float samples are
                // therefore treated as deep.
                const bool deep = decoder.bits_per_raw_sample > 16 || av_get_bytes_per_sample (decoder.sample_fmt) > 2;
                const auto wanted = deep ? AV_SAMPLE_FMT_S32P : AV_SAMPLE_FMT_S16P;
                if (supportsFormat (codec, wanted))
                    return wanted;
            }
            return codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        }

        /** Everything one conversion opens, closed in the right order whatever happens. */
        struct Job
        {
            // The pointers start as null, and the destructor's calls accept null or stand behind a
            // check, so a Job can be destroyed after a failure at any step.
            AVFormatContext* input = nullptr;
            AVCodecContext* decoder = nullptr;
            AVFormatContext* output = nullptr;
            AVCodecContext* encoder = nullptr;
            SwrContext* resampler = nullptr;
            AVAudioFifo* fifo = nullptr;
            AVPacket* packet = nullptr;
            AVPacket* outPacket = nullptr;
            AVFrame* decoded = nullptr;
            AVFrame* toEncode = nullptr;
            // Scratch space for the resampler's output, kept between push calls and replaced only
            // when too small. Its capacity is counted in frames, not bytes or single values.
            uint8_t** converted = nullptr;
            int convertedCapacity = 0;
            int inputStream = -1;
            // Belongs to output and is freed with it.
            AVStream* outputStream = nullptr;
            // Frames sent to the encoder so far. As the encoder's time base is one sample, this is
            // also the next timestamp: 0, 1024, 2048 for chunks of 1024.
            int64_t nextPts = 0;
            int chunk = 0;
            bool headerWritten = false;

            ~Job()
            {
                // All planes lie in one block that starts at converted[0], so the block goes first
                // and the pointer array after it.
                if (converted != nullptr)
                    av_freep (&converted[0]);
                av_freep (&converted);
                av_frame_free (&decoded);
                av_frame_free (&toEncode);
                av_packet_free (&packet);
                av_packet_free (&outPacket);
                if (fifo != nullptr)
                    av_audio_fifo_free (fifo);
                swr_free (&resampler);
                avcodec_free_context (&encoder);
                avcodec_free_context (&decoder);
                if (output != nullptr)
                {
                    // Freeing the context does not close its file, so the file is closed first.
                    // After a complete run it is already closed and pb is null.
                    if (output->pb != nullptr)
                        avio_closep (&output->pb);
                    avformat_free_context (output);
                }
                avformat_close_input (&input);
            }

            bool openInput (const std::string& path)
            {
                if (avformat_open_input (&input, path.c_str(), nullptr, nullptr) < 0)
                    return false;
                // Some formats do not state all codec parameters in their header, so FFmpeg reads
                // ahead to find them before a stream is chosen.
                if (avformat_find_stream_info (input, nullptr) < 0)
                    return false;

                const AVCodec* codec = nullptr;
                // Selects a single audio stream and its decoder; run drops the packets of other
                // streams, such as video or a cover picture.
                inputStream = av_find_best_stream (input, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
                if (inputStream < 0 || codec == nullptr)
                    return false;

                decoder = avcodec_alloc_context3 (codec);
                return decoder != nullptr
                       && avcodec_parameters_to_context (decoder, input->streams[inputStream]->codecpar) >= 0
                       && avcodec_open2 (decoder, codec, nullptr) >= 0;
            }

            bool openOutput (const std::string& path, EncoderKind kind)
            {
                const auto settings = settingsFor (kind);
                const AVCodec* codec = avcodec_find_encoder_by_name (settings.encoder);
                if (codec == nullptr)
                    return false;

                if (avformat_alloc_output_context2 (&output, nullptr, settings.muxer, path.c_str()) < 0)
                    return false;

                encoder = avcodec_alloc_context3 (codec);
                if (encoder == nullptr)
                    return false;

                int channels = decoder->ch_layout.nb_channels;
                if (channels < 1)
                    return false;
                // An MP3 stream has no more than two channels; the resampler mixes the others
                // down, so 5.1 input becomes stereo.
                if (kind == EncoderKind::mp3 && channels > 2)
                    channels = 2;
                // Only the number of channels is carried over, in FFmpeg's default layout for it;
                // the resampler maps the source's layout onto that.
                av_channel_layout_default (&encoder->ch_layout, channels);

                encoder->sample_rate = nearestRate (codec, decoder->sample_rate);
                encoder->sample_fmt = chooseFormat (codec, kind, *decoder);
                encoder->time_base = AVRational { 1, encoder->sample_rate };
                if (settings.bitRate > 0)
                    encoder->bit_rate = settings.bitRate;
                // Containers such as MP4 keep the codec's setup data once in their header. The
                // encoder has to know this before it is opened.
                if (output->oformat->flags & AVFMT_GLOBALHEADER)
                    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

                if (avcodec_open2 (encoder, codec, nullptr) < 0)
                    return false;

                // The stream is filled in only after the encoder is open, because opening settles
                // parameters and setup data that the header needs.
                outputStream = avformat_new_stream (output, nullptr);
                if (outputStream == nullptr || avcodec_parameters_from_context (outputStream->codecpar, encoder) < 0)
                    return false;
                // This is only a request: writing the header may choose another time base, which
                // is why writePackets rescales.
                outputStream->time_base = encoder->time_base;

                if (avio_open (&output->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
                    return false;
                if (avformat_write_header (output, nullptr) < 0)
                    return false;
                headerWritten = true;

                if (swr_alloc_set_opts2 (&resampler, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate,
                                         &decoder->ch_layout, decoder->sample_fmt, decoder->sample_rate, 0, nullptr)
                        < 0
                    || swr_init (resampler) < 0)
                    return false;

                // PCM encoders take any frame size: give them large ones.
                chunk = encoder->frame_size > 0 ? encoder->frame_size : 4096;
                // The size is just a starting point, as the FIFO grows when a write needs more
                // room.
                fifo = av_audio_fifo_alloc (encoder->sample_fmt, channels, chunk * 4);
                packet = av_packet_alloc();
                outPacket = av_packet_alloc();
                decoded = av_frame_alloc();
                toEncode = av_frame_alloc();
                return fifo != nullptr && packet != nullptr && outPacket != nullptr && decoded != nullptr
                       && toEncode != nullptr;
            }

            bool writePackets()
            {
                for (;;)
                {
                    const int r = avcodec_receive_packet (encoder, outPacket);
                    // Neither code is an error: EAGAIN means the encoder wants more input, EOF
                    // that it has been drained.
                    if (r == AVERROR (EAGAIN) || r == AVERROR_EOF)
                        return true;
                    if (r < 0)
                        return false;
                    av_packet_rescale_ts (outPacket, encoder->time_base, outputStream->time_base);
                    outPacket->stream_index = outputStream->index;
                    // This call takes over the packet's data and leaves the packet blank, also on
                    // failure, so it can be reused without an unref.
                    if (av_interleaved_write_frame (output, outPacket) < 0)
                        return false;
                }
            }

            // Moves numFrames from the FIFO into a new frame and sends it; the FIFO must hold that
            // many. The buffer is allocated afresh each time because the encoder may still refer
            // to the previous one.
            bool encode (int numFrames)
            {
                av_frame_unref (toEncode);
                toEncode->nb_samples = numFrames;
                toEncode->format = encoder->sample_fmt;
                toEncode->sample_rate = encoder->sample_rate;
                if (av_channel_layout_copy (&toEncode->ch_layout, &encoder->ch_layout) < 0
                    || av_frame_get_buffer (toEncode, 0) < 0)
                    return false;
                if (av_audio_fifo_read (fifo, (void**) toEncode->data, numFrames) < numFrames)
                    return false;
                toEncode->pts = nextPts;
                nextPts += numFrames;
                // Fetching the packets after each frame keeps the encoder ready to accept the
                // next; a refused frame would end the conversion.
                return avcodec_send_frame (encoder, toEncode) >= 0 && writePackets();
            }

            /** Resamples the given frames (null for the resampler's tail) into the FIFO and encodes every whole
                chunk; with last, also the final partial chunk. */
            bool push (const uint8_t** data, int numFrames, bool last)
            {
                // This is an upper bound that includes samples the resampler still holds back.
                // From 44100 to 48000 Hz, 1024 frames become about 1115, so the input count would
                // be too small.
                const int room = std::max (1, swr_get_out_samples (resampler, numFrames));
                if (room > convertedCapacity)
                {
                    if (converted != nullptr)
                        av_freep (&converted[0]);
                    av_freep (&converted);
                    if (av_samples_alloc_array_and_samples (&converted, nullptr, encoder->ch_layout.nb_channels, room,
                                                            encoder->sample_fmt, 0)
                        < 0)
                        return false;
                    convertedCapacity = room;
                }

                const int got = swr_convert (resampler, converted, convertedCapacity, data, numFrames);
                if (got < 0 || (got > 0 && av_audio_fifo_write (fifo, (void**) converted, got) < got))
                    return false;

                // Encoders with a fixed frame size accept a shorter frame only at the very end, so
                // a remainder waits for the next call. With a chunk of 1024 and 2500 frames
                // stored, two chunks go out and 452 stay.
                while (av_audio_fifo_size (fifo) >= chunk)
                    if (! encode (chunk))
                        return false;

                if (last && av_audio_fifo_size (fifo) > 0)
                    return encode (av_audio_fifo_size (fifo));
                return true;
            }

            // One packet may yield several frames or none, so this loops until the decoder asks
            // for more input or reports its end.
            bool decodeAvailable()
            {
                for (;;)
                {
                    const int r = avcodec_receive_frame (decoder, decoded);
                    if (r == AVERROR (EAGAIN) || r == AVERROR_EOF)
                        return true;
                    if (r < 0)
                        return false;
                    // extended_data reaches the planes of all channels, whereas data has room for
                    // only eight.
                    const bool ok = push ((const uint8_t**) decoded->extended_data, decoded->nb_samples, false);
                    av_frame_unref (decoded);
                    if (! ok)
                        return false;
                }
            }

            bool run (const std::atomic<bool>& stop)
            {
                for (;;)
                {
                    if (stop.load())
                        return false;

                    const int r = av_read_frame (input, packet);
                    if (r == AVERROR_EOF)
                        break;
                    // Only a true end of file leads to the draining below; a read error fails the
                    // conversion, so a cut-off result is not reported as complete.
                    if (r < 0)
                        return false;

                    bool ok = true;
                    if (packet->stream_index == inputStream)
                    {
                        // A damaged packet is skipped, as players do; the decoder resynchronises.
                        if (avcodec_send_packet (decoder, packet) >= 0)
                            ok = decodeAvailable();
                    }
                    // Each packet read holds a reference that must be released, including packets
                    // of other streams and damaged ones.
                    av_packet_unref (packet);
                    if (! ok)
                        return false;
                }

                // A null packet makes the decoder release the frames it held back. The resampler's
                // tail and the last partial chunk follow, then the encoder's delayed packets. In
                // another order the end of the track would be lost.
                if (avcodec_send_packet (decoder, nullptr) < 0 || ! decodeAvailable())
                    return false;
                if (! push (nullptr, 0, true))
                    return false;
                if (avcodec_send_frame (encoder, nullptr) < 0 || ! writePackets())
                    return false;
                // The trailer completes the file, for example with the MP4 index or the final
                // sizes in a WAV header, so the output must still be open.
                if (av_write_trailer (output) < 0)
                    return false;
                // Closing writes out buffered data, so its result is checked too: a full disk may
                // show only here.
                if (avio_closep (&output->pb) < 0)
                    return false;
                return true;
            }
        };
    }

    bool transcode (const std::string& inputPath, const std::string& outputPath, EncoderKind kind,
                    const std::atomic<bool>& stop)
    {
        // The log level is global to the process and also silences other users of FFmpeg in it.
        av_log_set_level (AV_LOG_QUIET);

        bool ok = false;
        {
            // The inner scope destroys the Job, and so closes the output file, before the removal
            // below.
            Job job;
            ok = job.openInput (inputPath) && job.openOutput (outputPath, kind) && job.run (stop);
        }

        // This also runs when the input could not be opened, so a file that already stood at
        // outputPath, such as an empty placeholder, is removed as well.
        if (! ok)
            std::remove (outputPath.c_str());
        return ok;
    }
}
