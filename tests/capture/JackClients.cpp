#include "JackClients.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateIgnoreReadsBegin (const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd (const char* file, int line);
extern "C" void AnnotateIgnoreWritesBegin (const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd (const char* file, int line);
#endif

namespace jack_test
{
    namespace
    {
        /** While it lives, this thread's reads and writes are out of ThreadSanitizer's sight. The clients of one
            JACK graph hand each other their port buffers in an order that the server (another process) sets, by
            waking each client after the one before: an ordering ThreadSanitizer cannot see. Only the port buffers
            are touched in its scope. */
        struct PortBufferAccess
        {
            PortBufferAccess()
            {
#if defined(__SANITIZE_THREAD__)
                AnnotateIgnoreReadsBegin (__FILE__, __LINE__);
                AnnotateIgnoreWritesBegin (__FILE__, __LINE__);
#endif
            }

            ~PortBufferAccess()
            {
#if defined(__SANITIZE_THREAD__)
                AnnotateIgnoreWritesEnd (__FILE__, __LINE__);
                AnnotateIgnoreReadsEnd (__FILE__, __LINE__);
#endif
            }
        };

        /** Opens a client with two ports of one direction (named prefix_1, prefix_2) and activates it; null when the
            server does not answer. */
        jack_client_t* openClient (const std::string& server, const std::string& name, bool outputs,
                                   jack_port_t* (&ports)[2], JackProcessCallback process, void* arg)
        {
            jack_status_t status {};
            // JackUseExactName makes the open fail when the name is taken, where JACK would
            // otherwise pick another one; the tests select their devices by these names.
            auto* client = jack_client_open (name.c_str(),
                                             (jack_options_t) (JackNoStartServer | JackServerName | JackUseExactName),
                                             &status, server.c_str());
            if (client == nullptr)
                return nullptr;

            const auto flags = outputs ? JackPortIsOutput : JackPortIsInput;
            ports[0] = jack_port_register (client, outputs ? "out_1" : "in_1", JACK_DEFAULT_AUDIO_TYPE, flags, 0);
            ports[1] = jack_port_register (client, outputs ? "out_2" : "in_2", JACK_DEFAULT_AUDIO_TYPE, flags, 0);
            // Callback and ports must be in place before activation, since cycles can start before
            // jack_activate returns.
            jack_set_process_callback (client, process, arg);

            if (jack_activate (client) != 0)
            {
                jack_client_close (client);
                return nullptr;
            }

            return client;
        }

        void closeClient (jack_client_t* client)
        {
            if (client != nullptr)
            {
                // Ends the process callbacks while the object they point to still exists.
                jack_deactivate (client);
                jack_client_close (client);
            }
        }
    }

    int64_t programmeLength (const std::vector<Segment>& programme)
    {
        int64_t total = 0;

        for (auto& s : programme)
            total += s.frames;

        return total;
    }

    double noiseSample (int64_t frame)
    {
        // An integer hash of the frame number: the same noise at every run, computable by the test.
        auto x = (uint32_t) frame * 2654435761u;
        x ^= x >> 16;
        x *= 0x85ebca6bu;
        x ^= x >> 13;
        x *= 0xc2b2ae35u;
        x ^= x >> 16;
        // Maps the 32-bit range to [-1, 1): frame 0 hashes to 0 and gives -1, a hash of 2147483648
        // gives 0.
        return (double) x / 2147483648.0 - 1.0;
    }

    float programmeSample (const std::vector<Segment>& programme, int64_t frame, double rate)
    {
        int64_t start = 0;

        for (auto& s : programme)
        {
            // Segments are half open: after a first segment of 51200 frames, frame 51200 is frame
            // 0 of the second.
            if (frame < start + s.frames)
            {
                const double floor = s.noise != 0.0f ? s.noise * noiseSample (frame) : 0.0;

                if (s.amplitude == 0.0f)
                    return (float) floor;

                const double t = (double) (frame - start) / rate;
                // With attack 0 the comparison fails and nothing is divided by zero. With attack
                // 8820, frame 4410 of the segment has gain 0.5.
                const double gain = frame - start < s.attack ? (double) (frame - start) / (double) s.attack : 1.0;
                return (float) (gain * s.amplitude * std::sin (2.0 * 3.14159265358979323846 * s.frequency * t) + floor);
            }

            start += s.frames;
        }

        return 0.0f;
    }

    //==============================================================================
    JackFeeder::JackFeeder (const std::string& server, const std::string& name)
    {
        client = openClient (server, name, true, ports, process, this);

        // Cycles already run here, but the callback does not use rate until playing is set.
        if (client != nullptr)
            rate = jack_get_sample_rate (client);
    }

    JackFeeder::~JackFeeder()
    {
        closeClient (client);
    }

    void JackFeeder::play (const std::vector<Segment>& segments)
    {
        // Silence first; once a whole cycle has run without playing, the callback no longer reads the programme.
        playing = false;
        const auto seen = cycles.load();
        // Two cycles, because one may be under way that already saw playing as true. If seen is
        // 10, that cycle brings the count to 11 and the next, silent one to 12. Needs an active
        // client, as only the callback advances the count.
        while (cycles.load() < seen + 2)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        programme = segments;
        framesPlayed = 0;
        // Set last, so a cycle that sees it also sees the new programme and position 0.
        playing = true;
    }

    int JackFeeder::process (jack_nframes_t n, void* arg)
    {
        auto& self = *static_cast<JackFeeder*> (arg);
        auto* left = static_cast<float*> (jack_port_get_buffer (self.ports[0], n));
        auto* right = static_cast<float*> (jack_port_get_buffer (self.ports[1], n));
        const bool playing = self.playing;
        int64_t position = self.framesPlayed;
        const int64_t total = playing ? programmeLength (self.programme) : 0;

        for (jack_nframes_t i = 0; i < n; ++i)
        {
            const float v = position < total ? programmeSample (self.programme, position, self.rate) : 0.0f;
            const PortBufferAccess access;
            left[i] = right[i] = v;

            if (position < total)
                ++position;
        }

        if (playing)
            self.framesPlayed = position;

        ++self.cycles;
        return 0;
    }

    //==============================================================================
    JackRecorder::JackRecorder (const std::string& server, int64_t capacity, const std::string& name)
    {
        // Sized before the client opens, because process can run from then on and must not
        // allocate.
        recorded[0].assign ((size_t) capacity, 0.0f);
        recorded[1].assign ((size_t) capacity, 0.0f);
        client = openClient (server, name, false, ports, process, this);
    }

    JackRecorder::~JackRecorder()
    {
        closeClient (client);
    }

    int JackRecorder::process (jack_nframes_t n, void* arg)
    {
        auto& self = *static_cast<JackRecorder*> (arg);
        const int64_t at = self.framesRecorded;
        const int64_t count = std::min<int64_t> (n, (int64_t) self.recorded[0].size() - at);

        if (count > 0)
        {
            for (int c = 0; c < 2; ++c)
            {
                const auto* samples = static_cast<const float*> (jack_port_get_buffer (self.ports[c], n));
                auto* to = self.recorded[c].data() + at;
                for (int64_t i = 0; i < count; ++i)
                {
                    float sample;
                    {
                        const PortBufferAccess access;
                        sample = samples[i];
                    }
                    to[i] = sample;
                }
            }

            self.framesRecorded = at + count;
        }

        return 0;
    }
}
