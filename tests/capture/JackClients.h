#pragma once

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

/*  Two small JACK clients for tests and benchmarks, run on a named JACK server.

    JackFeeder ("feeder", ports out_1 and out_2) plays a programme of tones and silences counted in frames, the
    same samples on both ports. Sulcora's JACK device opened with "feeder" as its input device reads them.
    JackRecorder ("recorder", ports in_1 and in_2) keeps what arrives at its inputs, up to a capacity fixed in
    advance. Sulcora's JACK device opened with "recorder" as its output device writes to them.

    Both do nothing but copy in their process callbacks (no allocation, no locks). */
namespace jack_test
{
    struct Segment
    {
        int64_t frames = 0;
        float amplitude = 0.0f; // 0: silence
        double frequency = 1000.0;
        float noise = 0.0f; // the peak of a noise floor added to the tone (or the silence)
        int64_t attack = 0; // frames over which the tone's amplitude rises linearly from 0 (a soft attack)
    };

    /** A deterministic white noise in [-1, 1) of the programme frame. */
    double noiseSample (int64_t frame);

    /** The sample of a programme at a frame: amplitude x sin (2 pi f n / rate) + noise x noiseSample (frame), in
        double, rounded to float; n counts from the segment's start, the noise from the programme's. During the
        attack the tone's amplitude is scaled by n / attack. */
    float programmeSample (const std::vector<Segment>& programme, int64_t frame, double rate);
    int64_t programmeLength (const std::vector<Segment>& programme);

    class JackFeeder
    {
    public:
        JackFeeder (const std::string& serverName, const std::string& clientName = "feeder");
        ~JackFeeder();

        bool isOpen() const { return client != nullptr; }
        /** Set before start. */
        void setProgramme (const std::vector<Segment>& segments) { programme = segments; }
        /** Plays the programme from its first frame at the start of the next cycle. */
        void start() { playing = true; }
        /** While running: ends what plays, then plays this programme from its first frame at the start of a
            cycle (the cycles in between are silent). */
        void play (const std::vector<Segment>& segments);
        bool isFinished() const { return framesPlayed.load() >= programmeLength (programme); }
        int64_t getFramesPlayed() const { return framesPlayed; }
        double getSampleRate() const { return rate; }

    private:
        static int process (jack_nframes_t n, void* arg);

        jack_client_t* client = nullptr;
        jack_port_t* ports[2] = {};
        std::vector<Segment> programme;
        std::atomic<bool> playing { false };
        std::atomic<int64_t> framesPlayed { 0 };
        std::atomic<int64_t> cycles { 0 };
        double rate = 44100.0;
    };

    class JackRecorder
    {
    public:
        JackRecorder (const std::string& serverName, int64_t capacityFrames,
                      const std::string& clientName = "recorder");
        ~JackRecorder();

        bool isOpen() const { return client != nullptr; }
        int64_t getFramesRecorded() const { return framesRecorded; }
        const std::vector<float>& channel (int c) const { return recorded[c]; }

    private:
        static int process (jack_nframes_t n, void* arg);

        jack_client_t* client = nullptr;
        jack_port_t* ports[2] = {};
        std::vector<float> recorded[2];
        std::atomic<int64_t> framesRecorded { 0 };
    };
}
