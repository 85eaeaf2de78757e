#pragma once

#include <JuceHeader.h>
#include <memory>

/** An output file whose bytes are checked on disk once it is closed.

    JUCE's FileOutputStream does not report a final write that reached the disk only in part (a full disk, a quota,
    a file-size limit): its destructor flushes the last buffered bytes and ignores the result. The stream made here
    remembers where its data ends and whether any write failed, also through the closing flush, so that after the
    file is closed verify() can compare the size on disk with that end.

    The stream may be handed to an AudioFormatWriter, which deletes it when it is closed; this object keeps what the
    stream found either way. Every writer of the program opens its output file through this class. */
class VerifiedOutput
{
public:
    explicit VerifiedOutput (const juce::File& file);
    ~VerifiedOutput();

    /** Creates the file afresh (an existing file is deleted first: a file stream would append to it) and returns
        the stream to write it through. Null when the file cannot be created; then verify() is false. */
    std::unique_ptr<juce::FileOutputStream> open (size_t bufferSize = 32768);

    /** True once the stream from open() has been deleted (the file is closed). */
    bool isClosed() const;
    /** True when a write of the stream has failed so far (a short write of the last buffer shows only in
        verify()). */
    bool hasFailed() const;
    /** The end of the furthest byte the stream was given. */
    juce::int64 getEnd() const;

    /** After the stream has been deleted: true when it was opened, no write failed and the file's size on disk
        equals the stream's end. */
    bool verify() const;
    /** Why the file could not be created or written in full, in a few words ("disk full", "permission
        denied"...), once verify() has failed. */
    juce::String getFailureText() const;
    /** verify(), deleting the file when it fails (a result file that is not whole is never left behind). */
    bool verifyOrDelete();

    const juce::File& getFile() const noexcept { return file; }

    /** Why the last run that wrote a result to this path failed to write it ("disk full"...), as the run noted
        it; empty when the last run succeeded or noted nothing. The encode step names it below the failed track. */
    static juce::String getLastFailureTextFor (const juce::File& result);
    /** Notes why a result could not be written (an empty text: it was written). */
    static void noteResultFailure (const juce::File& result, const juce::String& text);

private:
    struct Record;
    class Stream;

    juce::File file;
    std::shared_ptr<Record> record;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VerifiedOutput)
};
