#include "base/VerifiedOutput.h"

#include "base/FailureRecord.h"
#include "base/FileRules.h"

#include <cerrno>

struct VerifiedOutput::Record
{
    bool opened = false;
    bool failed = false;
    bool closed = false;
    juce::int64 end = 0;
    /** The system's error number of the first failure, 0 when none was seen (a short write sets none). */
    int errorNumber = 0;
    /** Why verifyOrDelete found the file incomplete, told before the file went. */
    juce::String failureText;
};

/** A file stream that notes the end of its data and its failures in the record it shares with its VerifiedOutput.
    Its destructor flushes before the base class closes the file, so that the last write is seen too. */
class VerifiedOutput::Stream : public juce::FileOutputStream
{
public:
    Stream (const juce::File& f, size_t bytesToBuffer, std::shared_ptr<Record> r)
        : juce::FileOutputStream (f, bytesToBuffer), record (std::move (r))
    {
    }

    ~Stream() override
    {
        flush();
        note (getStatus().wasOk());
        record->closed = true;
    }

    bool write (const void* data, size_t numBytes) override
    {
        return note (juce::FileOutputStream::write (data, numBytes));
    }

    bool writeRepeatedByte (juce::uint8 byte, size_t numTimesToRepeat) override
    {
        return note (juce::FileOutputStream::writeRepeatedByte (byte, numTimesToRepeat));
    }

    void flush() override
    {
        juce::FileOutputStream::flush();
        note (getStatus().wasOk());
    }

private:
    bool note (bool ok)
    {
        // Read at once: the failed call of the stream has just set it, and nothing has run since.
        const int error = errno;

        if (! ok && record->errorNumber == 0 && getStatus().failed())
            record->errorNumber = error;

        record->failed = record->failed || ! ok;
        record->end = juce::jmax (record->end, getPosition());
        return ok;
    }

    std::shared_ptr<Record> record;
};

VerifiedOutput::VerifiedOutput (const juce::File& f) : file (f), record (std::make_shared<Record>()) {}

VerifiedOutput::~VerifiedOutput() = default;

std::unique_ptr<juce::FileOutputStream> VerifiedOutput::open (size_t bufferSize)
{
    record = std::make_shared<Record>();

    if (file.isDirectory())
    {
        record->errorNumber = EISDIR;
        return {};
    }

    if (file.exists() && ! file.deleteFile())
    {
        record->errorNumber = errno;
        return {};
    }

    auto stream = std::make_unique<Stream> (file, bufferSize, record);

    if (stream->failedToOpen())
    {
        record->errorNumber = errno;
        return {};
    }

    record->opened = true;
    return stream;
}

bool VerifiedOutput::isClosed() const
{
    return record->closed;
}

bool VerifiedOutput::hasFailed() const
{
    return record->failed;
}

juce::int64 VerifiedOutput::getEnd() const
{
    return record->end;
}

bool VerifiedOutput::verify() const
{
    jassert (! record->opened || record->closed);
    return record->opened && record->closed && ! record->failed && file.existsAsFile() && file.getSize() == record->end;
}

juce::String VerifiedOutput::getFailureText() const
{
    return record->failureText.isNotEmpty() ? record->failureText : writeFailureText (file, record->errorNumber);
}

bool VerifiedOutput::verifyOrDelete()
{
    if (verify())
        return true;

    // The cause may be read off the file (its size at a limit) or its disk (full): before the file goes.
    record->failureText = writeFailureText (file, record->errorNumber);

    if (record->opened)
        file.deleteFile();

    return false;
}

namespace
{
    FailureRecord& resultFailures()
    {
        static FailureRecord record;
        return record;
    }
}

juce::String VerifiedOutput::getLastFailureTextFor (const juce::File& result)
{
    return resultFailures().reasonFor (result.getFullPathName());
}

void VerifiedOutput::noteResultFailure (const juce::File& result, const juce::String& text)
{
    resultFailures().note (result.getFullPathName(), text);
}
