#pragma once

#include <JuceHeader.h>

/** The capture file being recorded: names the track files of one folder (Track1.wav, Track2.wav, ... with the
    fallback Track01.wav, ...), writes each as a 16-bit stereo WAV file at the capture's rate and keeps the current
    track number. One instance per process, bound to one folder. Used by one thread at a time. */
class RecordingWriter
{
public:
    ~RecordingWriter();

    /** The single instance. With no instance, a new one for (folder, track, sampleRate) when sampleRate is not 0,
        else null. With an instance: returned when folder is "" or its own folder; for another folder it is
        replaced by a new one. */
    static RecordingWriter* getInstance (const juce::String& folder, int track, int sampleRate);
    /** Destroys the single instance (finishing its file). */
    static void deleteInstance();

    /** Appends n samples of each channel to the current track file, opening it when needed. True when they reached
        the file. */
    bool write (const float* left, const float* right, int n);
    /** Finishes the open file; the remembered file name and the number stay. */
    void closeFile();

    juce::String getFileName() const { return fileName; }
    void setFileName (const juce::String& name) { fileName = name; }
    int getTrackNumber() const { return trackNumber; }
    void setTrackNumber (int n) { trackNumber = n; }
    int addToTrackNumber (int d) { return trackNumber += d; }
    /** Samples per channel that reached the file of the current track number: 0 until its first block, so a new
        track's first position report never carries the previous file's count. */
    int getSamplesWritten() const { return hasOpenFile() ? samplesWritten : 0; }
    juce::String getDir() const { return dir; }
    /** True while a file of the current track number is open. */
    bool hasOpenFile() const { return writer != nullptr && writerTrackNumber == trackNumber; }

    int getSampleRate() const { return sampleRate; }
    /** The rate of the files opened from now on (each capture start takes the device's rate). */
    void setSampleRate (int rate) { sampleRate = rate; }
    /** Makes room for blocks of this many samples so that writing does not allocate. */
    void reserve (int maxBlockSize);

    /** The file name of a track number in a folder, the plain form or the fallback with a leading zero. */
    static juce::String trackFileName (const juce::String& folder, int number, bool fallback);

private:
    RecordingWriter (const juce::String& folder, int track, int rate);
    bool openCurrentFile();

    int trackNumber = 1;
    juce::String dir;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    int sampleRate = 44100;
    int numChannels = 2;
    juce::String fileName;
    int samplesWritten = 0;
    int writerTrackNumber = 0;
    juce::HeapBlock<int> converted;
    int convertedCapacity = 0;

    static RecordingWriter* instance;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingWriter)
};
